#include "core/desktop/open_file.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/fake_open_uri_portal.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

std::optional<std::string> opened(const fs::path& file) {
    std::optional<std::optional<std::string>> answer;
    open_file::open(file.string(), [&](std::optional<std::string> problem) { answer = std::move(problem); });
    EXPECT_TRUE(testing::runUntil([&] { return answer.has_value(); }, 10000));
    return answer.value_or("no answer");
}

// With no portal on the bus, GIO's default application for the type opens the file. Runs first:
// GLib reads the data and configuration folders once per process.
TEST(OpenFile, WithoutAPortalTheDefaultApplicationOpensTheFile) {
    TempFolder root;
    g_setenv("XDG_DATA_HOME", (root / "data").c_str(), TRUE);
    g_setenv("XDG_CONFIG_HOME", (root / "config").c_str(), TRUE);
    ASSERT_EQ(fs::path(g_get_user_data_dir()), root / "data") << "GLib read its folders before this test";
    fs::path record = root / "opened-with";
    fs::path opener = root / "opener";
    testing::writeFile(opener, "#!/bin/sh\nprintf '%s' \"$1\" > '" + record.string() + "'\n", fs::perms(0755));
    testing::writeFile(
        root / "data/applications/vesk-test-opener.desktop",
        "[Desktop Entry]\nType=Application\nName=Opener\nExec=" + opener.string() + " %f\nMimeType=text/plain;\n");
    testing::writeFile(root / "config/mimeapps.list", "[Default Applications]\ntext/plain=vesk-test-opener.desktop\n");

    fs::path file = root / "notes with spaces.txt";
    testing::writeFile(file, "notes");
    EXPECT_EQ(opened(file), std::nullopt);
    ASSERT_TRUE(testing::runUntil([&] { return fs::exists(record) && !testing::readFile(record).empty(); }, 10000));
    EXPECT_EQ(testing::readFile(record), file.string());

    // A type nothing opens: the sentence, naming the file.
    testing::writeFile(root / "config/mimeapps.list", "[Default Applications]\n");
    fs::path odd = root / "archive.vesk-unknown-type";
    testing::writeFile(odd, std::string("\x00\x01\x02\x03", 4));
    auto problem = opened(odd);
    ASSERT_TRUE(problem);
    EXPECT_EQ(*problem,
              "No application is set to open archive.vesk-unknown-type. Choose one for this kind of file in "
              "Files, then try again.");
}

TEST(OpenFile, APortalIsHandedTheFileItself) {
    TempFolder root;
    fs::path file = root / "report $(x).pdf";
    testing::writeFile(file, "%PDF-1.4");
    testing::FakeOpenURIPortal portal;
    ASSERT_TRUE(testing::runUntil([&] { return portal.owned; }));

    EXPECT_EQ(opened(file), std::nullopt);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    ASSERT_EQ(portal.handed.size(), 1u);
    EXPECT_EQ(portal.handed[0], std::make_pair(info.st_dev, info.st_ino));

    // A file gone since it was saved: the portal is not asked.
    auto gone = opened(root / "gone.pdf");
    EXPECT_EQ(gone, "gone.pdf is no longer where it was saved. Look for it in Files, or download it again.");
    EXPECT_EQ(portal.handed.size(), 1u);
}

}  // namespace
}  // namespace vesk
