// Fetching a painting's image from a stand-in of the museum's record and image services: kept
// once and asked for once; a failure waits for the next day; bytes that do not decode are never
// kept, nor an image the record does not mark public domain; hiding the gallery starts nothing
// and stops a fetch under way; nothing reaches the museum before the walk-through is done or while
// the user has turned fetching off.

#include <future>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include "core/gallery/painting_images.h"
#include "core/onboardingscreen/onboarding_model.h"
#include "support/folders.h"
#include "support/local_server.h"
#include "support/testing.h"

namespace vesk::testing {
namespace {

// The number is that of the collection's first painting and the image path holds the id that
// record() gives by default. A change to either has to be made in both places, or the fetch asks
// for a path that has no route.
const std::string kRecordPath = "/api/v1/artworks/27992";
const std::string kImagePath = "/iiif/2/1a2b-3c4d/full/843,/0/default.jpg";

// The same colour has to encode to the same bytes each time, because tests compare the kept file
// with a fresh jpeg(). The pixbuf has no alpha channel, so the last byte of the colour has no
// effect. The buffer belongs to the caller and is freed once its bytes are copied.
std::string jpeg(guint32 rgba = 0xC08040FF) {
    GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 64, 40);
    gdk_pixbuf_fill(image, rgba);
    gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(image, &buffer, &size, "jpeg", nullptr, "quality", "90", nullptr));
    std::string bytes(buffer, size);
    g_free(buffer);
    g_object_unref(image);
    return bytes;
}

// A small painting with detail in every row; a third of it still decodes at its whole size.
std::string painting(const char* name = "painting.jpg") {
    return readFile(testing::fixturesFolder() / "gallery" / name);
}
std::string aThird(const std::string& bytes) { return bytes.substr(0, bytes.size() / 3); }

// The raw strings stop just inside the quotes around the id, so by default the text holds
// "image_id":"1a2b-3c4d","is_public_domain":true. The id goes in unescaped, and a quote in it
// would break the JSON.
std::string record(bool publicDomain = true, const std::string& imageID = "1a2b-3c4d") {
    return R"({"data":{"id":27992,"title":"A Sunday on La Grande Jatte","image_id":")" + imageID + R"(",)" +
           R"("is_public_domain":)" + (publicDomain ? "true" : "false") + "}}";
}

// A museum on a local server together with the state a fetch depends on. Members are built in
// order: preferences needs folder, and gallery needs preferences. Tests declare their
// PaintingImages after the Museum, so it is destroyed first, while the gallery and the clock it
// refers to still exist.
struct Museum {
    LocalServer server;
    TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    GalleryModel gallery{preferences};
    // A fixed clock, so the day noted for a failure is known to be 2026-12-30.
    Glib::DateTime now = Glib::DateTime::create_local(2026, 12, 30, 9, 0, 0);
    const GalleryPainting painting = GalleryPainting::collection()[0];  // artwork 27992

    // By default both services answer well, so a test passes in only the answer it wants to spoil.
    // The walk-through is marked as done because no fetch starts before that; tests about the
    // walk-through remove the key again.
    Museum(ServerResponse image = {200, "image/jpeg", jpeg()}, ServerResponse answer = {200, "application/json", record()}) {
        server.route(kRecordPath, answer);
        server.route(kImagePath, image);
        preferences.set(OnboardingRecord::kCompletedKey, 1);
    }

    // Both bases point at the local server and end in a slash, as the artwork number or image id
    // follows directly. The clock is read through this at each call, so assigning now moves the
    // day for a PaintingImages that already exists.
    PaintingImages::Settings settings() {
        return {{.recordBase = server.url("/api/v1/artworks/"), .imageBase = server.url("/iiif/2/")},
                folder / "paintings", [this] { return now; }};
    }
    fs::path kept() const { return folder / "paintings" / (painting.id + ".jpg"); }
};

// Waits for a fetch to end, whether well or badly. It is also true at once when no fetch was
// started, so a test that needs one checks fetching() or the result as well.
bool settled(PaintingImages& images, const std::string& id) {
    return runUntil([&] { return !images.fetching(id); }, 10000);
}

TEST(PaintingImages, FetchesOnFirstAskKeepsTheImageAndAsksTheMuseumOnce) {
    Museum museum;
    PaintingImages images(museum.gallery, museum.settings());
    int changes = 0;
    auto counted = painting_images::changed().connect([&] { ++changes; });

    // file() both looks for the kept image and starts the fetch when there is none. It does not
    // wait, so the first answer is empty. The second call comes while the fetch runs and must join
    // it, which the single hit on each path confirms further down.
    EXPECT_EQ(images.file(museum.painting), std::nullopt) << "nothing on disk yet";
    EXPECT_TRUE(images.fetching(museum.painting.id));
    EXPECT_EQ(images.file(museum.painting), std::nullopt);
    ASSERT_TRUE(settled(images, museum.painting.id));

    EXPECT_EQ(changes, 1);
    EXPECT_EQ(images.file(museum.painting), museum.kept());
    EXPECT_EQ(readFile(museum.kept()), jpeg());
    EXPECT_EQ(museum.server.hits(kRecordPath), 1);
    EXPECT_EQ(museum.server.hits(kImagePath), 1);
    const auto asked = museum.server.requests(kRecordPath).front();
    EXPECT_EQ(asked.query, "fields=id,title,image_id,is_public_domain");
    // rfind with position 0 tests for a prefix: it gives 0 only if the value starts with "Vesk/".
    EXPECT_EQ(asked.headers.at("aic-user-agent").rfind("Vesk/", 0), 0u);
    EXPECT_FALSE(images.failedOn(museum.painting.id));

    // A later run finds the kept image without asking.
    PaintingImages again(museum.gallery, museum.settings());
    EXPECT_EQ(again.file(museum.painting), museum.kept());
    EXPECT_FALSE(again.fetching(museum.painting.id));
    // The signal is reached through a free function and is not tied to one PaintingImages, while
    // the slot refers to a local counter. It has to be disconnected before that counter goes away.
    counted.disconnect();
}

TEST(PaintingImages, AFailedFetchLeavesNoImageAndIsTriedAgainTheNextDay) {
    // The record is answered as usual and the image is refused, so the failure comes at the second
    // step of the fetch.
    Museum museum({503, "text/plain", "busy"});
    {
        // This block ends the first PaintingImages before the next is made, so what the later one
        // knows about the failure has to come from disk.
        PaintingImages images(museum.gallery, museum.settings());
        images.file(museum.painting);
        ASSERT_TRUE(settled(images, museum.painting.id));
        EXPECT_EQ(images.failedOn(museum.painting.id), "2026-12-30");
        EXPECT_FALSE(fs::exists(museum.kept()));
        EXPECT_EQ(images.problem(museum.painting),
                  "The painting could not be fetched from the Art Institute of "
                  "Chicago. Vesk tries again tomorrow.");
        images.file(museum.painting);
        EXPECT_FALSE(images.fetching(museum.painting.id)) << "not again the same day";
        // Switched off, no other try is promised.
        museum.gallery.setFetchesPaintings(false);
        EXPECT_EQ(
            images.problem(museum.painting),
            "Paintings are not fetched from the Art Institute of Chicago. Turn it on in Settings \u25B8 Privacy.");
        // Turned on again because the same gallery serves the later PaintingImages, which could
        // not fetch otherwise.
        museum.gallery.setFetchesPaintings(true);
    }
    // The failed day is remembered across runs.
    museum.now = Glib::DateTime::create_local(2026, 12, 30, 23, 59, 0);
    PaintingImages later(museum.gallery, museum.settings());
    EXPECT_EQ(later.file(museum.painting), std::nullopt);
    EXPECT_FALSE(later.fetching(museum.painting.id));
    EXPECT_EQ(museum.server.hits(kImagePath), 1);

    museum.server.route(kImagePath, ServerResponse{200, "image/jpeg", jpeg()});
    // The wait goes by the date and not by hours: from 9:00 on the 30th to 8:00 on the 31st is 23
    // hours, and the fetch is still allowed. One minute before midnight, just above, it was not.
    museum.now = Glib::DateTime::create_local(2026, 12, 31, 8, 0, 0);
    later.file(museum.painting);
    EXPECT_TRUE(later.fetching(museum.painting.id));
    ASSERT_TRUE(settled(later, museum.painting.id));
    EXPECT_EQ(later.file(museum.painting), museum.kept());
    EXPECT_FALSE(later.failedOn(museum.painting.id)) << "the record forgets a painting once it is kept";
    EXPECT_FALSE(later.problem(museum.painting));
    // The file stays, with its entry for this painting gone.
    EXPECT_EQ(readFile(museum.folder / "paintings" / "failures.json"), "{}");
}

TEST(PaintingFetch, OnlyAWholeJpegDecodes) {
    const std::string baseline = painting(), progressive = painting("painting-progressive.jpg");
    struct Case {
        const char* name;
        std::string bytes;
        bool decodes;
    };
    // The end marker of a JPEG is its last two bytes, so cutting just those must be enough for a
    // refusal, although the picture data is complete. Bytes after the marker do no harm.
    // Progressive files store the picture in several passes, so a cut one can look whole but
    // coarse, and it gets a case of its own.
    const Case cases[] = {
        {"whole", baseline, true},
        {"whole, progressive", progressive, true},
        {"whole, bytes after its end", baseline + std::string(16, '\0'), true},
        {"a third", aThird(baseline), false},
        {"all but its end marker", baseline.substr(0, baseline.size() - 2), false},
        {"a third, progressive", aThird(progressive), false},
    };
    for (const Case& each : cases) EXPECT_EQ(painting_fetch::decodes(each.bytes), each.decodes) << each.name;
}

TEST(PaintingImages, BytesThatDoNotDecodeAndRecordsWithoutAPublicDomainImageKeepNothing) {
    const std::string whole = jpeg();
    struct Case {
        std::string name;
        ServerResponse image, answer;
    };
    // All images are announced as image/jpeg, so the bytes themselves have to decide. The PNG case
    // puts a PNG signature before a whole JPEG, so finding a JPEG further in is not enough. The
    // last id, resolved against /iiif/2/, leads back to the very path that serves a good image; it
    // therefore fails only if the id itself is refused.
    for (const Case& c : std::vector<Case>{
             {"not an image", {200, "image/jpeg", "<html>maintenance</html>"}, {200, "application/json", record()}},
             {"cut short", {200, "image/jpeg", whole.substr(0, whole.size() / 2)}, {200, "application/json", record()}},
             {"a third of a painting", {200, "image/jpeg", aThird(painting())}, {200, "application/json", record()}},
             {"a PNG's bytes",
              {200, "image/jpeg", std::string("\x89PNG\r\n\x1a\n", 8) + whole},
              {200, "application/json", record()}},
             {"not public domain", {200, "image/jpeg", whole}, {200, "application/json", record(false)}},
             {"no record", {200, "image/jpeg", whole}, {200, "application/json", "{\"data\":"}},
             {"an image id that is no path segment",
              {200, "image/jpeg", whole},
              {200, "application/json", record(true, "../2/1a2b-3c4d")}},
         }) {
        SCOPED_TRACE(c.name);
        // Each case needs a folder of its own, since a failure noted by the one before would hold
        // back the next fetch until the following day.
        Museum museum(c.image, c.answer);
        PaintingImages images(museum.gallery, museum.settings());
        images.file(museum.painting);
        ASSERT_TRUE(settled(images, museum.painting.id));
        EXPECT_EQ(images.failedOn(museum.painting.id), "2026-12-30");
        EXPECT_EQ(images.file(museum.painting), std::nullopt);
        // Lists the whole folder and does not just look for the image, so that a partly written
        // file under some other name would show up too.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(museum.folder / "paintings")) names.push_back(entry.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"failures.json"}) << "no image and no temporary file";
    }
}

TEST(PaintingImages, AKeptImageThatDoesNotDecodeIsSetAsideAndFetchedAgain) {
    const std::string whole = jpeg();
    for (const auto& [name, damaged] :
         std::vector<std::pair<std::string, std::string>>{{"garbage", "<html>maintenance</html>"},
                                                          {"cut short", whole.substr(0, whole.size() / 2)},
                                                          {"a third of a painting", aThird(painting())},
                                                          {"empty", ""}}) {
        SCOPED_TRACE(name);
        Museum museum;
        // The folder has to be made by hand, because the damaged file is placed before a
        // PaintingImages exists.
        fs::create_directories(museum.kept().parent_path());
        writeFile(museum.kept(), damaged);
        PaintingImages images(museum.gallery, museum.settings());
        // Makes this object the one behind the free function painting_images::kept(), so that both
        // ways of asking can be checked against the same damaged file.
        PaintingImages::install(&images);
        EXPECT_EQ(images.kept(museum.painting), std::nullopt);
        EXPECT_EQ(painting_images::kept(museum.painting), std::nullopt);
        EXPECT_EQ(images.file(museum.painting), std::nullopt);
        EXPECT_TRUE(images.fetching(museum.painting.id));
        // Checked before the fetch has ended: the old bytes are already under their new name by
        // then, so they survive even if no new image arrives.
        EXPECT_EQ(readFile(museum.kept().string() + ".damaged"), damaged) << "kept aside, not lost";
        ASSERT_TRUE(settled(images, museum.painting.id));
        EXPECT_EQ(images.file(museum.painting), museum.kept());
        EXPECT_EQ(readFile(museum.kept()), whole);
    }
}

TEST(PaintingImages, HidingTheGalleryStartsNothingAndStopsAFetchUnderWay) {
    // The promise holds the image's answer back, so the fetch is certain to be under way when the
    // gallery is hidden. The handler keeps its own copy of the shared future. Once released, the
    // future stays ready, so the second fetch at the end passes through without waiting.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    Museum museum;
    museum.server.route(kImagePath, [released](const ServerRequest&) {
        released.wait();
        return ServerResponse{200, "image/jpeg", jpeg()};
    });
    PaintingImages images(museum.gallery, museum.settings());

    museum.gallery.setHidden(true);
    EXPECT_EQ(images.file(museum.painting), std::nullopt);
    EXPECT_FALSE(images.fetching(museum.painting.id));

    museum.gallery.setHidden(false);
    images.file(museum.painting);
    // Waits until the request for the image has arrived. Hiding any earlier might stop the fetch
    // at the record and leave this step untested.
    ASSERT_TRUE(runUntil([&] { return museum.server.hits(kImagePath) == 1; }, 10000)) << "the image is being sent";
    int changes = 0;
    auto counted = painting_images::changed().connect([&] { ++changes; });
    museum.gallery.setHidden(true);
    // The server is still holding its answer here, so the fetch can end only because hiding
    // stopped it. Releasing the handler before this line would let the image arrive and prove
    // nothing.
    ASSERT_TRUE(settled(images, museum.painting.id));
    release.set_value();
    EXPECT_FALSE(fs::exists(museum.kept()));
    EXPECT_FALSE(images.failedOn(museum.painting.id)) << "a stopped fetch is no failure";
    EXPECT_EQ(changes, 0);

    // Shown again, the next ask fetches it.
    museum.gallery.setHidden(false);
    images.file(museum.painting);
    ASSERT_TRUE(settled(images, museum.painting.id));
    EXPECT_EQ(images.file(museum.painting), museum.kept());
    // The one change is the image being kept. Neither hiding nor showing the gallery sends the
    // signal, unlike turning fetching back on.
    EXPECT_EQ(changes, 1);
    counted.disconnect();
}

TEST(PaintingImages, NothingReachesTheMuseumBeforeTheWalkThroughIsDoneOrWithFetchingOff) {
    struct Case {
        const char* why;
        bool walkThroughDone;
        bool fetches;
    };
    const Case cases[] = {
        {"first launch, the walk-through still ahead", false, true},
        {"fetching turned off", true, false},
        {"both", false, false},
    };
    for (const auto& each : cases) {
        Museum museum;
        // Museum marks the walk-through as done when it is built, so the key is taken out again
        // before PaintingImages is made.
        if (!each.walkThroughDone) museum.preferences.remove(OnboardingRecord::kCompletedKey);
        museum.gallery.setFetchesPaintings(each.fetches);
        PaintingImages images(museum.gallery, museum.settings());
        EXPECT_FALSE(images.mayFetch()) << each.why;
        EXPECT_EQ(images.file(museum.painting), std::nullopt) << each.why;
        EXPECT_FALSE(images.fetching(museum.painting.id)) << each.why;
        EXPECT_EQ(museum.server.hits(kRecordPath), 0) << each.why;
        // Noting a failure here would hold the painting back until the next day, even if the user
        // allowed fetching a minute later.
        EXPECT_FALSE(images.failedOn(museum.painting.id)) << each.why << ": the drawn plate stays, no failure";
    }
}

TEST(PaintingImages, FinishingTheWalkThroughLetsTheViewsAskAgainAndTurningFetchingOffStopsAFetch) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    Museum museum;
    museum.server.route(kImagePath, [released](const ServerRequest&) {
        released.wait();
        return ServerResponse{200, "image/jpeg", jpeg()};
    });
    // Removed before PaintingImages is made, so that it starts out in the state of a first launch.
    museum.preferences.remove(OnboardingRecord::kCompletedKey);
    PaintingImages images(museum.gallery, museum.settings());
    int changes = 0;
    auto counted = painting_images::changed().connect([&] { ++changes; });
    EXPECT_EQ(images.file(museum.painting), std::nullopt);

    // The model writes to the same preferences that the gallery reads, so finishing it lifts the
    // hold on fetching without a restart.
    OnboardingModel walkThrough(OnboardingPlan::fresh(), OnboardingRecord{museum.preferences}, false);
    walkThrough.finish();
    EXPECT_EQ(changes, 1) << "the views ask again";
    images.file(museum.painting);
    ASSERT_TRUE(runUntil([&] { return museum.server.hits(kImagePath) == 1; }, 10000)) << "the image is being sent";

    museum.gallery.setFetchesPaintings(false);
    // As in the hiding test, the answer is still held back, so the switch alone must end the
    // fetch.
    ASSERT_TRUE(settled(images, museum.painting.id));
    release.set_value();
    EXPECT_FALSE(fs::exists(museum.kept()));
    EXPECT_FALSE(images.failedOn(museum.painting.id)) << "a stopped fetch is no failure";
    EXPECT_EQ(images.file(museum.painting), std::nullopt);
    EXPECT_FALSE(images.fetching(museum.painting.id));
    // The second Preferences reads the file afresh, so pending writes have to reach the disk
    // first. The fallback is true, so a false can come only from the stored value.
    museum.preferences.flush();
    EXPECT_FALSE(Preferences(museum.folder / "preferences.json").get<bool>(GalleryModel::kFetchesPaintingsKey, true))
        << "the switch is kept";

    museum.gallery.setFetchesPaintings(true);
    // One signal came from finishing the walk-through and one from turning fetching on. Turning it
    // off and stopping the fetch added none.
    EXPECT_EQ(changes, 2);
    images.file(museum.painting);
    ASSERT_TRUE(settled(images, museum.painting.id));
    EXPECT_EQ(images.file(museum.painting), museum.kept());
    counted.disconnect();
}

}  // namespace
}  // namespace vesk::testing
