/*
 * Builds the log table's text cells from the configuration. It picks the log source, finds the
 * newest record, then decodes slots backward through the ring, formatting each field into its
 * column with the given decimal separator. Row 0 is the header.
 */
#include "log_table.h"

#include "log_record.h"
#include "program_texts.h"

#include <algorithm>

namespace vorkal {

QStringList LogTableHeader() {
    return {QCoreApplication::translate("LogTable", "No."),      QCoreApplication::translate("LogTable", "Time"),
            QCoreApplication::translate("LogTable", "Latitude"), QCoreApplication::translate("LogTable", "Longitude"),
            QCoreApplication::translate("LogTable", "Course"),   QCoreApplication::translate("LogTable", "Height"),
            QCoreApplication::translate("LogTable", "Speed"),    QCoreApplication::translate("LogTable", "Distance"),
            QCoreApplication::translate("LogTable", "RSSI")};
}

LogTableCells BuildLogTable(const ConfigImage& config, const QString& decimalSeparator) {
    const LogSource source = SelectLogSource(config);
    const int last = source.slotCount - 1;
    const NewestLogRecord found = FindNewestLogRecord(source, last);
    // With fewer records than the minimum, the rows past found.count still decode whatever slots
    // the backward walk reaches.
    const int dataRows = std::max(found.count, kMinLogDataRows);

    LogTableCells cells;
    cells.reserve(dataRows + 1);
    cells.append(LogTableHeader());
    int slot = found.newest;
    for (int row = 1; row <= dataRows; ++row) {
        // With no slots (last is -1), every row gets a default record and no slot is decoded.
        const LogRecord rec = last >= 0 ? DecodeLogRecord(source, slot) : LogRecord{};
        cells.append({QString::number(row), FormatLogTime(rec), FormatLogLatitude(rec, decimalSeparator),
                      FormatLogLongitude(rec, decimalSeparator), FormatLogCourse(rec), FormatLogHeight(rec),
                      FormatLogSpeed(rec), FormatLogDistance(rec), FormatLogRssi(rec)});
        // Steps one slot back, wrapping from slot 0 to the last: with 100 slots and the newest at
        // 2, rows read slots 2, 1, 0, 99 and so on.
        slot = slot == 0 ? last : slot - 1;
    }
    return cells;
}

}  // namespace vorkal
