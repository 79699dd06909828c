// Installed web apps: the folder, icon and desktop entry an install writes (checked by
// desktop-file-validate), what it refuses, and removal.

#include <sys/stat.h>
#include <cstdlib>

#include <gtest/gtest.h>

#include "core/webapps/web_apps.h"
#include "support/testing.h"

namespace vesk {
namespace {

struct Installed : ::testing::Test {
    testing::TempFolder folder;
    WebApps apps{folder / "support" / "WebApps", folder / "applications", "/opt/Vesk Builds/100%/vesk"};

    static bool validates(const std::filesystem::path& entry) {
        std::string command = "desktop-file-validate '" + entry.string() + "' >&2";
        return std::system(command.c_str()) == 0;
    }
};

TEST_F(Installed, AnInstallWritesAnEntryThatValidatesAndStartsTheApp) {
    auto installed =
        apps.install("Kitchen \"Planner\"\nBeta", "https://Planner.Example.com:8443/board?week=1", "\x89PNG fake");
    ASSERT_TRUE(installed.ok()) << installed.error;
    const WebApp& app = *installed.value;
    EXPECT_EQ(app.origin, "https://planner.example.com:8443");
    EXPECT_EQ(app.id.rfind("planner-example-com-", 0), 0u) << app.id;
    auto entry = apps.entryOf(app.id);
    EXPECT_EQ(entry.filename(), "app.vesk.Vesk.WebApp." + app.id + ".desktop");
    ASSERT_TRUE(validates(entry)) << testing::readFile(entry);
    std::string text = testing::readFile(entry);
    EXPECT_NE(text.find("Name=Kitchen \"Planner\"\\nBeta\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Exec=\"/opt/Vesk Builds/100%%/vesk\" --web-app " + app.id + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Icon=" + (apps.folderOf(app.id) / "icon.png").string() + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("StartupWMClass=app.vesk.Vesk.WebApp." + app.id + "\n"), std::string::npos);
    EXPECT_EQ(testing::readFile(apps.folderOf(app.id) / "icon.png"), "\x89PNG fake");
    EXPECT_EQ(apps.all(), std::vector<WebApp>{app});
    EXPECT_EQ(apps.find(app.id), app);

    // The same site again replaces it; another port is another app, with the browser's icon.
    auto again = apps.install("Planner", "https://planner.example.com:8443/", "");
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value->id, app.id);
    auto other = apps.install("", "http://127.0.0.1:9000/", "");
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(other.value->name, "127.0.0.1");
    EXPECT_EQ(other.value->id.rfind("site-127-0-0-1-", 0), 0u) << "an application id part starts with a letter";
    EXPECT_TRUE(validates(apps.entryOf(other.value->id)));
    EXPECT_NE(testing::readFile(apps.entryOf(other.value->id)).find("Icon=app.vesk.Vesk\n"), std::string::npos);
    EXPECT_EQ(apps.all().size(), 2u);
}

TEST_F(Installed, OnlyWebsitesInstallAndRemoveTakesTheEntryAndTheData) {
    for (const char* url : {"file:///etc/passwd", "about:blank", "not an address", "vesk://start"}) {
        auto refused = apps.install("X", url, "");
        EXPECT_TRUE(refused.failed()) << url;
        EXPECT_EQ(refused.error, "Only a website (http or https) can be installed as an app.");
    }
    EXPECT_TRUE(apps.all().empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "applications")) << "nothing written for a refusal";

    auto app = *apps.install("Mail", "https://mail.example/", "").value;
    std::filesystem::create_directories(apps.dataOf(app.id));
    testing::writeFile(apps.dataOf(app.id) / "cookies.sqlite", "site data");
    ASSERT_TRUE(apps.remove(app.id).ok());
    EXPECT_FALSE(std::filesystem::exists(apps.entryOf(app.id)));
    EXPECT_FALSE(std::filesystem::exists(apps.folderOf(app.id)));
    EXPECT_TRUE(apps.remove("../support").failed()) << "an id never leaves the apps' folder";
}

TEST(WebApps, TheSwitchTakesOnlyAWellFormedId) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> id;
    };
    const Case cases[] = {
        {{"vesk", "--web-app", "mail-example-1a2b3c"}, "mail-example-1a2b3c"},
        {{"vesk", "https://example.com"}, std::nullopt},
        {{"vesk", "--web-app"}, std::nullopt},
        {{"vesk", "--web-app", "../../etc"}, std::nullopt},
        {{"vesk", "--web-app", "Mail"}, std::nullopt},
    };
    for (const auto& each : cases) {
        std::vector<std::string> held = each.arguments;
        std::vector<char*> argv;
        for (auto& argument : held) argv.push_back(argument.data());
        EXPECT_EQ(WebApps::requested(static_cast<int>(argv.size()), argv.data()), each.id) << held.back();
    }
}

}  // namespace
}  // namespace vesk
