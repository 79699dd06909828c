// Every store that writes under the support folder, meeting a link planted where its file goes:
// the link's target stays as it was, the link stays, and the user is told in a sentence.

#include <gtest/gtest.h>

#include <unistd.h>

#include "core/base/identifiers.h"
#include "core/base/main_loop.h"
#include "core/bookmarks/bookmark_file.h"
#include "core/browser/browser_session.h"
#include "core/composer/held_tasks.h"
#include "core/devservers/dev_server.h"
#include "core/embeddings/embedding_index.h"
#include "core/files/preferences.h"
#include "core/files/private_files.h"
#include "core/history/history_archive.h"
#include "core/history/history_store.h"
#include "core/intelligence/sensitive_page_detector.h"
#include "core/library/vesk_library.h"
#include "core/release/run_marker.h"
#include "core/threads/thread_store.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::TempFolder;

const Date kVisited = now();

struct Store {
    const char* name;
    fs::path file;  // under the support folder
    // The store's own write; a store that throws its failures lets it out.
    std::function<void(const fs::path& support)> write;
};

const std::vector<Store>& stores() {
    static const std::vector<Store> all = {
        {"history day file", fs::path("Library/history") / history_archive::fileName(kVisited),
         [](const fs::path& support) {
             HistoryStore store{VeskLibrary(support / "Library")};
             store.append(
                 {.url = "https://example.com/", .title = "Example", .text = "Private words", .visitedAt = kVisited});
         }},
        {"library guide", "Library/AGENTS.md",
         [](const fs::path& support) { VeskLibrary(support / "Library").prepare(); }},
        {"preferences", "preferences.json",
         [](const fs::path& support) {
             Preferences preferences{support / "preferences.json"};
             preferences.set("VeskPlanted", 1);
             preferences.flush();
             if (!preferences.problem().empty()) throw std::runtime_error(preferences.problem());
         }},
        {"session", "session.json",
         [](const fs::path& support) {
             auto session = BrowserSession::make({.file = {support / "session.json"}, .saves = true});
             session->save();
         }},
        {"bookmarks", "bookmarks.json",
         [](const fs::path& support) { BookmarkFile{support / "bookmarks.json"}.write(BookmarkCollection{}); }},
        {"held tasks", "Held/held.json",
         [](const fs::path& support) {
             HeldTask task;
             task.id = newUUID();
             task.text = "Later";
             HeldTaskStore(support / "Held").save({task});
         }},
        {"agent thread", "Threads/0b5b4c55-5d6c-4f0e-9a55-2f1f7a1d0c11.json",
         [](const fs::path& support) {
             AgentThreadStore store(support / "Threads");
             AgentThread thread;
             thread.id = "0b5b4c55-5d6c-4f0e-9a55-2f1f7a1d0c11";
             thread.title = "Fix the cart";
             thread.createdAt = thread.updatedAt = now();
             store.save(thread);
             store.flush();
         }},
        {"run marker", "running.json",
         [](const fs::path& support) {
             RunMarker marker(support);
             ASSERT_EQ(marker.url(), support / "running.json") << "the table names the marker's file";
             marker.begin(::getpid(), now(), "1.0", [](pid_t) { return false; });
         }},
        {"embeddings", "Library/index/embeddings/2026-12.jsonl",
         [](const fs::path& support) {
             EmbeddingIndex::append("{\"id\":\"a\"}\n", support / "Library/index/embeddings/2026-12.jsonl", true);
         }},
        {"sensitive sites", "sensitive-sites.json",
         [](const fs::path& support) {
             auto& detector = SensitivePageDetector::shared();
             detector.remember(support / "sensitive-sites.json");
             detector.flag(*SiteOrigin::fromURL("https://bank.example/"), SensitivePageDetector::Signal::password);
         }},
        {"dev servers", "devservers.json",
         [](const fs::path& support) { DevServerLog{}.save(support / "devservers.json"); }},
    };
    return all;
}

class PlantedLinks : public ::testing::Test {
protected:
    PlantedLinks() {
        private_files::reportRefusedLinks([this](const std::string& sentence) { told.push_back(sentence); });
    }
    ~PlantedLinks() override { private_files::reportRefusedLinks(nullptr); }

    std::vector<std::string> told;
};

TEST_F(PlantedLinks, NoStoreWritesThroughALinkAndEachTellsTheUser) {
    for (const auto& store : stores()) {
        SCOPED_TRACE(store.name);
        TempFolder support, elsewhere;
        const fs::path target = elsewhere / "authorized_keys";
        const std::string kept = "ssh-ed25519 AAAA the user's own key\n";
        testing::writeFile(target, kept, fs::perms(0644));
        const fs::path planted = support.path() / store.file;
        fs::create_directories(planted.parent_path());
        fs::create_symlink(target, planted);

        std::string thrown;
        try {
            store.write(support.path());
        } catch (const std::exception& error) {
            thrown = error.what();
        }

        const std::string sentence =
            "Vesk didn’t write " + planted.string() +
            " because it is a link to another file. Delete the link, and Vesk will make the file again.";
        EXPECT_EQ(testing::readFile(target), kept);
        EXPECT_EQ(testing::mode(target), 0644u);
        EXPECT_TRUE(fs::is_symlink(planted)) << "the link is left for the user to see";
        EXPECT_TRUE(thrown.empty() || thrown == sentence) << thrown;
        EXPECT_TRUE(testing::runUntil([&] { return std::find(told.begin(), told.end(), sentence) != told.end(); }))
            << "the user is told";
    }
}

TEST_F(PlantedLinks, TheUserIsToldOncePerFileAndAPlainFileIsWritten) {
    TempFolder support, elsewhere;
    testing::writeFile(elsewhere / "target", "mine\n");
    const fs::path file = support / "Library/history" / history_archive::fileName(kVisited);
    fs::create_directories(file.parent_path());
    fs::create_symlink(elsewhere / "target", file);
    HistoryStore store{VeskLibrary(support / "Library")};
    HistoryStore::Visit visit{
        .url = "https://example.com/", .title = "Example", .text = "words", .visitedAt = kVisited};
    EXPECT_THROW(store.append(visit), FileError);
    EXPECT_THROW(store.append(visit), FileError);
    bool posted = false;
    main_loop::post([&] { posted = true; });  // after anything the refusals posted
    ASSERT_TRUE(testing::runUntil([&] { return posted; }));
    EXPECT_EQ(told.size(), 1u);

    // Once the user removes the link, the store makes its own file again.
    fs::remove(file);
    store.append(visit);
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_NE(testing::readFile(file).find("https://example.com/"), std::string::npos);
    EXPECT_EQ(testing::mode(file), 0600u);
    EXPECT_EQ(testing::readFile(elsewhere / "target"), "mine\n");
}

}  // namespace
}  // namespace vesk
