/*
 * Loads pages from a local server in real browser windows and checks what reaches the history
 * archive on disk. A window built by the fixture hands its visits to the history model, whose
 * store writes JSON lines under a temporary library folder. The tests then read that file back
 * instead of asking the model. Writing happens some time after a load, so each test polls until
 * the file reaches the expected state before it asserts on the details.
 */
#include <gtest/gtest.h>

#include "app/shell/tab_pages.h"
#include "core/browser/browser_model.h"
#include "core/browser/browser_session.h"
#include "core/files/preferences.h"
#include "core/history/history_model.h"
#include "core/intelligence/model_input_filter.h"
#include "core/intelligence/sensitive_page_detector.h"
#include "support/local_server.h"
#include "support/testing.h"

namespace vesk {
namespace {

// Real windows and pages, recorded through the window's visit hook as the workspace wires it.
class HistoryRecording : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the folder must stay first: it has to outlive the
    // preferences, store and index that keep files in it. `history` likewise follows the `store`
    // and `preferences` it is built from.
    testing::TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    testing::LocalServer server;
    ModelInputFilter filter{SensitivePageDetector::shared()};
    std::shared_ptr<HistoryStore> store = std::make_shared<HistoryStore>(VeskLibrary(folder / "Library"));
    HistoryModel history{store, preferences, Calendar::utc(), [] { return vesk::now(); },
                         std::make_shared<EmbeddingIndex>(folder / "vectors", EmbeddingModels::sentenceOnly)};
    std::vector<std::shared_ptr<BrowserModel>> windows;

    void SetUp() override {
        server.route("/article", {200, "text/html; charset=utf-8",
                                  "<!DOCTYPE html><title>Harbour article</title><p>Quantum harbour notes</p>"});
        server.route("/login", {200, "text/html; charset=utf-8",
                                "<!DOCTYPE html><title>Sign in</title><p>Secret words</p>"
                                "<form><input type=password name=p></form>"});
    }
    // Runs before any member is destroyed, so `history` still exists while the windows close;
    // their visit hooks capture the fixture.
    void TearDown() override {
        for (auto& window : windows) window->closeWindow();
    }

    std::shared_ptr<BrowserModel> window(BrowsingMode mode) {
        BrowserModel::Options options;
        options.preferences = &preferences;
        options.mode = mode;
        options.session = BrowserSession::make(BrowserSession::Contents{.file = {folder / "session.json"}, .saves = false});
        // One fresh tab is restored so that `open` has a tab at index 0. The tab is pushed before
        // its id is read, because the selection must name a tab in the list.
        SavedWindow saved = SavedWindow::fresh();
        saved.tabs.push_back(SavedTab::fresh());
        saved.selected = saved.tabs[0].id;
        options.restoring = saved;
        options.pageViews = mode == BrowsingMode::normal
                                ? tab_pages::normalPages(preferences, std::make_shared<HTTPSOnlyMode>(preferences))
                                : tab_pages::privatePages(webkit_network_session_new_ephemeral(), preferences,
                                                          std::make_shared<HTTPSOnlyMode>(preferences))
                                      .pages;
        auto made = BrowserModel::make(std::move(options));
        // A private window gets no hook at all, so its visits have no path from here into
        // `history`.
        if (mode == BrowsingMode::normal) made->onVisit = [this](const PageVisit& visit) { history.record(visit); };
        windows.push_back(made);
        return made;
    }

    // Reads the archive afresh on every call, which lets the polling predicates see rewritten
    // lines. A file not yet created counts as no lines. The closing newline adds no empty entry:
    // "a\nb\n" gives "a" and "b", and `start` ends at 4, the size.
    std::vector<std::string> lines() {
        std::vector<std::string> result;
        auto file = folder / "Library" / "history" / history_archive::fileName(vesk::now());
        if (!fs::exists(file)) return result;
        std::string bytes = testing::readFile(file);
        for (std::size_t start = 0; start < bytes.size();) {
            auto end = bytes.find('\n', start);
            result.push_back(bytes.substr(start, end - start));
            start = end + 1;
        }
        return result;
    }

    static void open(const std::shared_ptr<BrowserModel>& window, const std::string& url) {
        window->tabs.get().at(0)->load(url, VisitTransition::typed);
    }
};

TEST_F(HistoryRecording, NormalWindowsWriteLinesPrivateWindowsNothing) {
    // The private page is opened first, giving it a head start over the normal one. Its
    // `private=1` query tells the two loads of the same article apart in the file.
    auto privateWindow = window(BrowsingMode::private_);
    open(privateWindow, server.url("/article?private=1"));
    auto normal = window(BrowsingMode::normal);
    open(normal, server.url("/article"));
    ASSERT_TRUE(testing::runUntil([&] { return lines().size() == 1; }, 20000));
    auto first = history_archive::decodeLine(lines()[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title, "Harbour article");
    EXPECT_NE(first->textExcerpt.find("Quantum harbour notes"), std::string::npos);
    EXPECT_EQ(first->transition, VisitTransition::typed);
    // Searching backwards from position 0 can match only at the very start, so this requires `id`
    // to be the first key of the line.
    EXPECT_EQ(lines()[0].rfind("{\"id\":", 0), 0u);

    // What the library guide tells agents to run reads the file line by line.
    auto file = (folder / "Library" / "history").string();
    EXPECT_EQ(std::system(("jq -c . " + file + "/*.jsonl > /dev/null").c_str()), 0);
    // The search ignores case, so it finds "Quantum harbour". `grep -c .` counts the matching
    // lines and `grep -qx 1` succeeds only if that count is exactly 1; the pipeline returns the
    // status of this last command.
    EXPECT_EQ(std::system(("cd " + folder.path().string() + "/Library && rg -i --max-columns 300 "
                           "--max-columns-preview \"quantum harbour\" history/ | grep -c . | grep -qx 1")
                              .c_str()),
              0);

    // A reload within half an hour folds into the same line.
    normal->tabs.get().at(0)->webView->reload();
    ASSERT_TRUE(testing::runUntil([&] {
        auto visit = history_archive::decodeLine(lines().at(0));
        return visit && visit->visitCount == 2;
    }, 20000));
    EXPECT_EQ(lines().size(), 1u);
    testing::spin(1500);  // the private page had every chance to arrive
    for (const auto& line : lines()) EXPECT_EQ(line.find("private=1"), std::string::npos);
}

TEST_F(HistoryRecording, PasswordFieldMakesTheSiteSensitive) {
    auto normal = window(BrowsingMode::normal);
    open(normal, server.url("/login?next=home", "127.0.0.1"));
    ASSERT_TRUE(testing::runUntil([&] { return lines().size() == 1; }, 20000));
    // A separate wait, because the line can be in the file before it is marked sensitive.
    ASSERT_TRUE(testing::runUntil([&] {
        auto visit = history_archive::decodeLine(lines().at(0));
        return visit && visit->isSensitive();
    }, 20000));
    auto visit = history_archive::decodeLine(lines()[0]);
    EXPECT_EQ(visit->textExcerpt, "");
    EXPECT_EQ(visit->url.find("next=home"), std::string::npos);
}

TEST_F(HistoryRecording, APasswordFieldInAClosedShadowRootAfterLoadClearsTheExcerpt) {
    // A server of its own: the shared detector flags whole origins.
    testing::LocalServer late;
    // The field arrives three seconds after the script runs, leaving time to see the ordinary
    // record first. A closed root is not exposed through the element's `shadowRoot`, so a plain
    // query of the document does not find the input.
    late.route("/login", {200, "text/html; charset=utf-8",
                          "<!DOCTYPE html><title>Sign in</title><p>Secret words</p><login-box></login-box><script>"
                          "setTimeout(() => { const root = document.querySelector('login-box').attachShadow({mode: "
                          "'closed'}); root.innerHTML = '<input type=password>'; }, 3000);</script>"});
    history.setInputFilter(filter);
    auto normal = window(BrowsingMode::normal);
    open(normal, late.url("/login?next=home"));
    ASSERT_TRUE(testing::runUntil([&] { return lines().size() == 1; }, 20000));
    // Establishes the state before the field appears. Without it, the empty excerpt checked later
    // could mean that the text was never recorded, not that it was cleared.
    auto visit = history_archive::decodeLine(lines()[0]);
    ASSERT_TRUE(visit);
    EXPECT_NE(visit->textExcerpt.find("Secret words"), std::string::npos) << "recorded before the field appeared";
    EXPECT_FALSE(normal->tabs.get().at(0)->isSensitivePage.get());

    ASSERT_TRUE(testing::runUntil(
        [&] {
            // Assigns the outer `visit`, so the checks after the wait look at the same decoded
            // line that satisfied it.
            visit = history_archive::decodeLine(lines().at(0));
            return visit && visit->isSensitive();
        },
        20000));
    EXPECT_EQ(visit->textExcerpt, "");
    EXPECT_EQ(visit->url.find("next=home"), std::string::npos);
    EXPECT_TRUE(normal->tabs.get().at(0)->isSensitivePage.get());
}

}  // namespace
}  // namespace vesk
