#include "core/projectindex/project_folder_reader.h"

#include <gtest/gtest.h>

#include "shell.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::TempFolder;
using testing::writeFile;
namespace fs = std::filesystem;

using Tags = std::vector<std::string>;

TEST(ProjectFolderReader, ReadsAnNpmProjectWithItsDependenciesInRuleOrder) {
    TempFolder root;
    fs::path app = root / "shop";
    fs::create_directories(app);
    testing::shell("npm init -y >/dev/null && jq '.dependencies={\"tailwindcss\":\"4\",\"react\":\"19\",\"next\":\"15\"}"
                   " | .devDependencies={\"typescript\":\"5\",\"vite\":\"6\"}' package.json > p && mv p package.json",
                   app);
    writeFile(app / "tsconfig.json", "{}");
    writeFile(app / "Cargo.toml", "description = \"never asked\"\n");
    auto metadata = ProjectFolderReader::read(app.string());
    EXPECT_EQ(metadata.stacks, (Tags{"node", "nextjs", "react", "typescript", "tailwind", "rust"}))
        << "no vite beside next; typescript once, at the package rules' place";
    EXPECT_EQ(metadata.packageName, "shop");
    EXPECT_EQ(metadata.description, "") << "npm's empty description is kept, so Cargo.toml is not asked";
    EXPECT_FALSE(metadata.git);
}

TEST(ProjectFolderReader, SearchesSortedSubfoldersOnlyWhenTheTopSaysNothing) {
    TempFolder root;
    fs::path project = root / "mono";
    writeFile(project / "web" / "package.json", R"({"name":"web-ui","description":"ignored"})");
    writeFile(project / "api" / "go.mod", "module example.com/api\n");
    writeFile(project / "node_modules" / "Gemfile", "");
    writeFile(project / "build" / "pom.xml", "");
    writeFile(project / ".git" / "Dockerfile", "");
    for (int i = 0; i < 12; ++i) fs::create_directories(project / ("z" + std::to_string(i)));
    writeFile(project / "zz-late" / "composer.json", "{}");
    auto metadata = ProjectFolderReader::read(project.string());
    EXPECT_EQ(metadata.stacks, (Tags{"go", "node"}));
    EXPECT_FALSE(metadata.packageName) << "sub-folder names and descriptions are thrown away";
    EXPECT_FALSE(metadata.description);

    writeFile(root / "big" / "package.json", "{\"name\":\"big\",\"pad\":\"" + std::string(520000, 'a') + "\"}");
    auto big = ProjectFolderReader::read((root / "big").string());
    EXPECT_EQ(big.stacks, Tags{"node"});
    EXPECT_FALSE(big.packageName);
}

TEST(ProjectFolderReader, TakesTomlDescriptionsTheSimpleWay) {
    struct Case {
        const char* text;
        std::optional<std::string> description;
    };
    const Case cases[] = {
        {"[project]\nname = \"x\"\ndescription = \"A <b>fast</b> tool\"\n", "A fast tool"},
        {"description = \"\"\"\nLong text\n\"\"\"\ndescription = 'Second line wins'\n", "Second line wins"},
        {"[tool.other]\ndescription_short = \"Any table, any key that begins so\"\n",
         "Any table, any key that begins so"},
        {"description = \"no \\\"escapes\\\" here\"\n", "no \\"},
        {"description = plain\ndescription = \"\n", std::nullopt},
        {"\r\n  description\t=\t'tabs'\r\n", "tabs"},
    };
    TempFolder root;
    for (const auto& c : cases) {
        writeFile(root / "pyproject.toml", c.text);
        EXPECT_EQ(ProjectFolderReader::tomlDescription((root / "pyproject.toml").string(), root.path().string()),
                  c.description)
            << c.text;
    }
}

TEST(ProjectFolderReader, FindsTheFirstProseParagraphOfAReadme) {
    struct Case {
        const char* text;
        std::optional<std::string> paragraph;
    };
    const Case cases[] = {
        {"# Shop\n[![CI](https://x/badge.svg)](https://x)\n\nSells **small** things\nto `people`.\n\nMore.",
         "Sells small things to people."},
        {"---\ntitle: x\n---\nAfter front matter.\n", "After front matter."},
        {"```sh\nnpm install\n```\nAfter the fence.\n", "After the fence."},
        {"Intro line\n```\ncode\n```\n", "Intro line"},
        {"<!-- hidden\ncomment -->\n<p align=center>logo</p>\n=====\n| a | b |\nReal text.\n", "Real text."},
        {"1.2.3\n", std::nullopt},
        {"Line one\r\nline two\r\n# Next\n", "Line one line two"},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ProjectFolderReader::firstParagraph(c.text, 160), c.paragraph) << c.text;
}

TEST(ProjectFolderReader, PicksTheReadmeByRankAndNeverFollowsALinkOutOfTheFolder) {
    TempFolder root;
    fs::path project = root / "p";
    writeFile(project / "readme.txt", "From the text file.\n");
    writeFile(project / "README.md", "From README.md.\n");
    EXPECT_EQ(ProjectFolderReader::read(project.string()).readme, "From README.md.");

    writeFile(root / "home" / ".ssh" / "id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY----- secret\n");
    writeFile(root / "home" / "outside" / "package.json", R"({"name":"leaked","dependencies":{"react":"1"}})");
    fs::path clone = root / "home" / "src" / "clone";
    fs::create_directories(clone);
    fs::create_symlink("../../.ssh/id_ed25519", clone / "README.md");
    fs::create_symlink("../../outside", clone / "web");
    writeFile(clone / "notes" / "Readme.md", "inner\n");
    fs::create_symlink("notes/Readme.md", clone / "readme.markdown");
    auto metadata = ProjectFolderReader::read(clone.string());
    EXPECT_FALSE(metadata.readme) << "the first candidate leads out of the folder";
    EXPECT_TRUE(metadata.stacks.empty()) << "a linked sub-folder outside the project is not read";
    fs::remove(clone / "README.md");
    EXPECT_EQ(ProjectFolderReader::read(clone.string()).readme, "inner") << "a link inside the folder is read";
}

TEST(ProjectFolderReader, RecognisesMarkersAndBrowserExtensions) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        Tags tags;
        std::optional<std::string> description;
    };
    const Case cases[] = {
        {{{"manifest.json", R"({"manifest_version":3,"description":"__MSG_desc__"})"}}, {"browser-extension"}, {}},
        {{{"manifest.json", R"({"manifest_version":3,"description":"Blocks <i>ads</i>"})"}},
         {"browser-extension"},
         "Blocks ads"},
        {{{"manifest.json", R"({"name":"not an extension"})"}}, {}, {}},
        {{{"App.xcodeproj", ""}, {"Package.swift", ""}, {"Dockerfile", ""}}, {"swift", "xcode", "docker"}, {}},
        {{{"go.mod", ""}, {"Gemfile", ""}, {"composer.json", ""}, {"pubspec.yaml", ""}, {"settings.gradle.kts", ""},
          {"pom.xml", ""}, {"deno.jsonc", ""}, {"requirements.txt", ""}},
         {"deno", "python", "go", "ruby", "php", "flutter", "gradle", "java"},
         {}},
    };
    for (const auto& c : cases) {
        TempFolder root;
        for (const auto& [name, content] : c.files) writeFile(root / name, content);
        auto metadata = ProjectFolderReader::read(root.path().string());
        EXPECT_EQ(metadata.stacks, c.tags) << c.files.front().first;
        EXPECT_EQ(metadata.description, c.description) << c.files.front().first;
    }
}

}  // namespace
}  // namespace vesk
