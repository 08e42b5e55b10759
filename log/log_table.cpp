#include "log_table.h"

#include "log_record.h"
#include "program_texts.h"

#include <algorithm>

namespace vorkal {

QStringList LogTableHeader(bool polish) {
    const TextsIn texts(polish);
    return {texts.translate("LogTable", "No."),      texts.translate("LogTable", "Time"),
            texts.translate("LogTable", "Latitude"), texts.translate("LogTable", "Longitude"),
            texts.translate("LogTable", "Course"),   texts.translate("LogTable", "Height"),
            texts.translate("LogTable", "Speed"),    texts.translate("LogTable", "Distance"),
            texts.translate("LogTable", "RSSI")};
}

LogTableCells BuildLogTable(const ConfigImage& config, bool polish, const QString& decimalSeparator) {
    const LogSource source = SelectLogSource(config);
    const int last = source.slotCount - 1;
    const NewestLogRecord found = FindNewestLogRecord(source, last);
    const int dataRows = std::max(found.count, kMinLogDataRows);

    LogTableCells cells;
    cells.reserve(dataRows + 1);
    cells.append(LogTableHeader(polish));
    int slot = found.newest;
    for (int row = 1; row <= dataRows; ++row) {
        const LogRecord rec = last >= 0 ? DecodeLogRecord(source, slot) : LogRecord{};
        cells.append({QString::number(row), FormatLogTime(rec), FormatLogLatitude(rec, decimalSeparator),
                      FormatLogLongitude(rec, decimalSeparator), FormatLogCourse(rec), FormatLogHeight(rec),
                      FormatLogSpeed(rec), FormatLogDistance(rec), FormatLogRssi(rec)});
        slot = slot == 0 ? last : slot - 1;
    }
    return cells;
}

}  // namespace vorkal
