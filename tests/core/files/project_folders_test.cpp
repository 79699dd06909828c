// Which folders may be a project, and the sentence that says what to choose instead.
#include "core/files/project_folders.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::TempFolder;

// The home folder is built inside the temp folder and passed to refusal() by hand, so the answers
// do not depend on the account that runs the test. An empty optional means the folder may be a
// project. Otherwise the whole sentence is compared, so a change of wording in the product has to
// be made here too.
TEST(ProjectFolders, RefusesTheRootTheHomeFolderAndFoldersHoldingSecretsWithWhatToChoose) {
    TempFolder temp;
    fs::path home = temp / "home" / "me";
    fs::create_directories(home / ".ssh");
    fs::create_directories(home / "code" / "app");
    fs::create_directories(temp / "srv" / "site");
    // The link names give no hint of their targets, so the cases that use them pass only when
    // links are resolved before the folder is judged. The sentence for keys-link accordingly names
    // ~/.ssh and not the link.
    fs::create_symlink(home, temp / "home-link");
    fs::create_symlink(home / ".ssh", temp / "keys-link");
    fs::create_symlink(home / "code" / "app", temp / "app-link");

    // Starts with a space because it is joined straight after a full stop. It does not fit folders
    // that lie within a secret folder, as going deeper would not help there, so those cases spell
    // out a sentence of their own.
    const std::string choose = " Choose a folder inside it that holds one project instead.";
    struct Case {
        fs::path folder;
        std::optional<std::string> refusal;
    };
    // Home comes in four spellings (plain, trailing slash, code/.., link) that must give one and
    // the same sentence. Its parents are refused for the ~/.ssh further down. Neither ~/.config
    // nor ~/.config/chromium is created here, yet ~/.config is refused, so the answer rests on the
    // path and not on what exists; not-yet is also missing and is allowed.
    Case cases[] = {
        {"/",
         "Vesk does not take the whole computer (/) as a project folder. Choose the folder of one project "
         "instead."},
        {home,
         "Vesk does not take your home folder as a project folder, because it holds your keys and passwords." + choose},
        {home.string() + "/",
         "Vesk does not take your home folder as a project folder, because it holds your keys "
         "and passwords." +
             choose},
        {home / "code" / "..",
         "Vesk does not take your home folder as a project folder, because it holds your keys "
         "and passwords." +
             choose},
        {temp / "home-link",
         "Vesk does not take your home folder as a project folder, because it holds your keys "
         "and passwords." +
             choose},
        {temp / "home", "Vesk does not take " + (temp / "home").string() +
                            " as a project folder, because it holds "
                            "~/.ssh, which keeps keys or passwords." +
                            choose},
        {temp.path(), "Vesk does not take " + temp.path().string() +
                          " as a project folder, because it holds ~/.ssh, "
                          "which keeps keys or passwords." +
                          choose},
        {home / ".ssh",
         "Vesk does not take ~/.ssh as a project folder, because it lies in ~/.ssh, which keeps keys or "
         "passwords. Choose a folder outside ~/.ssh instead."},
        {temp / "keys-link",
         "Vesk does not take ~/.ssh as a project folder, because it lies in ~/.ssh, which keeps "
         "keys or passwords. Choose a folder outside ~/.ssh instead."},
        {home / ".config",
         "Vesk does not take ~/.config as a project folder, because it holds ~/.config/chromium, "
         "which keeps keys or passwords." +
             choose},
        {home / "code", std::nullopt},
        {home / "code" / "app", std::nullopt},
        {temp / "app-link", std::nullopt},
        {temp / "srv" / "site", std::nullopt},
        {home / "not-yet", std::nullopt},
    };
    // Comparing optionals checks both whether there is a refusal and its text.
    for (const auto& [folder, refusal] : cases)
        EXPECT_EQ(project_folders::refusal(folder.string(), home.string()), refusal) << folder;
}

}  // namespace
}  // namespace vesk
