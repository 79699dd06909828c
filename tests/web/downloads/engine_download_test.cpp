/*
 * Drives real engine downloads from a local server into a downloads model over a temporary folder,
 * then checks the files, names, messages and records left behind. A test sets up a route and asks
 * the web view to download it; the session's signal hands the engine's download to the model, and
 * the resulting item is what the test watches. Items change state as the main loop runs, so each
 * step polls before it asserts. The cases cover hostile server names, name clashes, a body cut
 * short, quitting and cancelling.
 */
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include "support/stream_server.h"
#include "support/testing.h"
#include "web/downloads/engine_download.h"

namespace vesk {
namespace {

using testing::readFile;
using testing::StreamResponse;
using testing::TempFolder;
using testing::writeFile;

// The default of 4096 bytes is the size the naming test expects on disk.
StreamResponse attachment(const std::string& disposition, std::uint64_t length = 4096) {
    return StreamResponse{.headers = {{"Content-Type", "application/octet-stream"}, {"Content-Disposition", disposition}},
                          .length = length};
}

// A web view whose downloads go to a list over a temporary folder.
class EngineDownloads : public ::testing::Test {
protected:
    // Declared first because the preferences, the target and the model's record file all lie
    // inside it. It is also destroyed after them.
    TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    fs::path target = folder / "Downloads";
    std::shared_ptr<DownloadsModel> model = DownloadsModel::make(target, preferences, folder / "downloads.json");
    testing::StreamServer server;
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    // The view is built with the fixture's session, so its downloads raise the signal that the
    // fixture listens to.
    WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr)));
    std::vector<std::string> failures;

    void SetUp() override {
        g_signal_connect(session, "download-started", G_CALLBACK(+[](WebKitNetworkSession*, WebKitDownload* download, EngineDownloads* self) {
                             // The page is read when the download starts, so a test can change it
                             // beforehand. The item is kept in the fixture, where the waiting
                             // helper finds it.
                             self->adopted = web::adoptDownload(*self->model, download, "TAB", self->page, std::nullopt);
                         }),
                         this);
        model->onFailure = [this](DownloadItem&, const std::string& message) { failures.push_back(message); };
    }
    void TearDown() override {
        // The handler points to this fixture, so it is cut off before the view and session are
        // released.
        g_signal_handlers_disconnect_by_data(session, this);
        g_object_unref(view);
        g_object_unref(session);
    }

    DownloadItemPointer download(const std::string& path) {
        // Cleared first, so that the wait below ends on this download and not on the item of the
        // one before.
        adopted.reset();
        // The call returns a reference the test does not need, so it is dropped at once. The
        // signal delivers the download to the model.
        g_object_unref(webkit_web_view_download_uri(view, server.url(path).c_str()));
        // The first download of a run waits for the engine's processes to start.
        EXPECT_TRUE(testing::runUntil([&] { return adopted != nullptr; }, 30000));
        return adopted;
    }
    // A download that runs for seconds, once its first bytes have arrived.
    DownloadItemPointer startSlowDownload() {
        // 64 MiB is 1024 chunks of 64 KiB; at 20 ms each the body takes about 20 seconds, which
        // leaves time to stop it midway.
        StreamResponse slow = attachment("attachment; filename=\"slow.iso\"", 64 << 20);
        slow.pauseMsEvery64K = 20;
        server.route("/slow", slow);
        auto item = download("/slow");
        bool started = testing::runUntil([&] { return item && item->receivedBytes.get() > 0; }, 10000);
        // Null means that no bytes came in time, so callers check the item before they use it.
        return started ? item : nullptr;
    }
    // A null item counts as not ended, so a wait on it runs out instead of crashing.
    static bool ended(const DownloadItemPointer& item) { return item && !item->isActive(); }

    std::optional<std::string> page = "http://127.0.0.1/page.html";
    DownloadItemPointer adopted;
};

TEST_F(EngineDownloads, ServerNamesBecomeSafeNamesInTheFolder) {
    struct Case {
        std::string disposition;
        std::string saved;  // the exact name, or "" when only its ending is known
        std::string ending;
    };
    std::string cjk;
    // Each character takes three bytes in UTF-8. With ".pdf" the name comes to 304 bytes, above
    // the 255 that a file name may have on common Linux file systems, so it has to be shortened
    // without losing its ending.
    for (int i = 0; i < 100; ++i) cjk += "\u6587";  // 300 bytes
    const Case cases[] = {
        {"attachment; filename=\"../../x.txt\"", "x.txt", ".txt"},
        {"attachment; filename*=UTF-8''evil%E2%80%AEtxt.exe", "", "txt.exe"},
        {"attachment; filename*=UTF-8''" + [&] {
             std::string escaped;
             // Unsigned, so that bytes from 0x80 up are not sign extended and print as two digits,
             // such as %E6. The buffer fits the percent sign, two digits and the terminator.
             for (unsigned char c : cjk) {
                 char hex[4];
                 std::snprintf(hex, sizeof hex, "%%%02X", c);
                 escaped += hex;
             }
             return escaped;
         }() + ".pdf",
         "", ".pdf"},
    };
    int index = 0;
    for (const auto& c : cases) {
        std::string path = "/file" + std::to_string(index++);
        server.route(path, attachment(c.disposition));
        auto item = download(path);
        ASSERT_TRUE(testing::runUntil([&] { return ended(item); }, 10000)) << c.disposition;
        // Checked before the destination is read, since the pointer below is followed without a
        // test of its own.
        ASSERT_TRUE(std::holds_alternative<DownloadItem::Finished>(item->state.get())) << item->failureMessage().value_or("");
        fs::path saved = *item->destination.get();
        EXPECT_EQ(saved.parent_path(), target);
        if (!c.saved.empty()) {
            EXPECT_EQ(saved.filename(), c.saved);
        }
        // This is the right-to-left override, which would make "txt.exe" display as if it ended in
        // another type.
        EXPECT_EQ(saved.filename().string().find("\u202E"), std::string::npos);
        EXPECT_LE(saved.filename().string().size(), 255u);
        EXPECT_TRUE(saved.filename().string().ends_with(c.ending)) << saved;
        EXPECT_EQ(fs::file_size(saved), 4096u);
        EXPECT_EQ(item->receivedBytes.get(), 4096);
    }
    EXPECT_FALSE(fs::exists(folder / "x.txt"));
    // Once the downloads have ended, no partial file may remain beside the finished ones.
    for (const auto& entry : fs::directory_iterator(target)) {
        EXPECT_FALSE(entry.path().string().ends_with(".download")) << entry.path();
    }
}

TEST_F(EngineDownloads, TwoParallelDownloadsOfOneNameAndTheirOrigins) {
    server.route("/a", attachment("attachment; filename=\"report.pdf\"", 2 << 20));
    server.route("/b", attachment("attachment; filename=\"report.pdf\"", 2 << 20));
    auto first = download("/a");
    auto second = download("/b");
    ASSERT_TRUE(testing::runUntil([&] { return ended(first) && ended(second); }, 20000));
    std::set<std::string> names = {first->filename.get(), second->filename.get()};
    // Either download may claim the plain name first, so the names are compared as a set, and the
    // origin below may be either address.
    EXPECT_EQ(names, (std::set<std::string>{"report.pdf", "report 2.pdf"}));

    char value[512] = {};
    // The attribute has no terminator; the returned size gives its length, and the string is built
    // from exactly that many bytes.
    ssize_t size = getxattr((target / "report.pdf").c_str(), "user.xdg.origin.url", value, sizeof value);
    if (size < 0 && errno == ENOTSUP) GTEST_SKIP() << "no user attributes here";
    ASSERT_GT(size, 0);
    std::string origin(value, static_cast<std::size_t>(size));
    EXPECT_TRUE(origin == server.url("/a") || origin == server.url("/b")) << origin;
    // A missing attribute gives -1, raised to 0 here, so the comparison fails on an empty string
    // instead of converting a negative size to a huge one.
    size = getxattr((target / "report.pdf").c_str(), "user.xdg.referrer.url", value, sizeof value);
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(std::max<ssize_t>(size, 0))), *page);
}

TEST_F(EngineDownloads, AServerClosingMidBodyFailsAndLeavesTheUsersFile) {
    fs::create_directories(target);
    writeFile(target / "data.bin", "the user's own file");
    // Stands in for the save dialog and picks a file that already exists, so the download is aimed
    // at the user's own data.
    model->chooseDestination = [&](const fs::path&, DownloadItem*, auto done) { done(target / "data.bin"); };
    model->setAskWhereToSave(true);
    StreamResponse cut = attachment("attachment; filename=\"data.bin\"", 1 << 20);
    // The response announces 1 MiB but stops after 100 KiB, so the connection closes in the middle
    // of the body.
    cut.sendBytes = 100 * 1024;
    server.route("/cut", cut);
    auto item = download("/cut");
    ASSERT_TRUE(testing::runUntil([&] { return ended(item); }, 10000));
    auto message = item->failureMessage();
    ASSERT_TRUE(message) << item->record().state << " " << item->receivedBytes.get();
    EXPECT_FALSE(message->empty());
    // The failure is reported exactly once, with the same text that the item carries.
    EXPECT_EQ(failures, std::vector<std::string>{*message});
    EXPECT_EQ(readFile(target / "data.bin"), "the user's own file");
    // Gives late clean-up or a late write time to happen, so that the folder is checked in its
    // final state.
    testing::spin(200);
    for (const auto& entry : fs::directory_iterator(target)) EXPECT_EQ(entry.path().filename(), "data.bin");
}

TEST_F(EngineDownloads, QuittingStopsARunningDownloadAndForgetsItsFile) {
    auto item = startSlowDownload();
    ASSERT_TRUE(item);
    EXPECT_EQ(model->activeCount(), 1);
    bool stopped = false;
    model->stopAllForQuit([&] { stopped = true; });
    // The callback has to come within 3 seconds, much sooner than the roughly 20 the body would
    // need, so the download was stopped and did not simply finish.
    ASSERT_TRUE(testing::runUntil([&] { return stopped; }, 3000));
    EXPECT_EQ(item->failureMessage(), "Stopped when you quit Vesk.");
    // The item carries a message, but quitting is no failure to announce, so the failure callback
    // stays silent.
    EXPECT_TRUE(failures.empty());
    testing::spin(200);
    EXPECT_TRUE(fs::is_empty(target));
    // A second model over the same record file shows that the stopped download was written to disk
    // with its message.
    auto reloaded = DownloadsModel::make(target, preferences, folder / "downloads.json");
    ASSERT_EQ(reloaded->items.get().size(), 1u);
    EXPECT_EQ(reloaded->items.get()[0]->failureMessage(), "Stopped when you quit Vesk.");
}

TEST_F(EngineDownloads, CancellingWaitsForTheEngine) {
    auto item = startSlowDownload();
    ASSERT_TRUE(item);
    bool cancelled = false;
    item->cancel([&] { cancelled = true; });
    // The state changes at once, before the engine has confirmed. The completion callback comes
    // later, and only then is the folder checked.
    EXPECT_TRUE(std::holds_alternative<DownloadItem::Cancelled>(item->state.get()));
    ASSERT_TRUE(testing::runUntil([&] { return cancelled; }, 5000));
    testing::spin(200);
    EXPECT_TRUE(fs::is_empty(target));
    // Cancelling is the user's own choice and must not be reported as a failure.
    EXPECT_TRUE(failures.empty());
}

}  // namespace
}  // namespace vesk
