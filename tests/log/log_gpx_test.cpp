// GPX export: read back through GDAL's GPX driver point by point, and checked against
// the GPX 1.1 track structure with xmllint.

#include "log_export.h"
#include "log_flights.h"
#include "log_records.h"
#include "log_table.h"
#include "polish_texts_scope.h"

#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorkal;
using vorkal::test::RecordFields;
using vorkal::testing::PolishTextsScope;

namespace {

// Builds the table through the test helper that lays the records out in a large log image, oldest
// first, and formats decimals with the given separator.
LogTableCells tableOf(const std::vector<RecordFields>& oldestFirst, const char* separator = ".") {
    return BuildLogTable(vorkal::test::largeLogWith(oldestFirst), separator);
}

// Coordinates are whole numbers in hundred-thousandths of a degree, as the expected geometry
// shows: 5006143 reads back as 50.06143. RSSI is fixed at 50 because no check here reads it.
RecordFields at(int h, int m, int s, int32_t lat, int32_t lon, int height) {
    return {.hour = h, .minute = m, .second = s, .latitude = lat, .longitude = lon, .height = height, .rssi = 50};
}

// Three flights: two points; one across midnight (so two flights by the time rule) with
// a row without fix; the 180th meridian and a negative height.
std::vector<RecordFields> threeFlights() {
    // Seven records give six points, because the 0/0 row has no fix. The expected track names show
    // where new tracks start: at 23:59:50 after a gap, at 00:00:10 after midnight, and at 00:30:00
    // after a thirty-minute gap. The last two points straddle longitude ±180 but stay in one
    // track.
    return {at(10, 0, 0, 5006143, 1993812, 215),   at(10, 0, 30, 5006200, 1993900, 230),
            at(23, 59, 50, 5006300, 1994012, 300), at(23, 59, 55, 0, 0, 999),
            at(0, 0, 10, 5006400, 1994112, 310),   at(0, 30, 0, -3345678, -17999990, -12),
            at(0, 30, 5, -3345600, 17999990, 0)};
}

// Holds one feature as ogrinfo prints it: attribute values keyed by field name, and the geometry
// line as text.
struct OgrPoint {
    QMap<QString, QString> fields;
    QString geometry;
};

// The features of one layer as ogrinfo lists them; nullopt when GDAL is not installed.
std::optional<std::vector<OgrPoint>> ogrLayer(const QString& path, const QString& layer) {
    // When ogrinfo is not found, nullopt comes back at once, so the caller can skip instead of
    // failing.
    const QString exe = QStandardPaths::findExecutable("ogrinfo");
    if (exe.isEmpty()) return std::nullopt;
    QProcess p;
    // -ro opens the file read-only and -q drops the summary, so only the feature listings of the
    // named layer are printed.
    p.start(exe, {"-ro", "-q", path, layer});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::vector<OgrPoint> features;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        const QString t = line.trimmed();
        // Each "OGRFeature(" line opens a new feature, and the lines after it belong to that
        // feature until the next one.
        if (t.startsWith("OGRFeature(")) {
            features.push_back({});
        } else if (!features.empty() && (t.startsWith("POINT") || t.startsWith("MULTILINESTRING"))) {
            features.back().geometry = t;
        } else if (!features.empty() && t.contains(" = ")) {
            const qsizetype paren = t.indexOf(" (");
            // Attribute lines read like "ele (Real) = 215": the key is the text before " (" and
            // the value is everything after " = ".
            features.back().fields[t.left(paren)] = t.mid(t.indexOf(" = ") + 3);
        }
    }
    return features;
}

// The path comes back whether or not the write worked; a failed write only records a test failure.
QString writeTemp(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(WriteFileAtomically(path, bytes, nullptr));
    return path;
}

TEST(LogGpxTest, EveryPointReadsBackThroughGdal) {
    QTemporaryDir dir;
    // The Polish scope lives only while the table is built, so the cells hold decimal commas. The
    // export runs later and must still read those commas back into coordinates with points.
    const LogTableCells cells = [] {
        const PolishTextsScope polish;  // Polish table, decimal commas
        return tableOf(threeFlights(), ",");
    }();
    const QString path = writeTemp(dir, "log.gpx", ExportLog(cells, kExportGpx, QDate(2026, 12, 10)));

    const auto tracks = ogrLayer(path, "tracks");
    // The tracks layer is read first, so it alone decides the skip; the later points read asserts
    // instead.
    if (!tracks) GTEST_SKIP() << "ogrinfo absent";
    QStringList names;
    for (const OgrPoint& t : *tracks) names << t.fields.value("name");
    // Each track is named after the time of its first point, so this list also checks where the
    // flights split.
    EXPECT_EQ(names, (QStringList{"Flight: 10:00:00", "Flight: 23:59:50", "Flight: 00:00:10", "Flight: 00:30:00"}));

    struct Expected {
        int track, point;
        const char* geometry;
        const char* ele;
        const char* time;
    };
    // All points carry the export date 2026/12/10, even those after midnight. Geometry lists
    // longitude before latitude. Every point is in segment 0 of its track, and the point index
    // restarts at 0 in each track.
    const Expected expected[] = {
        {0, 0, "POINT (19.93812 50.06143)", "215", "2026/12/10 10:00:00+00"},
        {0, 1, "POINT (19.939 50.062)", "230", "2026/12/10 10:00:30+00"},
        {1, 0, "POINT (19.94012 50.063)", "300", "2026/12/10 23:59:50+00"},
        {2, 0, "POINT (19.94112 50.064)", "310", "2026/12/10 00:00:10+00"},
        {3, 0, "POINT (-179.9999 -33.45678)", "-12", "2026/12/10 00:30:00+00"},
        {3, 1, "POINT (179.9999 -33.456)", "0", "2026/12/10 00:30:05+00"},
    };
    const auto points = ogrLayer(path, "track_points");
    ASSERT_TRUE(points);
    ASSERT_EQ(points->size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const OgrPoint& p = (*points)[i];
        EXPECT_EQ(p.fields.value("track_fid").toInt(), expected[i].track);
        EXPECT_EQ(p.fields.value("track_seg_id").toInt(), 0);
        EXPECT_EQ(p.fields.value("track_seg_point_id").toInt(), expected[i].point);
        EXPECT_EQ(p.geometry, expected[i].geometry);
        EXPECT_EQ(p.fields.value("ele"), expected[i].ele);
        EXPECT_EQ(p.fields.value("time"), expected[i].time);
    }
}

TEST(LogGpxTest, FileIsUtf8AndFollowsTheTrackStructure) {
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    if (xmllint.isEmpty()) GTEST_SKIP() << "xmllint absent";
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray gpx;
    };
    ConfigImage inImage;  // 9-byte records: points without height
    inImage.image.fill(0xFF);
    inImage.image[kLayoutByte] = 0x30;
    vorkal::test::putInImageRecord(inImage, 0, vorkal::test::encodeRecord(at(8, 0, 0, 5006143, 1993812, 0)));
    for (const Case& c : {
             Case{"ThreeFlights", ExportLogGpx(tableOf(threeFlights()), QDate(2026, 1, 2))},
             Case{"NoDate", ExportLogGpx(tableOf(threeFlights()), QDate())},
             Case{"NineByteRecords", ExportLogGpx(BuildLogTable(inImage, "."), QDate(2026, 1, 2))},
             // A damaged hour (27) and a flight without any fix.
             Case{"DamagedAndEmpty",
                  ExportLogGpx(tableOf({at(27, 0, 0, 5006143, 1993812, 5), at(9, 0, 0, 0, 0, 1)}), QDate(2026, 1, 2))},
             Case{"EmptyLog", ExportLogGpx(tableOf({}), QDate(2026, 1, 2))},
         }) {
        SCOPED_TRACE(c.name);
        // Every export, empty ones included, must open with the UTF-8 XML declaration.
        EXPECT_TRUE(c.gpx.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        const QString path = writeTemp(dir, QString::fromLatin1(c.name) + ".gpx", c.gpx);
        QProcess p;
        // The schema in the test data checks the GPX 1.1 track structure; a nonzero exit prints
        // xmllint's complaints.
        p.start(xmllint, {"--noout", "--schema", QStringLiteral(VORKAL_TEST_DATA "/gpx/gpx11_tracks.xsd"), path});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
}

TEST(LogGpxTest, PointsWithoutAValidTimeOrDateCarryNone) {
    // Hour 27 is not a valid time, so the point is still written but carries no time element.
    const QByteArray damaged = ExportLogGpx(tableOf({at(27, 0, 0, 5006143, 1993812, 5)}), QDate(2026, 1, 2));
    EXPECT_EQ(damaged.count("<trkpt "), 1);
    EXPECT_EQ(damaged.count("<time>"), 0);
    // With an invalid date, none of the six points with a fix gets a time.
    const QByteArray undated = ExportLogGpx(tableOf(threeFlights()), QDate());
    EXPECT_EQ(undated.count("<trkpt "), 6);
    EXPECT_EQ(undated.count("<time>"), 0);
    const QByteArray dated = ExportLogGpx(tableOf(threeFlights()), QDate(2026, 1, 2));
    // With a valid date, each of the six points gets a time written in ISO form, starting with
    // that date.
    EXPECT_EQ(dated.count("<time>2026-01-02T"), 6);
}

}  // namespace
