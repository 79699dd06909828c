/*
 * Runs real downloads from local servers through a launched app and checks what reaches the disk,
 * the item list, the toasts and the stored JSON. The first test follows a finished, a cancelled
 * and an interrupted download, and answers the quit question through a hook that it can switch
 * from no to yes. The second lets a page start six downloads by itself and checks that the answer
 * given in the card is kept for each origin. Both point the downloads at a folder of the test
 * before starting any, and both read the stored files only after a shutdown or flush.
 */
#include <gtest/gtest.h>

#include "shell_fixture.h"
#include "support/local_server.h"
#include "support/stream_server.h"
#include "ui/card/card_bars.h"
#include "web/tab/web_tab.h"

namespace vesk::testing {
namespace {

class ShellDownloads : public ShellFixture {
protected:
    // A member of the fixture, so it outlives the delegate each test creates and can still be
    // sending while the app shuts down.
    StreamServer server;

    // Describes a body of the given length sent as an attachment, which makes the engine save it
    // under that name. A pause of zero sends it without delay, and a larger one makes a transfer
    // last long enough to interrupt.
    StreamResponse file(const std::string& name, std::uint64_t length, int pause = 0) {
        return StreamResponse{.headers = {{"Content-Type", "application/octet-stream"},
                                          {"Content-Disposition", "attachment; filename=\"" + name + "\""}},
                              .length = length,
                              .pauseMsEvery64K = pause};
    }

    // Launches one window and starts a download from its page through the page's own command.
    DownloadItemPointer download(VeskAppDelegate& delegate, const std::string& path, bool asks = false) {
        auto tab = delegate.windows().entries().front()->model->active();
        // The page's web view may be created only after launch, and the download command needs it.
        EXPECT_TRUE(runUntil([&] { return web::WebTab::of(*tab) != nullptr; }, 20000));
        auto& items = delegate.session()->downloads()->items;
        // Counted first, so that the wait below sees this download and not an earlier one. New
        // items go to the front of the list, which is why the front is returned.
        std::size_t before = items.get().size();
        web::WebTab::of(*tab)->startDownload(server.url(path), asks);
        EXPECT_TRUE(runUntil([&] { return items.get().size() > before; }, 10000));
        return items.get().empty() ? nullptr : items.get().front();
    }
};

TEST_F(ShellDownloads, AFinishedDownloadShowsAToastAndQuittingAsksAndStopsTheRest) {
    std::vector<std::string> questions;
    bool quit = false;
    // The hook answers at once and reads quit by reference, so changing that variable later
    // changes the answer without replacing the hook.
    askToQuit = [&](const std::string& message, const std::string& detail, std::function<void(bool)> answer) {
        questions.push_back(message + " " + detail);
        answer(quit);
    };
    writeSession({{"Alpha"}});
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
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
    // Sizes are decimal: 2048 bytes / 1000 = 2.048, shown as 2.0 kB. The space before the unit is
    // a no-break space, so a plain one would not match.
    EXPECT_EQ(toasts.front().text, "small.txt \u2014 2.0\u00a0kB");
    EXPECT_EQ(toasts.front().actionTitle, "Show in Files");

    // Save Image As asks where to save, whatever the settings say.
    std::vector<fs::path> proposed;
    downloads->chooseDestination = [&](const fs::path& path, DownloadItem*, auto done) {
        proposed.push_back(path);
        // Answering with no path is how the chooser reports that the user cancelled.
        done(std::nullopt);
    };
    auto asked = download(*delegate, "/small", true);
    ASSERT_TRUE(runUntil([&] { return !asked->isActive(); }, 10000));
    // The first download already occupies small.txt, so the proposal moves on to the next free
    // name.
    EXPECT_EQ(proposed, std::vector<fs::path>{folder / "Downloads" / "small 2.txt"});
    EXPECT_TRUE(std::holds_alternative<DownloadItem::Cancelled>(asked->state.get()));

    bool terminated = false;
    auto terminate = [&] { terminated = true; };
    delegate->requestQuit(terminate);
    EXPECT_TRUE(terminated) << "nothing runs: no question";

    // 256 << 20 is 268435456 bytes, or 4096 pieces of 64K. At 20 ms each that takes about 82
    // seconds, far longer than the test needs it to stay active.
    server.route("/slow", file("slow.iso", 256 << 20, 20));
    auto slow = download(*delegate, "/slow");
    ASSERT_TRUE(runUntil([&] { return slow->receivedBytes.get() > 0; }, 10000));
    terminated = false;
    delegate->requestQuit(terminate);
    // Comparing the whole list also proves that the earlier quit, with nothing running, asked no
    // question.
    EXPECT_EQ(questions, std::vector<std::string>{"1 download in progress. Quit anyway? Quitting stops it."});
    EXPECT_FALSE(terminated);
    EXPECT_TRUE(slow->isActive()) << "Keep Downloading";

    quit = true;
    delegate->requestQuit(terminate);
    // The yes is waited for because termination may come only after the running download has been
    // stopped.
    ASSERT_TRUE(runUntil([&] { return terminated; }, 4000));
    EXPECT_EQ(slow->failureMessage(), "Stopped when you quit Vesk.");
    delegate->shutdown();
    EXPECT_FALSE(fs::exists(folder / "Downloads" / "slow.iso.download"));
    auto stored = json::parse(readFile(folder / "downloads.json"));
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["downloads"][0]["message"], "Stopped when you quit Vesk.");
    // The stored list has the newest first: slow.iso at 0, the cancelled image at 1 and the
    // finished small.txt at 2.
    EXPECT_EQ((*stored)["downloads"][2]["state"], "finished");
}

// A page that sends its own top frame to six files in a row, then says so in its title.
std::string downloadingPage() {
    // Each call counts up before it acts: calls one to six navigate, and the seventh, about 3.5
    // seconds in, sets the title. An attachment does not replace the page, so the script keeps
    // running between files.
    return "<title>Files</title><script>let i = 0; const next = () => {"
           " if (++i > 6) { document.title = 'Done'; return; }"
           " location.href = '/file-' + i + '.bin'; setTimeout(next, 500); }; setTimeout(next, 500);</script>";
}

// Looks at the last extension only, so an unfinished file-1.bin.download is not counted. The
// folder must exist, or the iterator throws.
std::size_t filesIn(const fs::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) count += entry.path().extension() == ".bin";
    return count;
}

TEST_F(ShellDownloads, APageDownloadingOnItsOwnAsksInItsCardAndTheSiteKeepsTheAnswer) {
    LocalServer site;
    site.route("/", ServerResponse{200, "text/html; charset=utf-8", downloadingPage(), {}});
    for (int i = 1; i <= 6; ++i) {
        std::string name = "file-" + std::to_string(i) + ".bin";
        site.route("/" + name, ServerResponse{200,
                                              "application/octet-stream",
                                              "bytes",
                                              {{"Content-Disposition", "attachment; filename=\"" + name + "\""}}});
    }
    writeSession({{"Alpha"}});
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    auto downloads = delegate->session()->downloads();
    fs::create_directories(folder / "Downloads");
    downloads->setDirectory(folder / "Downloads");
    auto entry = delegate->windows().entries().front();
    auto tab = entry->model->active();
    auto& prompts = entry->model->permissionPrompts();
    const auto& items = downloads->items;
    // Needs exactly this many items with none still active, so one file too many fails it just as
    // one too few does.
    auto finished = [&](std::size_t count) {
        return items.get().size() == count &&
               std::none_of(items.get().begin(), items.get().end(), [](const auto& item) { return item->isActive(); });
    };
    const std::string question = "This site is trying to download several files";
    // Searches the window afresh on each call and gives null while no mapped bar carries the
    // question, which suits both waiting for it and checking that it has gone.
    auto shownBar = [&]() -> PermissionPromptBar* {
        for (auto* bar : testing::all<PermissionPromptBar>(*entry->window))
            if (bar->get_mapped() && testing::showsLabel(*bar, question)) return bar;
        return nullptr;
    };
    // Returns after the first matching button. The failure is recorded only when the loop has
    // found none.
    auto press = [&](PermissionPromptBar& bar, const std::string& title) {
        for (auto* button : testing::all<Gtk::Button>(bar))
            if (testing::showsLabel(*button, title)) return g_signal_emit_by_name(button->gobj(), "clicked");
        ADD_FAILURE() << "no button " << title;
    };

    // The first file goes ahead; the second waits in the card and writes nothing meanwhile.
    tab->load(site.url("/"), VisitTransition::typed);
    PermissionPromptBar* bar = nullptr;
    ASSERT_TRUE(runUntil([&] { return (bar = shownBar()) != nullptr; }, 20000));
    ASSERT_TRUE(runUntil([&] { return finished(1); }, 10000));
    EXPECT_EQ(filesIn(folder / "Downloads"), 1u);
    EXPECT_TRUE(testing::showsLabel(*bar, "Allow"));
    EXPECT_FALSE(testing::showsLabel(*bar, "Remember for localhost:" + std::to_string(site.port())))
        << "the answer is always kept";
    press(*bar, "Block");
    // The title changes after the sixth attempt, so the checks below cover the files the page
    // tried after Block too.
    ASSERT_TRUE(runUntil([&] { return tab->title.get() == "Done"; }, 20000));
    EXPECT_TRUE(prompts.requests.get().empty());
    EXPECT_FALSE(shownBar());
    EXPECT_EQ(items.get().size(), 1u);
    EXPECT_EQ(filesIn(folder / "Downloads"), 1u) << "blocked files are not written";
    const SiteOrigin local("http", "localhost", site.port());
    auto permissions = delegate->session()->permissions();
    EXPECT_EQ(permissions->decision(PermissionKind::automaticDownloads, local), PermissionDecision::deny);

    // The site's answer holds on its next visit: its first file only, and no question.
    tab->load(site.url("/?again"), VisitTransition::typed);
    ASSERT_TRUE(runUntil([&] { return finished(2); }, 20000));
    ASSERT_TRUE(runUntil([&] { return tab->title.get() == "Done"; }, 20000));
    EXPECT_TRUE(prompts.requests.get().empty());
    EXPECT_EQ(items.get().size(), 2u);
    EXPECT_EQ(filesIn(folder / "Downloads"), 2u);

    // Another site asks afresh; Allow lets every waiting file and the later ones through.
    tab->load(site.url("/", "127.0.0.1"), VisitTransition::typed);
    ASSERT_TRUE(runUntil([&] { return (bar = shownBar()) != nullptr; }, 20000));
    press(*bar, "Allow");
    // A navigation the next one overtakes before its answer never becomes a download, so the count
    // is of the files the engine started: all of them written.
    ASSERT_TRUE(runUntil([&] { return tab->title.get() == "Done"; }, 20000));
    // With the list's own size as the count, only the second half of the condition matters:
    // nothing is still active.
    ASSERT_TRUE(runUntil([&] { return finished(items.get().size()); }, 20000));
    // Two items were there before, so at least three of the six new files must have arrived.
    EXPECT_GE(items.get().size(), 5u);
    EXPECT_EQ(filesIn(folder / "Downloads"), items.get().size());
    const SiteOrigin numeric("http", "127.0.0.1", site.port());
    EXPECT_EQ(permissions->decision(PermissionKind::automaticDownloads, numeric), PermissionDecision::allow);
    // Writes pending decisions out, so the file read next holds both sites.
    permissions->flush();
    auto stored = json::parse(readFile(folder / "permissions.json"));
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["sites"].size(), 2u);
    EXPECT_EQ((*stored)["sites"][0]["automaticDownloads"], "allow") << stored->dump();
    EXPECT_EQ((*stored)["sites"][1]["automaticDownloads"], "deny");

    // A download the user asks for goes ahead, on a blocked site too.
    tab->load(site.url("/file-1.bin?typed"), VisitTransition::typed);
    const auto before = items.get().size();
    // The address is on localhost, where the answer is deny, yet typing it still adds exactly one
    // item.
    ASSERT_TRUE(runUntil([&] { return finished(before + 1); }, 10000));
    delegate->shutdown();
}

}  // namespace
}  // namespace vesk::testing
