// The Sync pane over the real Syncthing, found through its config file as the user's would be.

#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/switch.h>
#include <gtkmm/text.h>
#include <gtkmm/window.h>

#include "core/files/preferences.h"
#include "core/sync/sync_model.h"
#include "support/syncthing_instance.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/design/controls.h"
#include "ui/settings/settings_panes.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::runUntil;
using testing::showsLabel;

const std::string kDesktop = "WNGMWCV-JK54UCF-JCFBV2Z-MJC2VA7-XFDKUPT-MV4FBES-KLESDZN-STLZ6QA";

struct Shown {
    explicit Shown(std::optional<std::string> profile = std::nullopt)
        : model(preferences, folder / "Library/Sync", libraryFolderFor(profile)) {
        g_setenv("XDG_STATE_HOME", (folder / "state").c_str(), true);
        g_setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), true);
    }
    ~Shown() {
        window.destroy();
        g_unsetenv("XDG_STATE_HOME");
        g_unsetenv("XDG_CONFIG_HOME");
    }
    void show() {
        window.set_default_size(640, 700);
        pane = settings_panes::sync({model});
        window.set_child(*pane);
        window.present();
    }
    void pointAt(const testing::SyncthingInstance& syncthing) {
        testing::writeFile(folder / "state/syncthing/config.xml",
                           "<configuration><gui><address>" + syncthing.guiAddress().substr(7) + "</address><apikey>" +
                               syncthing.apiKey() + "</apikey></gui></configuration>");
    }
    template <class T>
    T* named(const std::string& name) {
        for (auto* each : testing::all<T>(*pane))
            if (each->get_name().raw() == name) return each;
        return nullptr;
    }
    bool shows(const std::string& text, int timeoutMs = 30'000) {
        return runUntil([&] { return showsLabel(*pane, text) || (testing::spin(50), false); }, timeoutMs);
    }

    testing::TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    SyncModel model;
    Gtk::Window window;
    Gtk::Widget* pane = nullptr;
};

TEST(SyncPane, WithoutSyncthingRunningItOffersToStartItAndTheSwitchStaysOff) {
    Shown shown;
    shown.show();
    ASSERT_TRUE(shown.shows("Syncthing is installed but not running."));
    EXPECT_TRUE(shown.named<Gtk::Button>("start-syncthing"));
    auto* toggle = shown.named<Gtk::Switch>("sync-switch");
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->get_sensitive());
    EXPECT_TRUE(showsLabel(*shown.pane, "Shown once Syncthing runs"));
}

TEST(SyncPane, TheUserAddsAMachineTurnsSyncOnAndRemovesTheMachine) {
    Shown shown;
    testing::SyncthingInstance syncthing(shown.folder / "syncthing");
    ASSERT_TRUE(syncthing.started()) << syncthing.problem();
    shown.pointAt(syncthing);
    shown.show();
    ASSERT_TRUE(shown.shows("Syncthing is running."));
    std::string own = shown.model.state.get().status.ownDeviceId;
    EXPECT_TRUE(showsLabel(*shown.pane, own));
    EXPECT_TRUE(shown.shows("No other machine yet. Add one by the ID its Sync settings show."));

    auto* id = shown.named<VeskField>("new-device-id");
    auto* name = shown.named<VeskField>("new-device-name");
    ASSERT_TRUE(id && name);
    id->setText("not an id");
    shown.named<Gtk::Button>("add-machine")->activate();
    ASSERT_TRUE(runUntil([&] { return shown.named<Gtk::Label>("sync-problem") != nullptr; }));
    EXPECT_EQ(id->text(), "not an id") << "a refused ID stays for the user to mend";

    id->setText(kDesktop);
    name->setText("Desktop");
    shown.named<Gtk::Button>("add-machine")->activate();
    ASSERT_TRUE(shown.shows("Desktop"));
    EXPECT_TRUE(showsLabel(*shown.pane, "Not seen yet \u00B7 WNGMWCV"));
    EXPECT_EQ(id->text(), "");

    auto* toggle = shown.named<Gtk::Switch>("sync-switch");
    ASSERT_TRUE(toggle && toggle->get_sensitive());
    toggle->set_active(true);
    ASSERT_TRUE(shown.shows("Library folder: Up to date"));
    EXPECT_TRUE(shown.preferences.get<bool>(kSyncEnabledKey, false));

    shown.named<Gtk::Button>("remove-" + kDesktop)->activate();
    ASSERT_TRUE(shown.shows("No other machine yet. Add one by the ID its Sync settings show."));
}

TEST(SyncPane, AGuiHoldingAnotherCertificateIsNamedAndTheProfilesOwnFolderShown) {
    Shown shown("Work");
    testing::SyncthingInstance syncthing(shown.folder / "syncthing", true);
    ASSERT_TRUE(syncthing.started()) << syncthing.problem();
    ASSERT_TRUE(runUntil(
        [&] { return fs::exists(syncthing.configFolder() / "https-cert.pem") || (testing::spin(50), false); }, 30'000));
    testing::writeFile(shown.folder / "state/syncthing/config.xml",
                       "<configuration><gui tls=\"true\"><address>" + syncthing.guiAddress().substr(8) +
                           "</address><apikey>" + syncthing.apiKey() + "</apikey></gui></configuration>");
    // The device's certificate where the GUI's should be.
    fs::copy_file(syncthing.configFolder() / "cert.pem", shown.folder / "state/syncthing/https-cert.pem");
    shown.show();
    ASSERT_TRUE(shown.shows("Vesk cannot use this Syncthing yet."));
    EXPECT_TRUE(showsLabel(*shown.pane, std::string(kSyncthingWrongCertificate)));
    EXPECT_FALSE(shown.named<Gtk::Button>("start-syncthing")) << "it runs: starting it is no help";
    EXPECT_FALSE(shown.named<Gtk::Switch>("sync-switch")->get_sensitive());
    EXPECT_TRUE(showsLabel(*shown.pane, "Shared in Syncthing as \u201CVesk Library (Work)\u201D, folder ID " +
                                            libraryFolderFor("Work").id));

    fs::copy_file(syncthing.configFolder() / "https-cert.pem", shown.folder / "state/syncthing/https-cert.pem",
                  fs::copy_options::overwrite_existing);
    ASSERT_TRUE(shown.shows("Syncthing is running."));
    EXPECT_FALSE(shown.named<Gtk::Label>("sync-problem"));
}

}  // namespace
}  // namespace vesk
