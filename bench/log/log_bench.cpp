// Log table filling and export with a full 128 x 64 log (2048 records): median times.
#include "log_export.h"
#include "log_record.h"
#include "log_table.h"
#include "log_bench_data.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vorkal;
using namespace vorkal::bench;

int main() {
    const ConfigImage config = fullLog();
    const int runs = 31;

    // Floor: decoding the records alone, without any text.
    const LogSource source = SelectLogSource(config);
    // The latitudes are summed and printed as the checksum at the end, so the decoding loop has a
    // result that is used.
    long sink = 0;
    const double floorMs = medianMs(runs, [&] {
        // Decodes every slot the selected source has, the same records the table is built from,
        // with no text formatting.
        for (int r = 0; r < source.slotCount; ++r) sink += DecodeLogRecord(source, r).latitude;
    });

    LogTableCells cells;
    // The table of the last run is kept in cells. Every export below works on that same table, so
    // export times exclude building it.
    const double tableMs = medianMs(runs, [&] { cells = BuildLogTable(config, QStringLiteral(",")); });
    std::printf("log table, 2048 records: %lld rows of %d cells\n", static_cast<long long>(cells.size()), kLogColumns);
    std::printf("  decode only (floor)   %8.3f ms\n", floorMs);
    std::printf("  BuildLogTable         %8.3f ms  (%.1f x floor)\n", tableMs, tableMs / floorMs);

    struct Export {
        const char* name;
        int format;
    };
    for (const Export& e :
         {Export{"text", kExportText}, Export{"KML", kExportKml}, Export{"extruded KML", kExportExtrudedKml}}) {
        QByteArray bytes;
        // Each format is exported from the same cells. The byte count printed comes from the last
        // run's output.
        const double ms = medianMs(runs, [&] { bytes = ExportLog(cells, e.format); });
        std::printf("  export %-14s %8.3f ms  %lld bytes\n", e.name, ms, static_cast<long long>(bytes.size()));
    }
    std::printf("(median of %d runs; checksum %ld)\n", runs, sink);
    return 0;
}
