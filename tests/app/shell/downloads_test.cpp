#include <gtest/gtest.h>

#include "shell_fixture.h"
#include "support/stream_server.h"
#include "web/tab/web_tab.h"

namespace vesk::testing {
namespace {

class ShellDownloads : public ShellFixture {
protected:
    StreamServer server;

    StreamResponse file(const std::string& name, std::uint64_t length, int pause = 0) {
        return StreamResponse{.headers = {{"Content-Type", "application/octet-stream"},
                                          {"Content-Disposition", "attachment; filename=\"" + name + "\""}},
                              .length = length,
                              .pauseMsEvery64K = pause};
    }

    // Launches one window and starts a download from its page through the page's own command.
    DownloadItemPointer download(VeskAppDelegate& delegate, const std::string& path, bool asks = false) {
        auto tab = delegate.windows().entries().front()->model->active();
        EXPECT_TRUE(runUntil([&] { return web::WebTab::of(*tab) != nullptr; }, 20000));
        auto& items = delegate.session()->downloads()->items;
        std::size_t before = items.get().size();
        web::WebTab::of(*tab)->startDownload(server.url(path), asks);
        EXPECT_TRUE(runUntil([&] { return items.get().size() > before; }, 10000));
        return items.get().empty() ? nullptr : items.get().front();
    }
};

TEST_F(ShellDownloads, AFinishedDownloadShowsAToastAndQuittingAsksAndStopsTheRest) {
    std::vector<std::string> questions;
    bool quit = false;
    askToQuit = [&](const std::string& message, const std::string& detail, std::function<void(bool)> answer) {
        questions.push_back(message + " " + detail);
        answer(quit);
    };
    writeSession({{"Alpha"}});
    auto delegate = makeDelegate();
    delegate->willFinishLaunching();
    delegate->didFinishLaunching();
    auto downloads = delegate->session()->downloads();
    fs::create_directories(folder / "Downloads");
    downloads->setDirectory(folder / "Downloads");
    const auto& entry = delegate->windows().entries().front();

    server.route("/small", file("small.txt", 2048));
    auto small = download(*delegate, "/small");
    ASSERT_TRUE(small);
    ASSERT_TRUE(runUntil([&] { return !small->isActive(); }, 10000));
    EXPECT_EQ(small->destination.get(), folder / "Downloads" / "small.txt");
    EXPECT_EQ(small->tabID, entry->model->active()->id());
    const auto& toasts = entry->toasts->toasts().get();
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.front().text, "small.txt \u2014 2.0\u00a0kB");
    EXPECT_EQ(toasts.front().actionTitle, "Show in Files");

    // Save Image As asks where to save, whatever the settings say.
    std::vector<fs::path> proposed;
    downloads->chooseDestination = [&](const fs::path& path, DownloadItem*, auto done) {
        proposed.push_back(path);
        done(std::nullopt);
    };
    auto asked = download(*delegate, "/small", true);
    ASSERT_TRUE(runUntil([&] { return !asked->isActive(); }, 10000));
    EXPECT_EQ(proposed, std::vector<fs::path>{folder / "Downloads" / "small 2.txt"});
    EXPECT_TRUE(std::holds_alternative<DownloadItem::Cancelled>(asked->state.get()));

    bool terminated = false;
    auto terminate = [&] { terminated = true; };
    delegate->shouldTerminate(terminate);
    EXPECT_TRUE(terminated) << "nothing runs: no question";

    server.route("/slow", file("slow.iso", 256 << 20, 20));
    auto slow = download(*delegate, "/slow");
    ASSERT_TRUE(runUntil([&] { return slow->receivedBytes.get() > 0; }, 10000));
    terminated = false;
    delegate->shouldTerminate(terminate);
    EXPECT_EQ(questions, std::vector<std::string>{"1 download in progress. Quit anyway? Quitting stops them."});
    EXPECT_FALSE(terminated);
    EXPECT_TRUE(slow->isActive()) << "Keep Downloading";

    quit = true;
    delegate->shouldTerminate(terminate);
    ASSERT_TRUE(runUntil([&] { return terminated; }, 4000));
    EXPECT_EQ(slow->failureMessage(), "Stopped when you quit Vesk.");
    delegate->willTerminate();
    EXPECT_FALSE(fs::exists(folder / "Downloads" / "slow.iso.download"));
    auto stored = json::parse(readFile(folder / "downloads.json"));
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["downloads"][0]["message"], "Stopped when you quit Vesk.");
    EXPECT_EQ((*stored)["downloads"][2]["state"], "finished");
}

}  // namespace
}  // namespace vesk::testing
