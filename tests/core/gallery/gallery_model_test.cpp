// The painting of the day over local days, its stored anchor, and the catalogue's focus table.

#include <gtest/gtest.h>

#include "core/gallery/gallery_model.h"
#include "support/testing.h"

namespace vesk::testing {
namespace {

// A fixed zone keeps the day borders the same on machines set to other zones. Berlin also changes
// its clocks twice a year, which the daylight saving cases rely on.
const Glib::TimeZone kBerlin = Glib::TimeZone::create("Europe/Berlin");

// The default hour is noon, well away from midnight, so a test that cares only about the day
// cannot slip into a neighbouring one.
Glib::DateTime local(int year, int month, int day, int hour = 12, int minute = 0) {
    return Glib::DateTime::create(kBerlin, year, month, day, hour, minute, 0);
}

// The order of the members matters: preferences takes its path from folder, so folder has to be
// built first. The model's clock reads now through a captured this, so a test moves time by
// assigning now, and the Gallery has to stay in place and outlive the models it opens.
struct Gallery {
    TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    Glib::DateTime now = local(2026, 5, 10);

    // Each call builds a new model over the same preferences, which is how a test plays a restart
    // of the program.
    std::unique_ptr<GalleryModel> open() {
        return std::make_unique<GalleryModel>(preferences, kBerlin, [this] { return now; });
    }
};

TEST(GalleryModel, FirstLaunchAnchorsTodayAndWritesOnlyTheAnchor) {
    Gallery g;
    auto model = g.open();
    EXPECT_EQ(model->index.get(), 0);
    // The fallback -1 tells a stored 0 from a key that was not written.
    EXPECT_EQ(g.preferences.get<int>(GalleryModel::kIndexKey, -1), 0);
    // The clock says noon, but the anchor is the local midnight that began the day, written with
    // the zone's offset.
    EXPECT_EQ(g.preferences.get<std::string>(GalleryModel::kAnchorDayKey, ""), "2026-05-10T00:00:00+02");
    EXPECT_FALSE(g.preferences.contains(GalleryModel::kChangesDailyKey));
    EXPECT_FALSE(g.preferences.contains(GalleryModel::kHiddenKey));
}

// The painting shown is the anchored one plus the local days since the anchor, wrapped over the
// four paintings. With 3 anchored on 10 May, the next day gives (3 + 1) mod 4 = 0 and two days
// later gives 1. Going back, a year is 365 days: 3 - 365 = -362, for which % gives -2, so 4 has to
// be added to reach the expected 2.
TEST(GalleryModel, AdvancesOnePaintingPerLocalDayAtRefresh) {
    Gallery g;
    auto model = g.open();
    model->select(3);
    struct Case {
        const char* name;
        Glib::DateTime now;
        int index;
    };
    for (const Case& c : std::vector<Case>{
             {"late the same evening", local(2026, 5, 10, 23, 59), 3},
             {"just after midnight", local(2026, 5, 11, 0, 1), 0},
             {"two days later", local(2026, 5, 12), 1},
             {"clock set back a day", local(2026, 5, 9), 2},
             {"clock set back a year", local(2025, 5, 10), 2},
         }) {
        // The cases share one model and count from the same anchor, so a refresh must not move the
        // anchor; otherwise each result would depend on the case before it.
        g.now = c.now;
        model->refresh();
        EXPECT_EQ(model->index.get(), c.index) << c.name;
    }
    // A restart recomputes from the stored anchor.
    g.now = local(2026, 5, 11);
    EXPECT_EQ(g.open()->index.get(), 0);
}

// Days must be counted by the calendar and not as elapsed hours divided by 24. From midnight on 29
// March to midnight on 30 March is 23 hours, which would round down to 0 although a day has
// passed. From 24 to 26 October is 49 hours and must still be 2.
TEST(GalleryModel, DaylightSavingNightsCountAsOneDay) {
    struct Case {
        Glib::DateTime anchor, day;
        int index;
    };
    for (const Case& c : std::vector<Case>{
             {local(2026, 3, 28), local(2026, 3, 29, 23, 30), 1},  // a 23-hour day
             {local(2026, 3, 29), local(2026, 3, 30, 0, 30), 1},
             {local(2026, 10, 25), local(2026, 10, 25, 23, 59), 0},  // a 25-hour day
             {local(2026, 10, 24), local(2026, 10, 26, 0, 5), 2},
         }) {
        // Both times are cut to their local midnight first, so the hour of the day plays no part
        // in the count.
        auto anchorDay = GalleryModel::startOfDay(c.anchor, kBerlin);
        auto day = GalleryModel::startOfDay(c.day, kBerlin);
        EXPECT_EQ(GalleryModel::painting(0, anchorDay, day, true), c.index) << c.day.format_iso8601();
        // With daily change off the anchored painting is returned whatever the distance in days.
        EXPECT_EQ(GalleryModel::painting(0, anchorDay, day, false), 0);
    }
}

TEST(GalleryModel, ChangeDailyOffAndOnKeepsThePaintingShown) {
    Gallery g;
    auto model = g.open();
    g.now = local(2026, 5, 12);
    model->refresh();
    ASSERT_EQ(model->index.get(), 2);
    model->setChangesDaily(false);
    g.now = local(2026, 5, 20);
    model->refresh();
    EXPECT_EQ(model->index.get(), 2) << "fixed while daily change is off";
    // Switching on again anchors the painting on show to today. The index alone would not reveal
    // this, as ten days from the first anchor also land on painting 2 (10 mod 4), so the stored
    // anchor day is checked as well.
    model->setChangesDaily(true);
    EXPECT_EQ(model->index.get(), 2);
    EXPECT_EQ(g.preferences.get<std::string>(GalleryModel::kAnchorDayKey, ""), "2026-05-20T00:00:00+02");
    g.now = local(2026, 5, 21);
    model->refresh();
    EXPECT_EQ(model->index.get(), 3);

    // Assigning the same value writes nothing and keeps the anchor.
    g.now = local(2026, 5, 22);
    model->setChangesDaily(true);
    EXPECT_EQ(g.preferences.get<std::string>(GalleryModel::kAnchorDayKey, ""), "2026-05-20T00:00:00+02");
}

TEST(GalleryModel, SelectHideAndOutOfRange) {
    Gallery g;
    auto model = g.open();
    g.now = local(2026, 5, 11);
    model->refresh();
    model->select(1);
    EXPECT_EQ(g.preferences.get<std::string>(GalleryModel::kAnchorDayKey, ""), "2026-05-11T00:00:00+02")
        << "choosing the painting shown re-anchors it to today";
    // The indices run from 0 to 3, so 4 is just past the end and -1 just before the start. Both
    // are ignored and do not wrap.
    model->select(4);
    model->select(-1);
    EXPECT_EQ(model->index.get(), 1);
    int published = 0;
    auto observing = model->observe([&] { ++published; });
    // This repeats the value the gallery already has, yet it counts towards the two publications
    // below.
    model->setHidden(false);
    model->setHidden(true);
    EXPECT_EQ(published, 2) << "every assignment publishes";
    EXPECT_TRUE(g.preferences.get<bool>(GalleryModel::kHiddenKey, false));
    EXPECT_EQ(model->index.get(), 1);
}

// Today is 10 May and the good anchor is one day old. Each value falls back on its own: an
// unusable index counts as 0, giving 0 + 1 = 1, where wrapping 9 would have given 2. An unusable
// anchor counts as today, so index 2 stays 2. A number for the daily switch is no boolean, so
// daily change stays on and gives 2 + 1 = 3.
TEST(GalleryModel, WrongTypedKeysGiveDefaultsAndAreNotRewritten) {
    struct Case {
        const char* name;
        Json index, anchor, daily;
        int expected;
    };
    for (const Case& c : std::vector<Case>{
             {"index out of range", 9, "2026-05-09T00:00:00+02", true, 1},
             {"index a string", "2", "2026-05-09T00:00:00+02", true, 1},
             {"index a fraction", 2.5, "2026-05-09T00:00:00+02", true, 1},
             {"anchor not a date", 2, "yesterday", true, 2},
             {"anchor a number", 2, 7, true, 2},
             {"daily a number means the default (on)", 2, "2026-05-09T00:00:00+02", 0, 3},
         }) {
        Gallery g;
        g.preferences.setJson(GalleryModel::kIndexKey, c.index);
        g.preferences.setJson(GalleryModel::kAnchorDayKey, c.anchor);
        g.preferences.setJson(GalleryModel::kChangesDailyKey, c.daily);
        EXPECT_EQ(g.open()->index.get(), c.expected) << c.name;
        // Read back after the model has opened, to show that falling back leaves the stored values
        // as they were.
        EXPECT_EQ(g.preferences.get<Json>(GalleryModel::kIndexKey, Json()), c.index) << c.name;
        EXPECT_EQ(g.preferences.get<Json>(GalleryModel::kAnchorDayKey, Json()), c.anchor) << c.name;
    }
}

TEST(GalleryImages, FocusTableFromCatalogue) {
    TempFolder folder;
    struct Case {
        const char* name;
        const char* text;
        std::map<std::string, double> table;
    };
    // The table is keyed by the file name without its extension. In the first case the later x.jpg
    // replaces the earlier one, a whole number such as 1 is accepted, and entries with a text
    // focus or no file are skipped one by one. Text that does not parse, or a list with anything
    // but objects in it, gives an empty table, even though x.jpg in that list is sound.
    for (const Case& c : std::vector<Case>{
             {"entries", R"([{"file":"x.jpg","focusY":0.2},{"file":"y.jpg","focusY":"0.3"},{"focusY":0.4},)"
                         R"({"file":"x.jpg","focusY":0.25,"extra":1},{"file":"z.jpg","focusY":1}])",
              {{"x", 0.25}, {"z", 1.0}}},
             {"damaged", R"([{"file":"x.jpg","focusY":0.2})", {}},
             {"an object", R"({"file":"x.jpg","focusY":0.2})", {}},
             {"not all objects", R"([{"file":"x.jpg","focusY":0.2}, 3])", {}},
         }) {
        writeFile(folder / "catalog.json", c.text);
        EXPECT_EQ(gallery_images::readFocusTable(folder / "catalog.json"), c.table) << c.name;
    }
    EXPECT_TRUE(gallery_images::readFocusTable(folder / "missing.json").empty());
}

// Reads the real catalogue, so a painting added to the collection without an entry there fails
// here.
TEST(GalleryImages, ShippedCatalogueCoversTheCollection) {
    for (const auto& painting : GalleryPainting::collection()) {
        EXPECT_TRUE(gallery_images::focus().contains(painting.id)) << painting.id;
        EXPECT_GE(painting.focusY(), 0.0);
        EXPECT_LE(painting.focusY(), 1.0);
    }
}

}  // namespace
}  // namespace vesk::testing
