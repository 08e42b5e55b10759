// The log view's model: rows rebuilt only when their source changed, and the flights
// and figures worked out from the same rows.

#include <gtest/gtest.h>

#include <optional>

#include "log_records.h"
#include "log_view_model.h"
#include "polish_texts_scope.h"

using namespace vorkal;
using vorkal::test::encodeRecord;
using vorkal::testing::PolishTextsScope;

namespace {

ConfigImage logWithFlights() {
    ConfigImage config;
    config.setVariant(DisplayVariant::D128x64);
    config.separateLog = true;
    config.logImage.fill(0xFF);
    // Two flights: slots 0-4 ten seconds apart from 10:00:00 and, after a gap, 5-7.
    for (int r = 0; r < 8; ++r) {
        // Records 0-4 fall at 10:00:00 to 10:00:40. Records 5-7 fall at 300 + 50 = 350 s onwards
        // (10:05:50, 10:06:00, 10:06:10). The 310-second jump splits the two flights.
        const int second = r < 5 ? r * 10 : 300 + r * 10;
        vorkal::test::putLogRecord(config, r,
                                   encodeRecord({.hour = 10,
                                                 .minute = second / 60,
                                                 .second = second % 60,
                                                 .latitude = 5000000 + 100 * r,
                                                 .longitude = 1900000,
                                                 .rssi = 90 - r}));
    }
    return config;
}

}  // namespace

TEST(LogViewModel, RebuildsOnlyWhenTheSourceChanges) {
    LogViewModel model;
    ConfigImage config = logWithFlights();
    // The first refresh always builds the rows, so it returns true.
    ASSERT_TRUE(model.refresh(config, "."));
    const int first = model.revision();
    EXPECT_EQ(model.rows(), BuildLogTable(config, "."));

    using Language = std::optional<PolishTextsScope>;  // English while empty
    struct Case {
        const char* name;
        std::function<void(ConfigImage&, Language&, QString&)> change;
        bool rebuilds;
    };
    const Case cases[] = {
        {"nothing", [](ConfigImage&, Language&, QString&) {}, false},
        {"a layout byte", [](ConfigImage& c, Language&, QString&) { c.image[20] ^= 1; }, false},
        {"a log byte", [](ConfigImage& c, Language&, QString&) { c.logImage[3] ^= 1; }, true},
        {"the language", [](ConfigImage&, Language& polish, QString&) { polish.emplace(); }, true},
        {"the decimal separator", [](ConfigImage&, Language&, QString& sep) { sep = ","; }, true},
        {"the log source", [](ConfigImage& c, Language&, QString&) { c.separateLog = false; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigImage changed = config;
        Language language;
        QString sep = ".";
        // The previous iteration ended by refreshing with the base, so this refresh finds nothing
        // new and returns false.
        ASSERT_FALSE(model.refresh(config, "."));  // the base again, unchanged
        const int before = model.revision();
        c.change(changed, language, sep);
        EXPECT_EQ(model.refresh(changed, sep), c.rebuilds);
        // The revision moves exactly when refresh reports a rebuild.
        EXPECT_EQ(model.revision() != before, c.rebuilds);
        // Whether or not it rebuilt, the model's rows always equal a fresh build of the changed
        // inputs.
        EXPECT_EQ(model.rows(), BuildLogTable(changed, sep));
        // The language is reset before the base refresh, so the base is rebuilt in English and the
        // next case starts from the same state.
        language.reset();
        model.refresh(config, ".");
    }
    // Five of the cases rebuild, so the revision has grown past its first value.
    EXPECT_GT(model.revision(), first);
}

TEST(LogViewModel, FlightsAndFiguresFollowTheRows) {
    LogViewModel model;
    EXPECT_TRUE(model.flights().isEmpty()) << "flights before any rows";
    ConfigImage config = logWithFlights();
    model.refresh(config, ",");
    // The 310-second gap splits the eight rows into flights of five and three.
    ASSERT_EQ(model.flights().size(), 2);
    EXPECT_EQ(model.flights()[0].rows.size(), 5);
    EXPECT_EQ(model.flights()[1].rows.size(), 3);
    ASSERT_EQ(model.figures().size(), 2);
    for (int f = 0; f < 2; ++f) {
        // The model's figures must match a direct computation from each of its flights.
        const FlightFigures want = ComputeFlightFigures(model.flights()[f]);
        EXPECT_EQ(model.figures()[f].startTime, want.startTime);
        EXPECT_EQ(model.figures()[f].lowestRssi, want.lowestRssi);
        EXPECT_DOUBLE_EQ(model.figures()[f].distanceMetres, want.distanceMetres);
    }
    EXPECT_EQ(model.decimalSeparator(), ",");

    // A cleared log: the flights go with the rows.
    config.logImage.fill(0xFF);
    // A cleared log changes the rows, so refresh rebuilds, and the flights and figures empty along
    // with the rows.
    ASSERT_TRUE(model.refresh(config, ","));
    EXPECT_TRUE(model.flights().isEmpty());
    EXPECT_TRUE(model.figures().isEmpty());
}
