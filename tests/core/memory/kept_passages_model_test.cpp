/*
 * Drives KeptPassagesModel through keeping, finding, removing, searching and resurfacing passages,
 * with real files in a temporary folder and fake pages in place of browser pages. The fixture
 * supplies the clock, the page lookup and the notices as callbacks, so each test sets the time and
 * reads what the user would be told. Building the model again over the same folder plays a new
 * launch: what was stored must come back from disk. Most model calls finish later, so the helpers
 * wait for their callback before a test looks at results.
 */
#include "core/memory/kept_passages_model.h"

#include <gtest/gtest.h>

#include "core/base/identifiers.h"
#include "core/toasts/announcement.h"
#include "fake_memory_page.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::FakeMemoryPage;
using testing::readFile;

// The text must be valid ISO 8601, as the result is used without a check.
Date at(const char* iso) { return *parseISO8601(iso); }

class KeptPassagesModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The speaker is shared by the whole process and captures this fixture, so TearDown has to
        // clear it.
        announcement::setSpeaker([this](const std::string& text, int) { announcements.push_back(text); });
        make();
    }
    void TearDown() override {
        // The model goes first, while the speaker, preferences and filter it may use still exist.
        model.reset();
        announcement::setSpeaker({});
    }

    // Starts the model as a new launch would. Tests call it again midway; the files, tabs, clock
    // and collected notices carry over.
    void make() {
        // The old model was given the old preferences by reference, so it must be gone before they
        // are replaced.
        model.reset();
        // The new preferences read the same file, so pending changes have to be on disk first.
        if (preferences) preferences->flush();
        preferences = std::make_unique<Preferences>(support.path() / "preferences.json");
        // The clock is passed as a function that reads the member, so a test moves the model's
        // time by assigning to clock.
        model = std::make_unique<KeptPassagesModel>(std::make_unique<KeptPassages>(library), filter, *preferences,
                                                    Calendar::utc(), [this] { return clock; });
        model->pageOf = [this](BrowserTab& tab) -> std::shared_ptr<MemoryPage> {
            auto found = pagesByTab.find(tab.id());
            // A null page stands for a tab that has none loaded.
            return found == pagesByTab.end() ? nullptr : found->second;
        };
        model->notify = [this](const std::string& text) { notices.push_back(text); };
        model->notifyUndo = [this](const std::string& text, KeptPassagesModel::Undo undo) {
            notices.push_back(text);
            // The undo is stored, not run, so a test decides when and how often to call it.
            lastUndo = std::move(undo);
        };
        bool started = false;
        model->start([&] { started = true; });
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(testing::runUntil([&] { return started; }));
    }

    TabPointer tab(const std::string& url, bool withPage = true) {
        // Each tab gets its own identifier, so two tabs on one address have separate pages.
        auto made = std::make_shared<BrowserTab>(SavedTab{newUUID(), url, "Page title", false});
        if (withPage) pagesByTab[made->id()] = std::make_shared<FakeMemoryPage>();
        return made;
    }
    FakeMemoryPage& page(const TabPointer& t) { return *pagesByTab.at(t->id()); }

    // Passes the action a callback and waits until it has been called, which turns a call that
    // finishes later into a plain step.
    void run(const std::function<void(std::function<void()>)>& action) {
        bool done = false;
        action([&] { done = true; });
        ASSERT_TRUE(testing::runUntil([&] { return done; }));
    }
    void keep(const TabPointer& t, Json selection) {
        // A tab without a page has nowhere to put the selection, and page() would throw for it.
        if (pagesByTab.contains(t->id())) page(t).selectionAnswer = std::move(selection);
        run([&](auto done) { model->keep(t, done); });
    }
    std::string marks(const char* month) { return readFile(library / "marks" / (std::string(month) + ".jsonl")); }
    // The label of the kept chip in the address bar, or an empty string when there is none.
    std::string kept(const TabPointer& t) {
        for (const auto& fact : t->addressFacts.get()) {
            if (fact.kind == AddressChipFact::Kind::keptPassages) return fact.label;
        }
        return "";
    }

    // Members are built in this order and destroyed in reverse: library needs support, and filter
    // needs detector. Moving them would use a member before it exists.
    testing::TempFolder support;
    fs::path library = support.path() / "Library";
    SensitivePageDetector detector;
    ModelInputFilter filter{detector};
    std::unique_ptr<Preferences> preferences;
    Date clock = at("2026-12-17T10:00:00Z");
    std::unique_ptr<KeptPassagesModel> model;
    std::map<std::string, std::shared_ptr<FakeMemoryPage>> pagesByTab;
    std::vector<std::string> notices;
    std::vector<std::string> announcements;
    KeptPassagesModel::Undo lastUndo;
};

const Json kSelection{{"exact", "A passage worth keeping"}, {"prefix", "Before"}, {"suffix", "After"}, {"start", 6}, {"end", 26}};

TEST_F(KeptPassagesModelTest, KeepsASelectionOnceAndSaysSo) {
    auto t = tab("http://localhost:8080/post?utm_source=x#frag");
    keep(t, kSelection);
    ASSERT_EQ(model->passages.get().size(), 1u);
    const KeptPassage& p = model->passages.get()[0];
    // The tracking parameter and the fragment are dropped, while the port stays.
    EXPECT_EQ(p.url, "http://localhost:8080/post");
    EXPECT_EQ(p.title, "Page title");
    EXPECT_EQ(p.start, 6);
    // The month of the clock names the file, which holds exactly one line for the passage.
    EXPECT_EQ(marks("2026-12"), kept_lines::encode(p) + "\n");
    EXPECT_EQ(kept(t), "1 kept");
    // The mark fades in, since the passage is new.
    EXPECT_EQ(page(t).fades, std::vector<bool>{true});
    EXPECT_EQ(announcements.back(), "Kept. 1 kept on this page.");
    EXPECT_EQ(model->pages.get().at(t->id()).found, std::vector<std::string>{p.id});

    // The same words elsewhere, or the same offsets with other spacing: already kept.
    for (Json again : {Json{{"exact", "A passage worth keeping"}, {"start", 90}, {"end", 110}},
                       Json{{"exact", "A  passage worth\nkeeping"}, {"start", 6}, {"end", 26}}}) {
        keep(t, again);
        EXPECT_EQ(announcements.back(), "Already kept.");
    }
    EXPECT_EQ(model->passages.get().size(), 1u);
    // Each repeat shows the passage already there, at index 0, instead of adding another.
    EXPECT_EQ(page(t).revealed, (std::vector<int>{0, 0}));
    EXPECT_EQ(marks("2026-12"), kept_lines::encode(p) + "\n");
}

TEST_F(KeptPassagesModelTest, SaysWhatToDoWithoutASelectionAndWhenItCut) {
    auto t = tab("https://example.com/essay");
    // A null selection means nothing is selected: the user gets a hint and nothing is kept.
    keep(t, Json());
    EXPECT_EQ(notices, std::vector<std::string>{"Select text, then press Shift+Ctrl+H to keep it."});
    // The notice follows from the truncated flag alone; the text here has only four characters.
    keep(t, Json{{"exact", "Long"}, {"truncated", true}, {"start", 0}, {"end", 4}});
    EXPECT_EQ(notices.back(), "Kept the first 1,000 characters.");
    keep(t, Json{{"exact", "Second"}, {"start", 10}, {"end", 16}});
    // Only the first passage on this page fades in. The call without a selection anchored nothing,
    // so three calls leave two entries.
    EXPECT_EQ(page(t).fades, (std::vector<bool>{true, false}));
    EXPECT_EQ(kept(t), "2 kept");
}

TEST_F(KeptPassagesModelTest, LeavesPrivateAgentAndNonWebPagesAlone) {
    auto privateTab = tab("https://example.com/");
    privateTab->isPrivate = true;
    auto agentTab = tab("https://example.com/");
    agentTab->agentOwner = "codex";
    auto fileTab = tab("file:///home/me/notes.html");
    auto sleeping = tab("https://example.com/", false);
    // Each tab would keep this selection if it were an ordinary web page with a page loaded. The
    // refusal is silent, without even a notice.
    for (const auto& t : {privateTab, agentTab, fileTab, sleeping}) keep(t, kSelection);
    EXPECT_TRUE(model->passages.get().empty());
    EXPECT_TRUE(notices.empty());
}

TEST_F(KeptPassagesModelTest, FindsPassagesAgainAndGoesToThem) {
    auto first = tab("https://example.com/a");
    keep(first, kSelection);
    // Despite its words, this passage is the one that will be found later; the first one is made
    // absent below.
    keep(first, Json{{"exact", "Gone text"}, {"start", 40}, {"end", 48}});
    auto passages = model->passagesOn("https://example.com/a");
    ASSERT_EQ(passages.size(), 2u);

    // The fragment plays no part in matching, so this tab gets the passages kept on the plain
    // address.
    auto later = tab("https://example.com/a#section");
    page(later).absentTexts = {"A passage worth keeping"};
    page(later).pageLuminance = 0.1;
    model->handle(PageEvent::finished, later);
    ASSERT_TRUE(testing::runUntil([&] { return model->pages.get().contains(later->id()); }));
    auto state = model->pages.get().at(later->id());
    EXPECT_EQ(state.found, std::vector<std::string>{passages[1].id});
    EXPECT_EQ(state.missing, std::vector<std::string>{passages[0].id});
    // The chip counts missing passages as well as found ones.
    EXPECT_EQ(kept(later), "2 kept");
    ASSERT_TRUE(page(later).lastStyle.underline);
    // A luminance of 0.1 gives an underline alpha of 0.45 and 0.2 gives 0.35. An unknown luminance
    // still yields a usable style, with a background.
    EXPECT_DOUBLE_EQ(page(later).lastStyle.underline->alpha, 0.45);
    EXPECT_DOUBLE_EQ(model->style(0.2).underline->alpha, 0.35);
    EXPECT_DOUBLE_EQ(model->style(std::nullopt).background->alpha, 0.05);

    int anchors = page(later).anchors;
    run([&](auto done) { model->goTo(passages[1], later, done); });
    // A passage already found is revealed without anchoring the page again.
    EXPECT_EQ(page(later).anchors, anchors);
    // The index counts found passages only: passages[1] is the second kept but the first found,
    // hence 0.
    EXPECT_EQ(page(later).revealed, std::vector<int>{0});
    run([&](auto done) { model->goTo(passages[0], later, done); });
    // For a missing passage the page is searched once more, without a fade. It is still absent, so
    // no second reveal follows.
    EXPECT_EQ(page(later).anchors, anchors + 1);
    EXPECT_EQ(page(later).fades.back(), false);
    EXPECT_EQ(page(later).revealed, std::vector<int>{0});

    // A commit means the tab now shows another document, so the earlier result no longer applies.
    model->handle(PageEvent::committed, later);
    EXPECT_FALSE(model->pages.get().contains(later->id()));
    // The argument lists the tabs still open. The first tab is not in it, so its state goes.
    model->forgetClosedTabs({later->id()});
    EXPECT_FALSE(model->pages.get().contains(first->id()));
}

TEST_F(KeptPassagesModelTest, RemovalOffersUndoAndClearsTheTabs) {
    auto t = tab("https://example.com/a");
    keep(t, kSelection);
    // A copy, because the removal takes the passage out of the list a reference would point into.
    KeptPassage p = model->passages.get()[0];
    run([&](auto done) { model->remove(p, done); });
    EXPECT_EQ(notices.back(), "Removed a kept passage");
    EXPECT_TRUE(model->passages.get().empty());
    EXPECT_EQ(kept(t), "");
    EXPECT_EQ(page(t).stops, 1);
    // Removing a month's last passage removes its file too.
    EXPECT_FALSE(fs::exists(library / "marks" / "2026-12.jsonl"));

    ASSERT_TRUE(lastUndo);
    lastUndo();
    ASSERT_TRUE(testing::runUntil([&] { return model->passages.get().size() == 1; }));
    // The list changes before the file is sure to be written, so the test flushes before reading
    // it.
    model->flush();
    // The passage returns with its identifier and date, so the line is the same as before.
    EXPECT_EQ(marks("2026-12"), kept_lines::encode(p) + "\n");
    ASSERT_TRUE(testing::runUntil([&] { return kept(t) == "1 kept"; }));
    lastUndo();  // already back: nothing changes
    // Gives a wrongly repeated undo time to show its effect before the check.
    testing::spin(50);
    EXPECT_EQ(model->passages.get().size(), 1u);
}

TEST_F(KeptPassagesModelTest, HistoryPurgesTakeTheirPassages) {
    struct Case {
        const char* name;
        std::function<void(KeptPassagesModel&, std::function<void()>)> purge;
        std::vector<std::string> left;
    };
    // The quote doubles as a label for the address, so the cases can name what should be left.
    auto keepOn = [&](const char* url, const char* text, const char* when) {
        clock = at(when);
        keep(tab(url), Json{{"exact", text}});
    };
    // Removing a site takes its subdomains and ignores case, but "badexample.com" stays because it
    // only ends in the same letters. In "since", the first removal matches nothing and the second
    // takes what was kept from 2 December on, which is "sub". The "day" case gives a range of one
    // day and no identifiers, with the same result.
    std::vector<Case> cases = {
        {"site", [](auto& m, auto done) { m.removePassagesOfSite("Example.com", done); }, {"other", "lookalike"}},
        {"since", [](auto& m, auto done) { m.removePassagesOfSite("nothing.test", [&m, done] { m.removePassages(at("2026-12-02T00:00:00Z"), done); }); },
         {"root", "other", "lookalike"}},
        {"all", [](auto& m, auto done) { m.removePassages(std::nullopt, done); }, {}},
        {"day", [](auto& m, auto done) {
             m.removePassages(std::set<std::string>{}, {at("2026-12-02T00:00:00Z"), at("2026-12-03T00:00:00Z")}, done);
         }, {"root", "other", "lookalike"}},
    };
    for (const auto& c : cases) {
        // All cases share one model, so each starts by clearing what the last one left.
        model->removePassages(std::nullopt);
        model->flush();
        keepOn("https://example.com/", "root", "2026-12-01T10:00:00Z");
        keepOn("https://news.example.com/x", "sub", "2026-12-02T10:00:00Z");
        keepOn("https://other.org/", "other", "2026-12-01T11:00:00Z");
        keepOn("https://badexample.com/", "lookalike", "2026-12-01T12:00:00Z");
        run([&](auto done) { c.purge(*model, done); });
        std::vector<std::string> left;
        for (const auto& p : model->passages.get()) left.push_back(p.quote);
        // Both lists are sorted because only the set of passages matters here, not its order.
        std::sort(left.begin(), left.end());
        auto wanted = c.left;
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(left, wanted) << c.name;
    }
}

TEST_F(KeptPassagesModelTest, WithholdsOnlyThisRunsPassagesOfAFlaggedOrigin) {
    clock = at("2026-12-01T09:00:00Z");
    keep(tab("http://shop.test/cart"), Json{{"exact", "earlier run"}});
    // Puts the passage on disk, so that the next model reads it as one from an earlier run.
    model->flush();
    // Made within a second, the model and the passage kept at once: passages keep whole seconds.
    clock = at("2026-12-17T10:00:00.600Z");
    make();
    // Its stored time is 10:00:00, 0.6 seconds before the run's own start, yet it must count as
    // kept in this run. Port 80 is the default for http, so this is the same origin as the address
    // without a port.
    keep(tab("http://shop.test:80/cart"), Json{{"exact", "this run"}});
    // Another port is another origin, so flagging the first must leave this passage where it is.
    keep(tab("http://shop.test:8080/cart"), Json{{"exact", "other port"}});
    detector.flag(*SiteOrigin::fromURL("http://shop.test/"), SensitivePageDetector::Signal::password);
    model->flush();
    testing::spin(20);
    std::string withheld = readFile(support.path() / "Withheld" / "marks" / "2026-12.jsonl");
    EXPECT_NE(withheld.find("this run"), std::string::npos);
    EXPECT_EQ(withheld.find("other port"), std::string::npos);
    // A passage from an earlier run stays in the library although its origin is now flagged.
    EXPECT_NE(marks("2026-12").find("earlier run"), std::string::npos);

    // Once the site is known, a new passage goes to the withheld folder at once.
    keep(tab("http://shop.test/account"), Json{{"exact", "straight away"}});
    EXPECT_NE(readFile(support.path() / "Withheld" / "marks" / "2026-12.jsonl").find("straight away"), std::string::npos);
}

TEST_F(KeptPassagesModelTest, SearchRanksByTermsThenDate) {
    auto t = tab("https://example.com/");
    clock = at("2026-12-01T10:00:00Z");
    keep(t, Json{{"exact", "Rivers carry sediment to the delta"}});
    clock = at("2026-12-02T10:00:00Z");
    keep(t, Json{{"exact", "The delta floods"}});
    clock = at("2026-12-03T10:00:00Z");
    keep(t, Json{{"exact", "Unrelated"}});
    // More matching terms win over a later date, so the older quote leads for "delta sediment";
    // with "DELTA" both match equally and the newer leads. Common words do not count: "the" occurs
    // in two quotes but finds neither. "edim" matches inside "sediment".
    struct Case {
        const char* query;
        std::vector<std::string> quotes;
    } cases[] = {
        {"delta sediment", {"Rivers carry sediment to the delta", "The delta floods"}},
        {"DELTA", {"The delta floods", "Rivers carry sediment to the delta"}},
        {"the and of", {}},
        {"edim", {"Rivers carry sediment to the delta"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> quotes;
        for (const auto& p : model->search(c.query)) quotes.push_back(p.quote);
        EXPECT_EQ(quotes, c.quotes) << c.query;
    }
    HistoryVisit visit;
    // The list runs from newest to oldest, so index 2 is the passage kept first.
    visit.id = model->passages.get()[2].id;  // a result made from a passage without a visit
    // The identifier names the passage directly, so it is returned though the term does not occur
    // in it.
    EXPECT_EQ(model->excerpt(visit, {"nothing"})->quote, "Rivers carry sediment to the delta");
    visit.id = newUUID();
    // The term occurs in two passages, but the visit belongs to neither, so there is no excerpt.
    EXPECT_FALSE(model->excerpt(visit, {"delta"}));
}

TEST_F(KeptPassagesModelTest, OffersAPassageOfTheDayOnItsSteps) {
    clock = at("2026-12-01T10:00:00Z");
    keep(tab("https://example.com/"), Json{{"exact", "Old thought"}});
    model->flush();
    clock = at("2026-12-02T09:00:00Z");
    // A new launch one day after the passage was kept.
    make();
    model->flush();
    EXPECT_FALSE(model->today.get()) << "launches spend no step while no view asks";
    EXPECT_EQ(marks("2026-12").find("\"resurfaced\":[1]"), std::string::npos);
    // Asking for today's passage makes the offer and uses up the step for day 1.
    model->refreshToday();
    ASSERT_TRUE(model->today.get());
    EXPECT_EQ(model->today.get()->resurfaced, std::vector<int>{1});
    model->flush();
    EXPECT_NE(marks("2026-12").find("\"resurfaced\":[1]"), std::string::npos);
    // The step is already recorded, but the same passage must still be offered after a relaunch on
    // the same day.
    make();
    model->refreshToday();
    EXPECT_TRUE(model->today.get());
    model->hideToday();
    // Hiding has to outlast a relaunch on the same day.
    make();
    model->refreshToday();
    EXPECT_FALSE(model->today.get());
    // Two days after keeping, step 1 is spent and the passage is not offered again.
    clock = at("2026-12-03T09:00:00Z");
    make();
    model->refreshToday();
    EXPECT_FALSE(model->today.get());
    model->setResurfaceEnabled(false);
    // The fallback is true, so false can only come from a stored setting.
    EXPECT_FALSE(preferences->get<bool>(KeptPassagesModel::kResurfaceKey, true));
}

TEST_F(KeptPassagesModelTest, StorageFailuresAreReportedAndUndone) {
    auto t = tab("https://example.com/login");
    t->isSensitivePage.set(true);
    // Passages of a sensitive page go to this folder. A plain file in its place makes the write
    // fail even for root, which permissions would not.
    testing::writeFile(support.path() / "Withheld", "in the way");
    keep(t, kSelection);
    // The passage is taken out of the list again, and its chip with it, so the screen does not
    // show what is not stored.
    EXPECT_TRUE(model->passages.get().empty());
    EXPECT_EQ(kept(t), "");
    ASSERT_TRUE(model->storageError.get());
    EXPECT_TRUE(model->storageError.get()->starts_with("Couldn’t save the passage. "));
    // The failed keep must not have been announced as a success at any point.
    EXPECT_TRUE(std::find(announcements.begin(), announcements.end(), "Kept. 1 kept on this page.") == announcements.end());

    // A folder with the name of a month's file cannot be read as one, so loading fails at the next
    // launch.
    fs::create_directories(library / "marks" / "2026-01.jsonl");
    make();
    ASSERT_TRUE(model->storageError.get());
    EXPECT_TRUE(model->storageError.get()->starts_with("Couldn’t read your kept passages. "));
}

TEST_F(KeptPassagesModelTest, UnreadableLinesAreReportedOnceAndKept) {
    // Well-formed JSON, but no int can hold the number in resurfaced.
    std::string damaged = R"({"id":"0F5C2E0A-1B2C-4D5E-8F90-A1B2C3D4E5F6","quote":"q","url":"u","createdAt":"2026-05-02T03:04:05Z","resurfaced":[1e300]})";
    // Written before make(), because the model reads its files when it starts.
    testing::writeFile(library / "marks" / "2026-05.jsonl", damaged + "\n");
    make();
    ASSERT_TRUE(model->storageError.get());
    EXPECT_EQ(*model->storageError.get(),
              "Some kept passages couldn’t be read. They were kept as they are in 2026-05.jsonl.");
    // The unreadable line stays byte for byte, so loading loses nothing.
    EXPECT_EQ(marks("2026-05"), damaged + "\n");
}

}  // namespace
}  // namespace vesk
