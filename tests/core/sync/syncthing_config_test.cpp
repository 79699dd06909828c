/*
 * Feeds small made-up Syncthing configurations, profile names, device IDs and folder states to the
 * sync helpers and compares what comes back with tables of expected values. The access tests
 * follow one path: XML text becomes an address and key, the config lookup adds the certificate
 * found beside the file, and the exposure check decides whether the key may be sent there. The
 * remaining tests cover the strings that both machines or the user see. No Syncthing runs here;
 * the lookup tests write into temporary folders and steer the search through the process-wide XDG
 * variables, which they unset at the end.
 */
#include "core/sync/syncthing_config.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <set>

#include "core/sync/syncthing_client.h"
#include "core/sync/syncthing_setup.h"
#include "support/testing.h"

namespace vesk {
namespace {

// Puts the fragment after a sibling element, so the reader has to find the gui element rather than
// take the first child. An empty fragment still gives well-formed XML, which tests a configuration
// that simply has no gui.
std::string config(const std::string& gui) {
    return "<configuration version=\"36\"><device id=\"X\"/>" + gui + "</configuration>";
}

TEST(SyncthingConfig, TheGuiAddressAndKeyAreRead) {
    struct Case {
        std::string text;
        std::optional<SyncthingAccess> access;
    } cases[] = {
        {config(R"(<gui enabled="true" tls="false"><address>127.0.0.1:8384</address><apikey>KEY1</apikey></gui>)"),
         SyncthingAccess{"http://127.0.0.1:8384", "KEY1"}},
        {config("<gui tls=\"true\">\n  <address> 0.0.0.0:9000 </address>\n  <apikey>K</apikey></gui>"),
         SyncthingAccess{"https://127.0.0.1:9000", "K"}},
        {config(R"(<gui><address>[::]:8384</address><apikey>K</apikey></gui>)"),
         SyncthingAccess{"http://[::1]:8384", "K"}},
        {config(R"(<gui><address>http://localhost:8385</address><apikey>K</apikey></gui>)"),
         SyncthingAccess{"http://localhost:8385", "K"}},
        {config(R"(<gui><address>/run/user/1000/st.sock</address><apikey>K</apikey></gui>)"), std::nullopt},
        {config(R"(<gui><address>127.0.0.1:8384</address></gui>)"), std::nullopt},
        {config(""), std::nullopt},
        {"<configuration><gui><address>127.0.0.1:1</address><apikey>K</apikey>", std::nullopt},
        {"<other><gui><address>127.0.0.1:1</address><apikey>K</apikey></gui></other>", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(syncthingAccessFromConfig(c.text), c.access) << c.text;
}

TEST(SyncthingConfig, TheStateFolderIsLookedAtBeforeTheConfigFolder) {
    testing::TempFolder home;
    // Two tests point these variables at different temporary folders and may run in one process,
    // so the lookup must follow the value at the time of the call, not one remembered from
    // earlier.
    g_setenv("XDG_STATE_HOME", (home / "state").c_str(), true);
    g_setenv("XDG_CONFIG_HOME", (home / "config").c_str(), true);
    EXPECT_FALSE(findSyncthing());
    testing::writeFile(home / "config/syncthing/config.xml",
                       config("<gui><address>127.0.0.1:2</address><apikey>OLD</apikey></gui>"));
    // The older location is filled first and stays in place. When NEW is returned below, both
    // files exist, so it is precedence that is shown and not a fallback to the sole file.
    EXPECT_EQ(findSyncthing()->apiKey, "OLD");
    testing::writeFile(home / "state/syncthing/config.xml",
                       config("<gui><address>127.0.0.1:3</address><apikey>NEW</apikey></gui>"));
    EXPECT_EQ(findSyncthing()->apiKey, "NEW");
    g_unsetenv("XDG_STATE_HOME");
    g_unsetenv("XDG_CONFIG_HOME");
}

TEST(SyncthingConfig, AnHttpsGuiBringsTheCertificateBesideItsConfig) {
    testing::TempFolder home;
    g_setenv("XDG_STATE_HOME", (home / "state").c_str(), true);
    g_setenv("XDG_CONFIG_HOME", (home / "config").c_str(), true);
    testing::writeFile(home / "state/syncthing/config.xml",
                       config(R"(<gui tls="true"><address>127.0.0.1:8384</address><apikey>K</apikey></gui>)"));
    // A missing certificate does not make the lookup fail. The access comes back with an empty
    // third field, the form for which keyExposure answers kSyncthingNoCertificate.
    EXPECT_EQ(findSyncthing(), (SyncthingAccess{"https://127.0.0.1:8384", "K", ""})) << "no certificate yet";
    testing::writeFile(home / "state/syncthing/https-cert.pem", "PEM");
    EXPECT_EQ(findSyncthing(), (SyncthingAccess{"https://127.0.0.1:8384", "K", "PEM"}));
    // The certificate file is still in the folder here. Only the scheme changed, so the empty
    // field shows that the certificate is tied to https and not to the file's presence.
    testing::writeFile(home / "state/syncthing/config.xml",
                       config(R"(<gui><address>127.0.0.1:8384</address><apikey>K</apikey></gui>)"));
    EXPECT_EQ(findSyncthing(), (SyncthingAccess{"http://127.0.0.1:8384", "K", ""})) << "plain http pins nothing";
    g_unsetenv("XDG_STATE_HOME");
    g_unsetenv("XDG_CONFIG_HOME");
}

TEST(SyncthingConfig, TheKeyGoesInPlainTextOnlyToLoopbackAndOverTlsOnlyWithACertificate) {
    struct Case {
        SyncthingAccess access;
        std::optional<std::string_view> exposure;
    } cases[] = {
        {{"http://127.0.0.1:8384", "K"}, std::nullopt},
        {{"http://127.4.5.6:8384", "K"}, std::nullopt},
        {{"http://[::1]:8384", "K"}, std::nullopt},
        {{"http://localhost:8384", "K"}, std::nullopt},
        {{"http://192.168.1.20:8384", "K"}, kSyncthingPlainAway},
        {{"http://[2001:db8::1]:8384", "K"}, kSyncthingPlainAway},
        {{"http://nas.home.example:8384", "K"}, kSyncthingPlainAway},
        {{"http://localhost.example:8384", "K"}, kSyncthingPlainAway},
        {{"https://192.168.1.20:8384", "K", "PEM"}, std::nullopt},
        {{"https://127.0.0.1:8384", "K", ""}, kSyncthingNoCertificate},
    };
    for (const Case& c : cases) EXPECT_EQ(keyExposure(c.access), c.exposure) << c.access.baseAddress;
}

TEST(SyncthingFolder, EachProfileHasAFolderIdOfItsOwnInSyncthingsLetters) {
    struct Case {
        std::optional<std::string> profile;
        // The whole ID if the profile name is already in the permitted form, otherwise the part
        // before the hash, which ends in a hyphen. In "Travel plans / 2027" the run " / " becomes
        // a single hyphen, and 64 letters are cut to 32. "Work" needs the hash because lowercasing
        // alone would give it the ID of "work".
        std::string id;
        std::string label;
    } cases[] = {
        {std::nullopt, "vesk-library", "Vesk Library"},
        {"work", "vesk-library-work", "Vesk Library (work)"},
        {"kids-2", "vesk-library-kids-2", "Vesk Library (kids-2)"},
        {"Work", "vesk-library-work-", "Vesk Library (Work)"},
        {"Travel plans / 2027", "vesk-library-travel-plans-2027-", "Vesk Library (Travel plans / 2027)"},
        {"Été", "vesk-library-t-", "Vesk Library (Été)"},
        {"日本", "vesk-library-", "Vesk Library (日本)"},
        {std::string(64, 'a'), "vesk-library-" + std::string(32, 'a') + "-",
         "Vesk Library (" + std::string(64, 'a') + ")"},
    };
    std::set<std::string> ids;
    for (const Case& c : cases) {
        LibraryFolder folder = libraryFolderFor(c.profile);
        std::string name = c.profile.value_or("(default)");
        // A form that is not the name itself ends in eight hex digits of the name's hash.
        bool hashed = c.id.ends_with('-');
        EXPECT_EQ(folder.id.substr(0, c.id.size()), c.id) << name;
        // With the prefix check above, the length pins down the rest: "vesk-library-work" must
        // match exactly at 17 characters, while "vesk-library-work-" has 18 and must grow to 26.
        EXPECT_EQ(folder.id.size(), c.id.size() + (hashed ? 8 : 0)) << name;
        EXPECT_EQ(folder.label, c.label) << name;
        EXPECT_EQ(folder, libraryFolderFor(c.profile)) << name << ": the same on every machine";
        for (char character : folder.id)
            EXPECT_TRUE(g_ascii_islower(character) || g_ascii_isdigit(character) || character == '-') << folder.id;
        ids.insert(folder.id);
    }
    EXPECT_EQ(ids.size(), std::size(cases)) << "no two profiles share a folder";
}

TEST(SyncthingDeviceId, WhatTheUserPastedBecomesSyncthingsForm) {
    // Eight groups of seven characters, 56 without the hyphens. Case, spaces, a trailing newline
    // and missing hyphens are forgiven. One character too many is not, nor is a 1, which the
    // base32 alphabet of A to Z and 2 to 7 lacks.
    const std::string id = "WNGMWCV-JK54UCF-JCFBV2Z-MJC2VA7-XFDKUPT-MV4FBES-KLESDZN-STLZ6QA";
    EXPECT_EQ(normalDeviceId(id), id);
    EXPECT_EQ(normalDeviceId(" wngmwcv jk54ucf jcfbv2z mjc2va7 xfdkupt mv4fbes klesdzn stlz6qa\n"), id);
    EXPECT_EQ(normalDeviceId("WNGMWCVJK54UCFJCFBV2ZMJC2VA7XFDKUPTMV4FBESKLESDZNSTLZ6QA"), id);
    for (const std::string& bad : std::vector<std::string>{
             "", "WNGMWCV", id + "A", "WNGMWCV-JK54UCF-JCFBV2Z-MJC2VA7-XFDKUPT-MV4FBES-KLESDZN-STLZ6Q1", "../../etc"})
        EXPECT_FALSE(normalDeviceId(bad)) << bad;
}

TEST(SyncthingFolderState, TheSentenceSaysWhatTheUserWaitsFor) {
    struct Case {
        // The cases fix which field wins. Not being shared comes first, a pause hides the 4 files
        // still outstanding, and errors replace the "Up to date" that an idle folder would
        // otherwise get.
        LibraryFolderState state;
        std::string sentence;
    } cases[] = {
        {{false, false, "", 0, 0}, "Not shared yet"},
        {{true, true, "idle", 4, 0}, "Paused"},
        {{true, false, "idle", 0, 0}, "Up to date"},
        {{true, false, "syncing", 3, 0}, "Syncing 3 files"},
        {{true, false, "syncing", 1, 0}, "Syncing 1 file"},
        {{true, false, "idle", 0, 2}, "2 errors"},
        {{true, false, "scanning", 0, 0}, "Looking for changes"},
    };
    for (const Case& c : cases) EXPECT_EQ(folderStateSentence(c.state), c.sentence);
}

}  // namespace
}  // namespace vesk
