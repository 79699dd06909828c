#include <gtest/gtest.h>

#include "app/shell/tab_pages.h"
#include "core/browser/browser_model.h"
#include "core/browser/browser_session.h"
#include "core/files/preferences.h"
#include "support/local_server.h"
#include "support/testing.h"
#include "ui/design/design_system.h"
#include "web/page/bounded_script.h"

namespace vesk {
namespace {

using testing::LocalServer;
using testing::ServerResponse;

// The window's pages as the browser makes them, with the user's text size.
class ReaderShell : public ::testing::Test {
protected:
    testing::TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    std::shared_ptr<BrowserModel> browser;

    void SetUp() override {
        BrowserModel::Options options;
        options.preferences = &preferences;
        options.session =
            BrowserSession::make(BrowserSession::Contents{.file = {folder / "session.json"}, .saves = false});
        SavedWindow saved = SavedWindow::fresh();
        saved.tabs.push_back(SavedTab::fresh());
        saved.selected = saved.tabs[0].id;
        options.restoring = saved;
        options.pageViews = tab_pages::normalPages(preferences, std::make_shared<HTTPSOnlyMode>(preferences));
        browser = BrowserModel::make(std::move(options));
    }
    void TearDown() override { browser->closeWindow(); }

    TabPointer tab() const { return browser->tabs.get().at(0); }
    std::string bodySize() {
        std::string size;
        bool done = false;
        web::bounded_script::call(tab_pages::viewOf(tab()), "return getComputedStyle(document.body).fontSize;",
                                  Json::object(), nullptr, 5, [&](web::ScriptAnswer answer) {
                                      if (answer && *answer && (*answer)->is_string())
                                          size = (*answer)->get<std::string>();
                                      done = true;
                                  });
        EXPECT_TRUE(testing::runUntil([&] { return done; }));
        return size;
    }
};

TEST_F(ReaderShell, TheArticleTakesTheTextSizeAndFollowsItsChanges) {
    std::string essay = "<title>Essay</title><article><h1>Essay</h1>";
    for (int i = 0; i < 8; ++i) {
        essay +=
            "<p>The ferrymen counted the nights by the oil they burned, writing each tally on the wall of the "
            "customs house where anyone could read it, winter after winter.</p>";
    }
    LocalServer server;
    server.route("/essay", ServerResponse{200, "text/html; charset=utf-8", essay + "</article>", {}});
    preferences.set(DesignSystem::kTextScaleKey, 1.25);
    tab()->load(server.url("/essay"), VisitTransition::typed);
    ASSERT_TRUE(testing::runUntil([&] { return tab()->isReadable.get(); }, 20000));
    std::string own = bodySize();

    tab_pages::toggleReader(tab(), preferences);
    ASSERT_TRUE(testing::runUntil([&] { return tab()->showsReader.get(); }, 10000));
    EXPECT_EQ(bodySize(), "23.75px");

    preferences.set(DesignSystem::kTextScaleKey, 1.5);
    tab_pages::restyleReaders({browser}, preferences);
    EXPECT_TRUE(testing::runUntil([&] { return bodySize() == "28.5px"; }, 10000)) << bodySize();

    tab_pages::toggleReader(tab(), preferences);
    ASSERT_TRUE(testing::runUntil([&] { return !tab()->showsReader.get(); }, 10000));
    EXPECT_EQ(bodySize(), own);
}

}  // namespace
}  // namespace vesk
