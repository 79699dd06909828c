// The downloads list while a large download runs from a local server: its row is made once and
// changes in place, so "Cancel download" stays the same button under the pointer.

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "core/files/preferences.h"
#include "support/fake_open_uri_portal.h"
#include "support/rendering.h"
#include "support/stream_server.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"
#include "ui/pagestrip/downloads_button.h"
#include "web/downloads/engine_download.h"

namespace vesk {
namespace {

Gtk::Button* buttonNamed(Gtk::Widget& list, const std::string& name) {
    for (auto* button : testing::all<Gtk::Button>(list))
        if (button->get_tooltip_text().raw() == name) return button;
    return nullptr;
}

Gtk::Button* cancelButton(Gtk::Widget& list) { return buttonNamed(list, "Cancel download"); }

// A web view on a session of its own whose downloads go to `downloads`, as a tab's do.
struct DownloadingView {
    explicit DownloadingView(DownloadsModel& into) : downloads(into) {
        g_signal_connect(session, "download-started",
                         G_CALLBACK(+[](WebKitNetworkSession*, WebKitDownload* download, DownloadingView* self) {
                             self->item =
                                 web::adoptDownload(self->downloads, download, "TAB", std::nullopt, std::nullopt);
                         }),
                         this);
    }
    ~DownloadingView() {
        g_signal_handlers_disconnect_by_data(session, this);
        g_object_unref(view);
        g_object_unref(session);
    }
    DownloadingView(const DownloadingView&) = delete;
    DownloadingView& operator=(const DownloadingView&) = delete;

    void download(const std::string& url) { g_object_unref(webkit_web_view_download_uri(view, url.c_str())); }

    DownloadsModel& downloads;
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    WebKitWebView* view =
        WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr)));
    DownloadItemPointer item;
};

// A downloads button shown in a window over a fresh downloads folder, a local server and a page
// whose downloads it lists.
struct ShownButton {
    ShownButton() {
        window.set_child(*button);
        window.present();
    }
    ~ShownButton() { window.unset_child(); }

    DesignSystem& design = DesignSystem::shared();
    testing::TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    std::shared_ptr<DownloadsModel> downloads =
        DownloadsModel::make(folder / "Downloads", preferences, folder / "downloads.json");
    testing::StreamServer server;
    DownloadingView page{*downloads};
    Gtk::Window window;
    DownloadsButton* button = Gtk::make_managed<DownloadsButton>(downloads);
};

TEST(DownloadsButtonRows, ALargeDownloadKeepsItsRowAndCancelsInOneClick) {
    ShownButton shown;
    auto* button = shown.button;
    shown.server.route("/big.iso",
                       testing::StreamResponse{.headers = {{"Content-Type", "application/octet-stream"},
                                                           {"Content-Disposition", "attachment; filename=\"big.iso\""}},
                                               .length = 200u << 20,
                                               .pauseMsEvery64K = 2});
    DownloadItemPointer& item = shown.page.item;
    shown.page.download(shown.server.url("/big.iso"));
    ASSERT_TRUE(testing::runUntil([&] { return item != nullptr; }, 30000));
    button->popover().popup();
    int chunks = 0;
    auto counting = item->receivedBytes.observe([&] { ++chunks; });
    ASSERT_TRUE(testing::runUntil([&] { return item->receivedBytes.get() > (8 << 20); }, 20000));
    Gtk::Button* cancel = cancelButton(button->list());
    ASSERT_NE(cancel, nullptr);
    int built = button->rowsBuilt();
    std::int64_t seen = item->receivedBytes.get();
    ASSERT_TRUE(testing::runUntil([&] { return item->receivedBytes.get() > seen + (8 << 20); }, 20000));
    EXPECT_GT(chunks, 20);
    EXPECT_EQ(button->rowsBuilt(), built) << "chunks change the row in place";
    EXPECT_LE(built, 2) << "one row for the item, at most one more for its start";
    EXPECT_EQ(cancelButton(button->list()), cancel) << "the same button stays under the pointer";

    g_signal_emit_by_name(cancel->gobj(), "clicked");
    EXPECT_TRUE(testing::runUntil([&] { return !item->isActive(); }, 10000)) << "one click cancels";
    EXPECT_TRUE(std::holds_alternative<DownloadItem::Cancelled>(item->state.get()));
    EXPECT_EQ(button->rowsBuilt(), built + 1) << "the ended download gets its new row once";
    counting.disconnect();
}

// A finished download offers Open beside Show in Files; Open hands the saved file to the desktop.
TEST(DownloadsButtonRows, AFinishedDownloadOpensTheSavedFile) {
    testing::FakeOpenURIPortal portal;
    ASSERT_TRUE(testing::runUntil([&] { return portal.owned; }));
    ShownButton shown;
    auto* button = shown.button;
    DownloadingView& page = shown.page;
    shown.server.route("/notes.pdf", testing::StreamResponse{
                                         .headers = {{"Content-Type", "application/pdf"},
                                                     {"Content-Disposition", "attachment; filename=\"notes.pdf\""}},
                                         .length = 4096});
    page.download(shown.server.url("/notes.pdf"));
    ASSERT_TRUE(testing::runUntil(
        [&] { return page.item && std::holds_alternative<DownloadItem::Finished>(page.item->state.get()); }, 30000));
    button->popover().popup();
    ASSERT_TRUE(testing::runUntil([&] { return buttonNamed(button->list(), "Open") != nullptr; }));
    EXPECT_NE(buttonNamed(button->list(), "Show in Files"), nullptr);
    // Open opens the file, and looks it: Adwaita's document-open is an open folder.
    auto* openIcon = testing::first<Gtk::Image>(*buttonNamed(button->list(), "Open"));
    ASSERT_TRUE(openIcon);
    std::string openIconName = openIcon->get_icon_name();
    EXPECT_EQ(openIconName.find("folder"), std::string::npos) << openIconName;
    EXPECT_NE(openIconName, "document-open-symbolic");
    if (!testing::screenshotPath("downloads-open-light.png").empty()) {
        for (bool dark : {false, true}) {
            bool restyled = false;
            auto restyle = DesignSystem::shared().changed().connect([&] { restyled = true; });
            AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
            testing::runUntil([&] { return restyled; }, 2000);  // no change when already light
            restyle.disconnect();
            testing::screenshotScreen(button->list(), dark ? "downloads-open-dark.png" : "downloads-open-light.png");
        }
        AppearanceSettings::shared().setOverride(std::nullopt);
    }
    auto saved = *page.item->destination.get();
    ASSERT_TRUE(std::filesystem::exists(saved));

    g_signal_emit_by_name(buttonNamed(button->list(), "Open")->gobj(), "clicked");
    ASSERT_TRUE(testing::runUntil([&] { return portal.handed.size() == 1; }, 10000));
    struct stat info {};
    ASSERT_EQ(::stat(saved.c_str(), &info), 0);
    EXPECT_EQ(portal.handed[0], std::make_pair(info.st_dev, info.st_ino));

    // Moved away since: the list says so, and the portal is not asked.
    std::filesystem::remove(saved);
    g_signal_emit_by_name(buttonNamed(button->list(), "Open")->gobj(), "clicked");
    const std::string sentence =
        "notes.pdf is no longer where it was saved. Look for it in Files, or download it again.";
    ASSERT_TRUE(testing::runUntil([&] { return testing::showsLabel(button->list(), sentence); }, 10000));
    EXPECT_EQ(portal.handed.size(), 1u);
    // The first Open's answer, however late, does not take the sentence away.
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_TRUE(testing::showsLabel(button->list(), sentence));
}

}  // namespace
}  // namespace vesk
