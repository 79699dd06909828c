// The Sync settings' model against Debian's Syncthing, found through its config file as the user's would be.

#include "core/sync/sync_model.h"

#include <map>

#include <glib.h>
#include <gtest/gtest.h>

#include "core/files/preferences.h"
#include "support/syncthing_instance.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::runUntil;

const std::string kOtherMachine = "WNGMWCV-JK54UCF-JCFBV2Z-MJC2VA7-XFDKUPT-MV4FBES-KLESDZN-STLZ6QA";

class SyncModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_setenv("XDG_STATE_HOME", (home / "state").c_str(), true);
        g_setenv("XDG_CONFIG_HOME", (home / "config").c_str(), true);
    }
    void TearDown() override {
        g_unsetenv("XDG_STATE_HOME");
        g_unsetenv("XDG_CONFIG_HOME");
    }
    // The user's config.xml names the private instance's GUI and key.
    void pointAt(const testing::SyncthingInstance& syncthing) {
        bool tls = syncthing.guiAddress().starts_with("https://");
        std::string address = syncthing.guiAddress().substr(syncthing.guiAddress().find("//") + 2);
        testing::writeFile(home / "state/syncthing/config.xml",
                           "<configuration version=\"36\"><gui enabled=\"true\" tls=\"" +
                               std::string(tls ? "true" : "false") + "\"><address>" + address + "</address><apikey>" +
                               syncthing.apiKey() + "</apikey></gui></configuration>");
    }
    // The GUI's certificate as the user's Syncthing folder holds it, or another in its place.
    void pinCertificate(const fs::path& pem) {
        fs::copy_file(pem, home / "state/syncthing/https-cert.pem", fs::copy_options::overwrite_existing);
    }
    bool reaches(SyncModel& model, SyncPaneState::Reach reach) {
        return runUntil(
            [&] {
                if (model.state.get().reach == reach) return true;
                model.look();
                testing::spin(200);
                return false;
            },
            30'000);
    }
    bool settled(SyncModel& model, const std::function<bool(const SyncPaneState&)>& holds) {
        return runUntil([&] { return !model.state.get().busy && holds(model.state.get()); }, 20'000);
    }

    testing::TempFolder home;
    Preferences preferences{home / "preferences.json"};
};

TEST_F(SyncModelTest, WithoutAConfigSyncthingIsNotRunningOrNotInstalled) {
    SyncModel model(preferences, home / "Library/Sync", libraryFolderFor(std::nullopt));
    model.look();
    gchar* program = g_find_program_in_path("syncthing");
    EXPECT_EQ(model.state.get().reach, program ? SyncPaneState::Reach::notRunning : SyncPaneState::Reach::notInstalled);
    g_free(program);
    model.setEnabled(true);
    EXPECT_FALSE(model.state.get().enabled);
    EXPECT_FALSE(preferences.get<bool>(kSyncEnabledKey, false));
    EXPECT_EQ(model.state.get().problem, "Start Syncthing first: Vesk syncs through it.");
}

TEST_F(SyncModelTest, TurningSyncOnSharesTheFolderAndMachinesComeAndGo) {
    testing::SyncthingInstance syncthing(home / "syncthing");
    ASSERT_TRUE(syncthing.started()) << syncthing.problem();
    pointAt(syncthing);
    SyncModel model(preferences, home / "Library/Sync", libraryFolderFor(std::nullopt));
    ASSERT_TRUE(reaches(model, SyncPaneState::Reach::running));
    std::string own = model.state.get().status.ownDeviceId;
    ASSERT_TRUE(normalDeviceId(own));
    EXPECT_FALSE(model.state.get().status.library.shared) << "nothing is shared before sync is on";

    model.addMachine("not an id", "desktop");
    EXPECT_NE(model.state.get().problem.find("not a device ID"), std::string::npos);
    model.addMachine(own, "me");
    EXPECT_EQ(model.state.get().problem, "That is this machine\u2019s own ID.");

    model.addMachine(" " + kOtherMachine.substr(0, 30) + "\n" + kOtherMachine.substr(30), "desktop  ");
    ASSERT_TRUE(settled(model, [](const SyncPaneState& state) { return state.status.machines.size() == 1; }));
    EXPECT_EQ(model.state.get().status.machines[0], (SyncMachine{kOtherMachine, "desktop", false, std::nullopt}));
    EXPECT_EQ(model.state.get().problem, "");

    model.setEnabled(true);
    ASSERT_TRUE(settled(model, [](const SyncPaneState& state) { return state.status.library.shared; }));
    EXPECT_TRUE(model.state.get().enabled);
    EXPECT_TRUE(preferences.get<bool>(kSyncEnabledKey, false));
    EXPECT_EQ(preferences.get<std::string>(kSyncDeviceKey, ""), own);
    EXPECT_FALSE(model.state.get().status.library.paused);

    model.removeMachine(kOtherMachine);
    ASSERT_TRUE(settled(model, [](const SyncPaneState& state) { return state.status.machines.empty(); }));
    model.setEnabled(false);
    ASSERT_TRUE(settled(model, [](const SyncPaneState& state) { return state.status.library.paused; }));
    EXPECT_FALSE(preferences.get<bool>(kSyncEnabledKey, true));
}

TEST_F(SyncModelTest, AKeyThatNoLongerMatchesIsSaidSo) {
    testing::SyncthingInstance syncthing(home / "syncthing");
    ASSERT_TRUE(syncthing.started()) << syncthing.problem();
    testing::writeFile(home / "state/syncthing/config.xml",
                       "<configuration><gui><address>" + syncthing.guiAddress().substr(7) +
                           "</address><apikey>wrong</apikey></gui></configuration>");
    SyncModel model(preferences, home / "Library/Sync", libraryFolderFor(std::nullopt));
    ASSERT_TRUE(runUntil(
        [&] {
            model.look();
            testing::spin(200);
            return model.state.get().problem.find("key") != std::string::npos;
        },
        30'000));
    EXPECT_EQ(model.state.get().problem, "Syncthing refused Vesk's key. Check the API key in Syncthing's settings.");
    EXPECT_EQ(model.state.get().reach, SyncPaneState::Reach::refused) << "it runs: starting it again would not help";
}

// The folders Syncthing shares: id to path.
std::map<std::string, std::string> sharedFolders(const testing::SyncthingInstance& syncthing) {
    SyncthingClient client({syncthing.guiAddress(), syncthing.apiKey()});
    std::optional<Outcome<Json>> answer;
    client.get("/rest/config/folders", [&](Outcome<Json> outcome) { answer = std::move(outcome); });
    EXPECT_TRUE(runUntil([&] { return answer.has_value(); }, 20'000));
    std::map<std::string, std::string> folders;
    if (answer && answer->ok())
        for (const Json& folder : *answer->value)
            folders[json::string(folder, "id")] = json::string(folder, "label") + " at " + json::string(folder, "path");
    return folders;
}

TEST_F(SyncModelTest, TwoProfilesOfOneMachineShareTwoFoldersOfTheirOwn) {
    testing::SyncthingInstance syncthing(home / "syncthing");
    ASSERT_TRUE(syncthing.started()) << syncthing.problem();
    pointAt(syncthing);
    Preferences workPreferences{home / "Profiles/Work/preferences.json"};
    SyncModel standard(preferences, home / "Library/Sync", libraryFolderFor(std::nullopt));
    SyncModel work(workPreferences, home / "Profiles/Work/Library/Sync", libraryFolderFor("Work"));
    for (SyncModel* model : {&standard, &work}) {
        ASSERT_TRUE(reaches(*model, SyncPaneState::Reach::running));
        model->setEnabled(true);
        ASSERT_TRUE(settled(*model, [](const SyncPaneState& state) { return state.status.library.shared; }));
    }
    std::string workId = libraryFolderFor("Work").id;
    EXPECT_EQ(sharedFolders(syncthing),
              (std::map<std::string, std::string>{
                  {"vesk-library", "Vesk Library at " + (home / "Library/Sync").string()},
                  {workId, "Vesk Library (Work) at " + (home / "Profiles/Work/Library/Sync").string()}}));

    // Each reads and pauses its own folder.
    work.setEnabled(false);
    ASSERT_TRUE(settled(work, [](const SyncPaneState& state) { return state.status.library.paused; }));
    standard.look();
    ASSERT_TRUE(settled(standard, [](const SyncPaneState& state) { return !state.busy; }));
    EXPECT_TRUE(standard.state.get().enabled);
    EXPECT_FALSE(standard.state.get().status.library.paused);
}

TEST_F(SyncModelTest, OverTlsOnlyTheGuiHoldingThePinnedCertificateIsSentTheKey) {
    testing::SyncthingInstance syncthing(home / "syncthing", true);
    ASSERT_TRUE(syncthing.started()) << syncthing.problem();
    ASSERT_TRUE(runUntil(
        [&] { return fs::exists(syncthing.configFolder() / "https-cert.pem") || (testing::spin(50), false); }, 30'000));
    pointAt(syncthing);
    SyncModel model(preferences, home / "Library/Sync", libraryFolderFor(std::nullopt));

    struct Case {
        const char* pinned;  // in Syncthing's folder, else none there
        SyncPaneState::Reach reach;
        std::string_view problem;
    } cases[] = {
        // Syncthing makes the certificate as it starts: none there reads as not started yet.
        {nullptr, SyncPaneState::Reach::notRunning, ""},
        {"https-cert.pem", SyncPaneState::Reach::running, ""},
        // The device's own certificate is a well-formed one, but not the GUI's.
        {"cert.pem", SyncPaneState::Reach::refused, kSyncthingWrongCertificate},
        {"https-cert.pem", SyncPaneState::Reach::running, ""},
    };
    for (const Case& c : cases) {
        if (c.pinned) pinCertificate(syncthing.configFolder() / c.pinned);
        EXPECT_TRUE(reaches(model, c.reach)) << (c.pinned ? c.pinned : "none");
        EXPECT_EQ(model.state.get().problem, c.problem) << (c.pinned ? c.pinned : "none");
    }
    EXPECT_TRUE(normalDeviceId(model.state.get().status.ownDeviceId));
}

}  // namespace
}  // namespace vesk
