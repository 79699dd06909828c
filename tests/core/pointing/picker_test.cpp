/*
 * Runs a PointPicker through whole sessions against an in-memory page and overlay, and checks what
 * it draws, speaks and returns. A test begins a session, then plays the user by calling the
 * handlers that the picker has put on the overlay. Kit calls reach the page double, which posts
 * its answers to the main loop, so results arrive once the loop runs; hence the waits before many
 * expectations. A session ends through onFinish or onCancel, which the fixture records, while
 * pickOnce works outside a session and answers through its own callback.
 */
#include <map>

#include "core/browser/window_fixture.h"
#include "core/pointing/point_picker.h"
#include "support/testing.h"

namespace vesk {
namespace {

// A page of elements named by path; points pick by x (each element is 100 wide from x 0).
struct FakePointPage : PointPage {
    std::vector<std::string> paths = {":root > body > a", ":root > body > b", ":root > body > c", ":root > body > d"};
    std::string url = "https://shop.test/";
    // Remembers the element last hit by point.at or reached by point.move, which gives the next
    // move its starting place.
    std::size_t current = 0;
    // Makes every kit call answer nullopt, though the callback still runs.
    bool broken = false;
    std::vector<std::string> bodies;
    std::vector<std::string> probed;
    Json probeAnswer;
    bool probeTimesOut = false;

    // The index decides both place and name: 2 gives a box from x 200, the label button#e2 and the
    // third path. It must be below paths.size(), as nothing here checks it.
    Json summary(std::size_t i) const {
        return Json{{"rect", {i * 100.0, 10, 100, 32}}, {"radius", 4}, {"label", "button#e" + std::to_string(i)},
                    {"tag", "button"}, {"role", "button"}, {"path", paths[i]}};
    }
    // Recognises a kit call by a piece of its script text, so a call renamed in the picker's
    // scripts gets an empty answer here. The answer is worked out at once but delivered by a
    // posted task, as a real page would reply later.
    void runKit(const std::string& body, const Json& arguments, std::function<void(std::optional<Json>)> done) override {
        bodies.push_back(body);
        std::optional<Json> answer;
        if (!broken) {
            if (body.find("point.at(") != std::string::npos) {
                // Division drops the fraction and min holds the result at the last element: x 150
                // gives 1, while x 950 would give 9 and becomes 3. x must not be negative, because
                // the cast to an unsigned type is undefined from -1 down.
                current = std::min<std::size_t>(static_cast<std::size_t>(arguments["x"].get<double>() / 100), paths.size() - 1);
                answer = summary(current);
            } else if (body.find("point.move(") != std::string::npos) {
                std::string direction = arguments["direction"];
                // Stops at both ends instead of wrapping round, so a next on the last element
                // answers with that same element again.
                if (direction == "next" && current + 1 < paths.size()) ++current;
                if (direction == "previous" && current > 0) --current;
                answer = summary(current);
            } else if (body.find("point.facts(") != std::string::npos) {
                auto found = std::ranges::find(paths, arguments["path"].get<std::string>());
                // A path that is not on the page falls back to the current element instead of
                // failing.
                Json facts = summary(found == paths.end() ? current : std::size_t(found - paths.begin()));
                facts["name"] = "Buy";
                facts["url"] = url;
                answer = facts;
            } else if (body.find("paths.map") != std::string::npos) {
                // One answer per asked path, in the asked order, with null for a path that is
                // gone, so positions still line up.
                answer = Json::array();
                for (const auto& path : arguments["paths"]) {
                    auto found = std::ranges::find(paths, path.get<std::string>());
                    if (found == paths.end()) answer->push_back(nullptr);
                    else {
                        Json moved = summary(found - paths.begin());
                        // summary puts the top edge at 10, so 500 tells a refreshed box from one
                        // that still has its old place.
                        moved["rect"][1] = 500;
                        answer->push_back(moved);
                    }
                }
            }
        }
        // Captures copies, since the locals are gone when the task runs. An empty answer is posted
        // too, which is how a broken page replies.
        main_loop::post([done, answer] { done(answer); });
    }
    void probeSource(const std::string& path, double, std::function<void(ProbeAnswer)> done) override {
        probed.push_back(path);
        // Both fields are read when the task runs, not when the probe is asked for, so a test has
        // to leave them alone until the answer has arrived.
        main_loop::post([this, done] { done({probeTimesOut, probeAnswer}); });
    }
    void crop(const PageRect&, std::function<void(std::optional<std::string>)> done) override {
        main_loop::post([done] { done(std::string("\x89PNG")); });
    }
    double scale() const override { return 1; }
    // x 250 falls in the third element, so a walk that starts at the centre starts at button#e2.
    PagePoint visibleCentre() const override { return {250, 300}; }
    // Answers before it returns, unlike the posted calls, so a test can expect a dark overlay
    // right after begin.
    void backgroundLuminance(std::function<void(std::optional<double>)> done) override { done(0.1); }
};

// Keeps the last state the picker set; the tests send user input through the handlers inherited
// from PointOverlay.
struct FakeOverlay : PointOverlay {
    std::vector<Box> boxes;
    bool capturing = false;
    bool dark = false;
    void setBoxes(const std::vector<Box>& list) override { boxes = list; }
    void setCapturing(bool on) override { capturing = on; }
    void setPageIsDark(bool on) override { dark = on; }
};

struct PickerTest : ::testing::Test {
    testing::TempFolder drafts;
    std::shared_ptr<FakePointPage> page = std::make_shared<FakePointPage>();
    std::shared_ptr<FakeOverlay> overlay = std::make_shared<FakeOverlay>();
    TabPointer tab = std::make_shared<BrowserTab>(SavedTab{"tab", "https://shop.test/"});
    PointPicker picker;
    // Empty until onFinish runs, which tells no finish from a finish without elements. Nothing
    // resets it when a second session begins.
    std::optional<std::vector<PointedElement>> finished;
    int cancelled = 0;
    std::vector<std::pair<std::string, int>> spoken;

    void SetUp() override {
        // begin cancels at once for a tab without a web view, so one must be in place before a
        // session can start.
        tab->webView = std::make_shared<testing::FakePage>();
        picker.pageFor = [this](BrowserTab&) { return page; };
        picker.overlayFor = [this](BrowserTab&) { return overlay; };
        picker.draftFolder = [this](const std::string& id) { return drafts / id; };
        picker.onFinish = [this](std::vector<PointedElement> elements) { finished = elements; };
        picker.onCancel = [this] { ++cancelled; };
        picker.announce = [this](const std::string& text, int priority) { spoken.emplace_back(text, priority); };
    }
    void click(double x, bool shift = false) {
        overlay->onClick({x, 20}, shift);
        ASSERT_TRUE(testing::runUntil([&] { return !picker.isCollecting.get() && page->bodies.size() > 0; }));
    }
    // For expectations that nothing happens, where there is no condition to wait for.
    void settle() { testing::spin(60); }
    // The pointer leads into overlay->boxes and dangles after the next setBoxes, so look the box
    // up again after the loop has run. Null means that no such box is drawn.
    const PointOverlay::Box* box(const std::string& id) {
        for (const auto& each : overlay->boxes)
            if (each.id == id) return &each;
        return nullptr;
    }
};

TEST_F(PickerTest, APlainClickPicksOneElementWithItsPicture) {
    picker.begin(tab, 0, {});
    EXPECT_TRUE(picker.isPicking.get());
    EXPECT_TRUE(overlay->capturing);
    EXPECT_TRUE(overlay->dark);
    overlay->onPointerMove({150, 20});
    // The hover box depends on the page's answer, so it is not there yet when onPointerMove
    // returns.
    ASSERT_TRUE(testing::runUntil([&] { return box("hover") != nullptr; }));
    EXPECT_EQ(box("hover")->tag, "button#e1 · 100 × 32");
    overlay->onClick({150, 20}, false);
    ASSERT_TRUE(testing::runUntil([&] { return finished.has_value(); }));
    ASSERT_EQ(finished->size(), 1u);
    const auto& element = finished->front();
    EXPECT_EQ(element.index, 1);
    EXPECT_EQ(element.path, ":root > body > b");
    EXPECT_EQ(element.name, "Buy");
    // The folder is named after the element's id and the file after its number, so pictures of
    // different elements with the same number do not collide.
    EXPECT_EQ(element.imageURL, drafts / element.id / "element-1.png");
    // The picture shows page content, so only the owner may read or write it.
    EXPECT_EQ(testing::mode(*element.imageURL), 0600u);
    // Without Shift one pick ends the session, which also releases the pointer and clears the
    // boxes.
    EXPECT_FALSE(picker.isPicking.get());
    EXPECT_FALSE(overlay->capturing);
    EXPECT_TRUE(overlay->boxes.empty());
    EXPECT_TRUE(page->probed.empty());  // not a local page
    EXPECT_EQ(picker.count.get(), 1);
}

TEST_F(PickerTest, ShiftClicksPickUpToThreeAndAPickedElementIsNotTakenTwice) {
    // The 1 is the number of elements that exist already, so this session hands out 2 and 3 and is
    // full after two picks.
    picker.begin(tab, 1, {});
    overlay->onClick({50, 20}, true);
    ASSERT_TRUE(testing::runUntil([&] { return picker.count.get() == 2; }));
    EXPECT_EQ(spoken.back(), (std::pair<std::string, int>{"2 of 3", 50}));
    // Box ids count this session's picks from 0, while the number drawn goes on from the existing
    // ones: picked-0 shows 2.
    EXPECT_NE(box("picked-0"), nullptr);
    EXPECT_EQ(box("picked-0")->number, 2);
    overlay->onClick({50, 20}, true);  // already picked: ignored with Shift
    settle();
    EXPECT_TRUE(picker.isPicking.get());
    EXPECT_EQ(picker.count.get(), 2);
    overlay->onPointerMove({60, 20});
    settle();
    EXPECT_EQ(box("hover"), nullptr);  // only its numbered box
    // This pick brings the count to 3, so the session ends although Shift is held.
    overlay->onClick({250, 20}, true);
    ASSERT_TRUE(testing::runUntil([&] { return finished.has_value(); }));
    ASSERT_EQ(finished->size(), 2u);
    EXPECT_EQ((*finished)[1].index, 3);
    EXPECT_EQ((*finished)[1].imageURL->filename(), "element-3.png");
}

TEST_F(PickerTest, EscapeCancelsWithoutPicksAndFinishesWithThem) {
    picker.begin(tab, 0, {});
    EXPECT_TRUE(overlay->onKey(PointKey::pick, false));  // no hover: consumed, nothing happens
    settle();
    EXPECT_TRUE(overlay->onKey(PointKey::escape, false));
    // Escape takes effect before onKey returns, so no wait is needed.
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(finished);
    // Ending a session takes its handler off the overlay; begin below has to install it again.
    EXPECT_FALSE(overlay->onKey);

    picker.begin(tab, 0, {});
    // Shift keeps the session open after the pick, which leaves Escape something to hand over.
    overlay->onClick({50, 20}, true);
    ASSERT_TRUE(testing::runUntil([&] { return picker.count.get() == 1; }));
    overlay->onKey(PointKey::escape, false);
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->size(), 1u);
    EXPECT_EQ(cancelled, 1);
}

TEST_F(PickerTest, ArrowsStartAtTheCentreWalkAndReturnPicks) {
    picker.begin(tab, 0, {});
    overlay->onKey(PointKey::next, false);
    ASSERT_TRUE(testing::runUntil([&] { return box("hover") != nullptr; }));
    // With nothing hovered there is no place to step from, so the first arrow asks for the element
    // at the centre; later ones use point.move.
    EXPECT_NE(page->bodies.back().find("point.at("), std::string::npos);
    EXPECT_EQ(box("hover")->tag, "button#e2 · 100 × 32");
    EXPECT_EQ(spoken.back().first, "button#e2, button, 100 by 32");
    overlay->onKey(PointKey::next, false);
    ASSERT_TRUE(testing::runUntil([&] { return box("hover") && box("hover")->tag == "button#e3 · 100 × 32"; }));
    overlay->onKey(PointKey::next, false);  // the last one stays: not announced again
    settle();
    // 90 is the priority of a walk announcement, compared along with the text. The page did answer
    // the last arrow with button#e3, so the picker itself has to notice that nothing changed.
    EXPECT_EQ(std::ranges::count(spoken, std::pair<std::string, int>{"button#e3, button, 100 by 32", 90}), 1);
    overlay->onKey(PointKey::pick, false);
    ASSERT_TRUE(testing::runUntil([&] { return finished.has_value(); }));
    EXPECT_EQ(finished->front().path, ":root > body > d");
}

TEST_F(PickerTest, SessionsNeedAPageAndCountAtMostTwoExisting) {
    tab->webView.reset();
    picker.begin(tab, 0, {});
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(picker.isPicking.get());

    tab->webView = std::make_shared<testing::FakePage>();
    PointedElement here, elsewhere, pathless;
    // The fragment must not count: this address still matches the tab's page.
    here.index = 1, here.path = ":root > body > a", here.pageURL = "https://shop.test/#x";
    elsewhere.index = 2, elsewhere.path = ":root > body > b", elsewhere.pageURL = "https://other.test/";
    pathless.index = 3, pathless.pageURL = "https://shop.test/";
    // Five existing elements are counted as two, so that one pick is still possible. Of the three
    // passed in, the first alone gets a box: the second belongs to another page and the third has
    // no path to find it by.
    picker.begin(tab, 5, {here, elsewhere, pathless});
    EXPECT_EQ(picker.count.get(), 2);
    ASSERT_NE(box("earlier-1"), nullptr);
    EXPECT_EQ(box("earlier-2"), nullptr);
    ASSERT_TRUE(testing::runUntil([&] { return box("earlier-1")->rect.y == 500; }));  // refreshed at once
    overlay->onClick({350, 20}, true);
    ASSERT_TRUE(testing::runUntil([&] { return finished.has_value(); }));  // the third ends it, Shift or not
    EXPECT_EQ(finished->front().index, 3);
}

TEST_F(PickerTest, APageWithoutTheKitChangesNothingButEscapeStillEnds) {
    page->broken = true;
    picker.begin(tab, 0, {});
    overlay->onPointerMove({50, 20});
    overlay->onClick({50, 20}, false);
    // Move, click and arrow all get an empty answer; none of them may draw a box or end the
    // session.
    overlay->onKey(PointKey::next, false);
    settle();
    EXPECT_TRUE(overlay->boxes.empty());
    EXPECT_TRUE(picker.isPicking.get());
    overlay->onKey(PointKey::escape, false);
    EXPECT_EQ(cancelled, 1);
}

TEST_F(PickerTest, LocalPagesNameComponentsAndATimedOutProbeStopsProbing) {
    // Probing depends on the address: the https page in the first test is never probed, this
    // localhost one is.
    tab->url.set("http://localhost:5173/");
    page->url = "http://localhost:5173/";
    // A null fileName has to be read like a missing one.
    page->probeAnswer = Json{{"component", "BuyButton"}, {"fileName", nullptr}};
    picker.begin(tab, 0, {});
    overlay->onPointerMove({50, 20});
    ASSERT_TRUE(testing::runUntil([&] { return box("hover") != nullptr; }));
    // The component name takes the place of the label button#e0.
    EXPECT_EQ(box("hover")->tag, "BuyButton · 100 × 32");
    overlay->onPointerMove({60, 20});
    settle();
    EXPECT_EQ(page->probed.size(), 1u);  // cached per path

    page->probeTimesOut = true;
    overlay->onPointerMove({150, 20});
    // The second path is probed, times out and falls back to its label. The third is then not
    // probed at all, so the total stays at 2.
    ASSERT_TRUE(testing::runUntil([&] { return box("hover") && box("hover")->tag == "button#e1 · 100 × 32"; }));
    overlay->onPointerMove({250, 20});
    ASSERT_TRUE(testing::runUntil([&] { return box("hover") && box("hover")->tag == "button#e2 · 100 × 32"; }));
    EXPECT_EQ(page->probed.size(), 2u);
    overlay->onClick({250, 20}, false);
    ASSERT_TRUE(testing::runUntil([&] { return finished.has_value(); }));
    EXPECT_FALSE(finished->front().component);

    // Outside a session a context-menu pick probes again.
    page->probeTimesOut = false;
    std::optional<PointedElement> once;
    picker.pickOnce(tab, {50, 20}, 2, [&](std::optional<PointedElement> element) { once = element; });
    ASSERT_TRUE(testing::runUntil([&] { return once.has_value(); }));
    EXPECT_EQ(once->component, "BuyButton");
    // The number comes from the caller, and with no projectForPage set there is no project to
    // name.
    EXPECT_EQ(once->index, 2);
    EXPECT_FALSE(once->projectID);
    EXPECT_TRUE(overlay->boxes.empty());
}

TEST_F(PickerTest, AProjectsPageNamesItsFilesAndAHostileAnswerNoneAndNoSearch) {
    namespace fs = std::filesystem;
    fs::path root = drafts / "shop";
    fs::create_directories(root / "src");
    testing::writeFile(root / "src/App.tsx", "export function App() {}\n");
    testing::writeFile(drafts / "outside.tsx", "");
    // Lies inside the project by its path but leads outside it, so comparing path text alone would
    // let it through.
    fs::create_symlink(drafts / "outside.tsx", root / "src/Link.tsx");
    AgentProject project;
    project.path = root.string();
    project.name = "shop";
    tab->url.set("http://localhost:5173/");
    page->url = "http://localhost:5173/";
    picker.projectForPage = [&](const std::string&) { return project; };
    std::vector<std::string> searched;
    std::vector<SourceRef> definitions;
    // Records the names that reach the search and answers at once with the definitions of the
    // current case.
    picker.lookUpComponent = [&](std::string name, fs::path, std::function<void(std::vector<SourceRef>)> done) {
        searched.push_back(name);
        done(definitions);
    };
    SourceRef app{"src/App.tsx", 1, std::nullopt, "App", SourceRef::Method::gitGrep};
    SourceRef card{"src/Card.tsx", 2, std::nullopt, "Card", SourceRef::Method::gitGrep};
    // One row: the page's raw probe answer, what a search would find, then the expected source,
    // number of candidates and searched names. A single definition becomes the source, two become
    // candidates, and none leaves both empty. The hostile rows offer app as a definition, so a
    // wrongly started search would show up as a source.
    struct Case {
        const char* answer;
        std::vector<SourceRef> definitions;
        std::optional<std::string> source;
        std::size_t candidates;
        std::vector<std::string> searched;
    };
    const Case cases[] = {
        {R"({"fileName":"src/App.tsx","line":3,"column":2,"method":"inspectorAttributes"})", {}, "src/App.tsx:3", 0, {}},
        {R"({"component":"App"})", {app}, "src/App.tsx:1", 0, {"App"}},
        {R"({"component":"Card"})", {card, card}, std::nullopt, 2, {"Card"}},
        {R"({"component":"Many"})", {}, std::nullopt, 0, {"Many"}},
        // A hostile page: files outside the project and names that are no identifiers.
        {R"({"fileName":"/etc/passwd","method":"inspectorAttributes"})", {app}, std::nullopt, 0, {}},
        {R"({"fileName":"../outside.tsx","method":"vueFile"})", {app}, std::nullopt, 0, {}},
        {R"({"fileName":"src/Link.tsx","method":"svelteMeta"})", {app}, std::nullopt, 0, {}},
        {R"({"component":".*"})", {app}, std::nullopt, 0, {}},
        {R"({"component":"App; rm -rf ~"})", {app}, std::nullopt, 0, {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.answer);
        page->probeAnswer = Json::parse(each.answer);
        // Must be set before pickOnce, as the search callback reads it while the pick is under
        // way.
        definitions = each.definitions;
        searched.clear();
        std::optional<PointedElement> once;
        picker.pickOnce(tab, {50, 20}, 1, [&](std::optional<PointedElement> element) { once = element; });
        ASSERT_TRUE(testing::runUntil([&] { return once.has_value(); }));
        EXPECT_EQ(once->projectID, project.path);
        EXPECT_EQ(once->source ? std::optional(once->source->pathAndLine()) : std::nullopt, each.source);
        EXPECT_EQ(once->candidates.size(), each.candidates);
        EXPECT_EQ(searched, each.searched);
    }
}

TEST_F(PickerTest, ASensitivePageKeepsNoTextAndNoPicture) {
    tab->isSensitivePage.set(true);
    std::optional<PointedElement> once;
    picker.pickOnce(tab, {50, 20}, 1, [&](std::optional<PointedElement> element) { once = element; });
    ASSERT_TRUE(testing::runUntil([&] { return once.has_value(); }));
    EXPECT_TRUE(once->textWithheld);
    // The page did answer with the name Buy and would supply a picture, so it is the picker that
    // leaves them out.
    EXPECT_FALSE(once->name);
    EXPECT_FALSE(once->imageURL);
}

}  // namespace
}  // namespace vesk
