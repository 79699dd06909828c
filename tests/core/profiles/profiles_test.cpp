// Profile names never leave the profiles folder, a profile's folder goes whole, and its id and
// desktop entry keep one instance per profile.
#include <set>

#include <gtest/gtest.h>

#include "core/profiles/profile_folders.h"
#include "core/profiles/profile_names.h"
#include "core/profiles/profiles.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

TEST(ProfileNames, ANameStaysInsideTheProfilesFolder) {
    struct Case {
        std::string name;
        bool accepted;
    };
    const Case cases[] = {
        {"Work", true},
        {"Ünïcode ✓ and spaces", true},
        {"a.b", true},
        {"", false},
        {"..", false},
        {".", false},
        {".hidden", false},
        {"../escape", false},
        {"a/b", false},
        {"a\\b", false},
        {"tab\there", false},
        {"line\nfeed", false},
        {std::string("nul\0byte", 8), false},
        {"del\x7f", false},
        {"\xff\xfe", false},
        {" padded", false},
        {"padded ", false},
        {"default", false},
        {"DEFAULT", false},
        {std::string(64, 'x'), true},
        {std::string(65, 'x'), false},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(!profile_names::problem(each.name).has_value(), each.accepted) << "[" << each.name << "]";
    }
}

TEST(ProfileNames, TheArgumentNamesTheDefaultOrAProfile) {
    using Arguments = std::vector<std::string>;
    EXPECT_EQ(profile_names::argument({"vesk", "https://a.test"}), std::nullopt);
    EXPECT_EQ(profile_names::argument({"vesk", "--profile", "Work", "page.html"}), "Work");
    EXPECT_EQ(profile_names::argument({"vesk", "--profile=Home", "--profile", "Work"}), "Work")
        << "the last one counts";
    EXPECT_EQ(profile_names::argument({"vesk", "--", "--profile", "Work"}), std::nullopt) << "after -- it is a file";
    EXPECT_EQ(profile_names::argument(Arguments{"vesk", "--profile"}), std::nullopt);

    auto standard = profile_names::chosen("default");
    ASSERT_TRUE(standard.ok());
    EXPECT_EQ(*standard.value, std::nullopt) << "the default profile in any case";
    auto work = profile_names::chosen("Work");
    ASSERT_TRUE(work.ok());
    EXPECT_EQ(*work.value, "Work");
    auto refused = profile_names::chosen("../Work");
    EXPECT_TRUE(refused.failed());
    EXPECT_NE(refused.error.find("/"), std::string::npos) << refused.error;
}

TEST(ProfileNames, EachProfileHasAnApplicationIDOfItsOwn) {
    EXPECT_EQ(profile_names::applicationID(std::nullopt), "app.vesk.Vesk");
    std::string work = profile_names::applicationID("Work");
    EXPECT_NE(work, profile_names::applicationID("work")) << "names differ in case, so do ids";
    EXPECT_NE(work, profile_names::applicationID("Work2"));
    for (const std::string& name : std::vector<std::string>{"Work", "Ünïcode ✓ and spaces", std::string(64, 'x')}) {
        std::string id = profile_names::applicationID(name);
        EXPECT_TRUE(g_application_id_is_valid(id.c_str())) << id;
        EXPECT_EQ(profile_names::desktopFileID(name), id + ".desktop");
    }
}

TEST(ProfileNames, TheDesktopEntryValidatesAndQuotesWhatTheNameHolds) {
    testing::TempFolder folder;
    for (const std::string name : {"Work", "Tom's \"quoted\" $HOME `x` 100% \\back"}) {
        fs::path file = folder / profile_names::desktopFileID(name);
        writeFile(file, profile_names::desktopEntry(name, "/opt/my vesk/bin/vesk"));
        std::string command = "desktop-file-validate '" + file.string() + "' 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[512];
        std::string said;
        while (std::fgets(buffer, sizeof buffer, pipe)) said += buffer;
        EXPECT_EQ(::pclose(pipe), 0) << said;
        EXPECT_EQ(said, "") << said;

        // The desktop's own reading of Exec gives back the program and the name untouched.
        GKeyFile* keys = g_key_file_new();
        ASSERT_TRUE(g_key_file_load_from_file(keys, file.c_str(), G_KEY_FILE_NONE, nullptr));
        gchar* exec = g_key_file_get_string(keys, "Desktop Entry", "Exec", nullptr);
        gchar* title = g_key_file_get_string(keys, "Desktop Entry", "Name", nullptr);
        EXPECT_EQ(std::string(title), "Vesk (" + name + ")");
        std::string unescaped;
        for (const char* c = exec; *c; ++c) {
            if (*c == '%' && c[1] == '%') ++c;
            unescaped += *c;
        }
        gint count = 0;
        gchar** argv = nullptr;
        ASSERT_TRUE(g_shell_parse_argv(unescaped.c_str(), &count, &argv, nullptr)) << exec;
        ASSERT_EQ(count, 4) << exec;
        EXPECT_STREQ(argv[0], "/opt/my vesk/bin/vesk");
        EXPECT_STREQ(argv[1], "--profile");
        EXPECT_EQ(std::string(argv[2]), name);
        g_strfreev(argv);
        g_free(exec);
        g_free(title);
        g_key_file_free(keys);
    }
}

TEST(ProfileFolders, AProfileIsMadeListedAndRemovedWhole) {
    testing::TempFolder support;
    ProfileFolders folders(support.path());
    EXPECT_TRUE(folders.names().empty()) << "no profiles folder yet";

    auto made = folders.create("Work");
    ASSERT_TRUE(made.ok()) << made.error;
    EXPECT_EQ(*made.value, support / "Profiles" / "Work");
    EXPECT_EQ(fs::status(*made.value).permissions() & fs::perms::all, fs::perms::owner_all);
    ASSERT_TRUE(folders.create("Home").ok());
    EXPECT_EQ(folders.names(), (std::vector<std::string>{"Home", "Work"}));

    EXPECT_TRUE(folders.create("work").failed()) << "a name taken in another case";
    EXPECT_TRUE(folders.create("..").failed());
    EXPECT_TRUE(folders.create("a/b").failed());
    EXPECT_FALSE(fs::exists(support / "a")) << "a refused name makes nothing";

    // What a profile holds goes with it, a link inside as a link only.
    fs::path outside = support / "outside.txt";
    writeFile(outside, "kept");
    writeFile(*made.value / "Library" / "history" / "day.jsonl", "{}\n");
    fs::create_symlink(outside, *made.value / "link");
    EXPECT_EQ(folders.remove("Work"), std::nullopt);
    EXPECT_FALSE(fs::exists(*made.value));
    EXPECT_EQ(readFile(outside), "kept");
    EXPECT_EQ(folders.names(), (std::vector<std::string>{"Home"}));
}

TEST(ProfileFolders, OnlyAProfilesOwnFolderCanBeRemoved) {
    testing::TempFolder support;
    ProfileFolders folders(support.path());
    ASSERT_TRUE(folders.create("Home").ok());
    writeFile(support / "session.json", "{}");
    fs::create_directories(support / "elsewhere");
    writeFile(support / "elsewhere" / "keep.txt", "kept");
    fs::create_symlink(support / "elsewhere", support / "Profiles" / "Linked");
    writeFile(support / "Profiles" / "stray.txt", "not a profile");
    fs::create_directories(support / "Profiles" / ".hidden");

    EXPECT_EQ(folders.names(), (std::vector<std::string>{"Home"})) << "links, files and refused names are no profiles";
    for (const std::string name : {"..", "", ".", "Linked", "stray.txt", ".hidden", "Missing", "../elsewhere"}) {
        EXPECT_TRUE(folders.remove(name).has_value()) << name;
    }
    EXPECT_EQ(readFile(support / "elsewhere" / "keep.txt"), "kept");
    EXPECT_EQ(readFile(support / "session.json"), "{}");
    EXPECT_TRUE(fs::exists(support / "Profiles" / "Home"));
}

TEST(ProfileMarks, TheDefaultProfileIsNamedAndEachNameKeepsItsColour) {
    EXPECT_EQ(ProfileMark::of(std::nullopt).name, "Default");
    EXPECT_EQ(ProfileMark::of("Work"), ProfileMark::of("Work"));
    EXPECT_EQ(ProfileMark::of("Work").pigment, seal_pigment::hashed("Work"));
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// Profiles over a temporary support folder, with the programs it would start and the instances
// that run written down instead.
struct ProfilesOver {
    testing::TempFolder folder;
    std::vector<std::vector<std::string>> started;
    std::set<std::string> runningElsewhere;  // "Default" for the default profile
    std::vector<std::string> forgotten;
    int openedHere = 0;

    Profiles make(std::optional<std::string> running) {
        return Profiles({.support = folder / "support",
                         .running = std::move(running),
                         .applications = folder / "applications",
                         .executable = "/opt/vesk/vesk",
                         .openHere = [this] { ++openedHere; },
                         .start = [this](const std::vector<std::string>& arguments) -> std::optional<std::string> {
                             started.push_back(arguments);
                             return std::nullopt;
                         },
                         .isRunning =
                             [this](const std::optional<std::string>& profile) {
                                 return runningElsewhere.contains(profile.value_or("Default"));
                             },
                         .forget = [this](const std::string& profile) { forgotten.push_back(profile); }});
    }
};

TEST(Profiles, OpeningAProfileStartsItsInstanceOrAsksTheRunningOneForAWindow) {
    ProfilesOver over;
    auto profiles = over.make("Work");
    ASSERT_TRUE(ProfileFolders(over.folder / "support").create("Work").ok());
    ASSERT_TRUE(ProfileFolders(over.folder / "support").create("Home").ok());
    over.runningElsewhere = {"Default"};

    EXPECT_EQ(profiles.openInWindow("Work"), std::nullopt);
    EXPECT_EQ(over.openedHere, 1) << "the running profile opens a window of this instance";
    EXPECT_EQ(profiles.openInWindow("Home"), std::nullopt);
    EXPECT_EQ(profiles.openInWindow("Default"), std::nullopt);
    using Arguments = std::vector<std::string>;
    EXPECT_EQ(over.started, (std::vector<Arguments>{{"/opt/vesk/vesk", "--profile", "Home"},
                                                    {"/opt/vesk/vesk", "--profile", "Default", "--new-window"}}));
    EXPECT_TRUE(profiles.openInWindow("Gone").has_value());
    EXPECT_TRUE(profiles.openInWindow("../Work").has_value());
    EXPECT_EQ(over.started.size(), 2u) << "no start for a profile that is not there";

    EXPECT_TRUE(profiles.showsMark());
    EXPECT_EQ(profiles.runningMark().name, "Work");
    std::vector<std::string> names;
    for (const auto& mark : profiles.all()) names.push_back(mark.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Default", "Home", "Work"}));
}

TEST(Profiles, TheDefaultProfileAloneNamesNoProfile) {
    ProfilesOver over;
    auto profiles = over.make(std::nullopt);
    EXPECT_FALSE(profiles.showsMark());
    int changes = 0;
    profiles.changed().connect([&] { ++changes; });
    auto made = profiles.create("Work");
    ASSERT_TRUE(made.ok()) << made.error;
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(profiles.showsMark()) << "with a second profile, the default one is named too";
    EXPECT_EQ(over.started.size(), 1u) << "a new profile opens in a window";
    EXPECT_TRUE(profiles.create("Work").failed());
    EXPECT_EQ(changes, 1);
}

TEST(Profiles, RemovingTakesTheFolderAndItsEntryButNeverAProfileInUse) {
    ProfilesOver over;
    auto profiles = over.make("Home");
    ProfileFolders folders(over.folder / "support");
    for (const std::string name : {"Work", "Home", "Busy"}) ASSERT_TRUE(folders.create(name).ok());
    writeFile(over.folder / "support" / "Profiles" / "Work" / "session.json", "{}");
    over.runningElsewhere = {"Busy"};

    EXPECT_FALSE(profiles.hasDesktopEntry("Work"));
    EXPECT_EQ(profiles.addDesktopEntry("Work"), std::nullopt);
    EXPECT_TRUE(profiles.hasDesktopEntry("Work"));
    EXPECT_NE(readFile(profiles.desktopFile("Work")).find("Exec=/opt/vesk/vesk --profile Work %U"), std::string::npos);
    EXPECT_TRUE(profiles.addDesktopEntry("Default").has_value()) << "the default profile has the installed entry";
    EXPECT_TRUE(profiles.addDesktopEntry("Gone").has_value());

    struct Refusal {
        std::string name;
        std::string says;
    };
    for (const auto& each : {Refusal{"Default", "default profile"}, Refusal{"Home", "in use"},
                             Refusal{"Busy", "Quit it"}, Refusal{"Gone", "no profile"}, Refusal{"..", "no profile"}}) {
        auto refused = profiles.remove(each.name);
        ASSERT_TRUE(refused.has_value()) << each.name;
        EXPECT_NE(refused->find(each.says), std::string::npos) << *refused;
    }
    EXPECT_TRUE(fs::exists(over.folder / "support" / "Profiles" / "Home"));
    EXPECT_TRUE(fs::exists(over.folder / "support" / "Profiles" / "Busy"));
    EXPECT_TRUE(over.forgotten.empty());

    EXPECT_EQ(profiles.remove("Work"), std::nullopt);
    EXPECT_FALSE(fs::exists(over.folder / "support" / "Profiles" / "Work"));
    EXPECT_FALSE(fs::exists(profiles.desktopFile("Work")));
    EXPECT_EQ(over.forgotten, std::vector<std::string>{"Work"}) << "its saved logins go too";
    EXPECT_EQ(folders.names(), (std::vector<std::string>{"Busy", "Home"}));
}

}  // namespace
}  // namespace vesk
