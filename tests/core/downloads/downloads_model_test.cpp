/*
 * Runs the downloads list against a temporary folder, with a fake engine in place of a real one. A
 * download is adopted, decides its destination, receives a partial file to write to, and then
 * finishes, fails or is cancelled; the tests check the files, the claimed paths and the item's
 * state after each step. A second model made from the same fixture reads the stored list again and
 * so plays the restarted application. The target folder, the preferences and the list file are
 * shared by the models of one test.
 */
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/downloads/downloads_model.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// An engine download that answers a cancellation at once, or when told to.
class FakeTask : public DownloadTask {
public:
    explicit FakeTask(std::string url, bool answersLater = false) : url_(std::move(url)), answersLater_(answersLater) {}
    std::optional<std::string> sourceURL() const override { return url_; }
    // Answering at once lets most tests check the result on the next line. With answersLater the
    // callback is kept in pending, and the test calls it to play the engine's late reply.
    void cancel(std::function<void()> done) override {
        ++cancels;
        if (answersLater_) {
            pending = std::move(done);
        } else {
            done();
        }
    }
    int cancels = 0;
    std::function<void()> pending;

private:
    std::string url_;
    bool answersLater_;
};

// The folder is declared first because the other members build their paths from it; it is also
// destroyed last, after the preferences that use a file in it.
class Downloads : public ::testing::Test {
protected:
    TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    fs::path target = folder / "Downloads";
    fs::path file = folder / "downloads.json";

    // Without a file the list lives in memory only, as for a private window. Calling this twice in
    // a test gives two models over the same target folder and preferences.
    std::shared_ptr<DownloadsModel> make(bool stored = true) {
        return DownloadsModel::make(target, preferences, stored ? std::optional(file) : std::nullopt);
    }

    // Adopts a download and lets it decide its destination without asking.
    static DownloadItemPointer start(DownloadsModel& model, const std::string& suggested,
                                     std::unique_ptr<DownloadTask> task = nullptr) {
        if (!task) task = std::make_unique<FakeTask>("https://example.com/files/" + suggested);
        auto item = model.adopt(std::move(task), "TAB", "https://example.com/page", false);
        std::optional<fs::path> answered;
        // The callback writes to a local variable, so it must run before this function returns.
        // That holds here because the download was adopted with false as last argument, which
        // means no panel is asked.
        item->decideDestination(suggested, 5, [&](std::optional<fs::path> partial) { answered = partial; });
        EXPECT_EQ(answered, item->partialFile.get());
        return item;
    }

    // What the engine does: writes the partial file, then reports the end.
    static void finish(DownloadItem& item, const std::string& content) {
        // The partial file must exist before didFinish, which moves it to the destination.
        writeFile(*item.partialFile.get(), content);
        item.updateProgress(static_cast<std::int64_t>(content.size()), static_cast<std::int64_t>(content.size()));
        item.didFinish();
    }
};

TEST_F(Downloads, ParallelDownloadsOfOneNameGetNumberedNamesAndPartialFiles) {
    auto model = make();
    // Neither file exists yet when the second download picks its name. The claim of the first one
    // is what makes it step aside to "report 2.pdf".
    auto first = start(*model, "report.pdf");
    auto second = start(*model, "report.pdf");
    EXPECT_EQ(first->destination.get(), target / "report.pdf");
    EXPECT_EQ(first->partialFile.get(), target / "report.pdf.download");
    EXPECT_EQ(second->destination.get(), target / "report 2.pdf");
    EXPECT_EQ(second->filename.get(), "report 2.pdf");

    // They finish in reverse order to show that the names were settled at the start and do not
    // depend on who ends first.
    finish(*second, "two");
    finish(*first, "one");
    EXPECT_EQ(readFile(target / "report.pdf"), "one");
    EXPECT_EQ(readFile(target / "report 2.pdf"), "two");
    EXPECT_FALSE(fs::exists(target / "report.pdf.download"));
    EXPECT_TRUE(std::holds_alternative<DownloadItem::Finished>(first->state.get()));
    EXPECT_EQ(first->receivedBytes.get(), 3);
    EXPECT_EQ(first->fractionCompleted(), 1.0);
    EXPECT_TRUE(model->claims().empty());
}

TEST_F(Downloads, UniqueNamesAvoidFilesClaimsAndPartialFiles) {
    struct Case {
        std::string suggested;
        std::vector<std::string> files;
        std::set<std::string> claimed;
        std::string expected;
    };
    // Files on disk and claims both count as taken: with "report.pdf" on disk and "report 2.pdf"
    // claimed, 3 is the first free number. A partial file alone also blocks its name. The number
    // goes before the last extension only, and folders in a suggested name are dropped, so
    // "../../x.txt" stays inside the target.
    const Case cases[] = {
        {"report.pdf", {"report.pdf"}, {"report 2.pdf"}, "report 3.pdf"},
        {"report.pdf", {"report.pdf.download"}, {}, "report 2.pdf"},
        {"README", {"README"}, {}, "README 2"},
        {"archive.tar.gz", {"archive.tar.gz"}, {}, "archive.tar 2.gz"},
        {"../../x.txt", {}, {}, "x.txt"},
        {"", {}, {}, "Download"},
    };
    for (const auto& c : cases) {
        TempFolder place;
        for (const auto& name : c.files) writeFile(place / name, "");
        std::set<std::string> claimed;
        // Claims are compared as full paths, not as bare names.
        for (const auto& name : c.claimed) claimed.insert((place / name).string());
        EXPECT_EQ(DownloadsModel::uniqueDestination(c.suggested, place.path(), claimed), place / c.expected) << c.suggested;
    }
}

TEST_F(Downloads, PartialFileNamesStepAsideAndFitTheFileSystem) {
    auto model = make();
    auto item = model->adopt(std::make_unique<FakeTask>("https://example.com/a.zip"), std::nullopt, std::nullopt, false);
    fs::create_directories(target);
    EXPECT_EQ(model->reservePartialFile(target / "a.zip", *item), target / "a.zip.download");
    writeFile(target / "b.zip.download", "");
    // The number stands before the ".download" suffix, so the file can still be recognized as a
    // partial file by its ending.
    EXPECT_EQ(model->reservePartialFile(target / "b.zip", *item), target / "b.zip 2.download");
    // A chosen name may already use the whole 255 bytes.
    std::string longest(251, 'x');
    // 251 letters and ".bin" make 255 bytes, and the nine of ".download" would give 264. The name
    // has to be shortened, not the suffix.
    fs::path partial = model->reservePartialFile(target / (longest + ".bin"), *item);
    EXPECT_LE(partial.filename().string().size(), 255u);
    EXPECT_TRUE(partial.filename().string().ends_with(".download"));
}

TEST_F(Downloads, FinishedFilesCarryTheirOriginsAndAnAppearingFileIsKept) {
    auto model = make();
    auto item = start(*model, "notes.txt");
    writeFile(target / "notes.txt", "the user's");  // appears while the download runs
    finish(*item, "downloaded");
    EXPECT_EQ(readFile(target / "notes.txt"), "the user's");
    // The name was free when the download started, so it has to be checked again at the end. The
    // item then reports the new destination, not the one it first chose.
    EXPECT_EQ(item->destination.get(), target / "notes 2.txt");
    EXPECT_EQ(readFile(target / "notes 2.txt"), "downloaded");

    char value[256] = {};
    ssize_t size = getxattr((target / "notes 2.txt").c_str(), "user.xdg.origin.url", value, sizeof value);
    if (size < 0 && errno == ENOTSUP) GTEST_SKIP() << "no user attributes here";
    // getxattr returns the length and adds no terminating NUL, so the string is built from that
    // length.
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(size)), "https://example.com/files/notes.txt");
    size = getxattr((target / "notes 2.txt").c_str(), "user.xdg.referrer.url", value, sizeof value);
    // A missing attribute returns -1, which as an unsigned length would be huge; the lower bound
    // of 0 turns it into an empty string and a plain test failure.
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(std::max<ssize_t>(size, 0))), "https://example.com/page");

    // A private window's list keeps no origins on its files.
    auto memoryOnly = make(false);
    auto quiet = start(*memoryOnly, "private.txt");
    finish(*quiet, "private");
    EXPECT_LT(getxattr((target / "private.txt").c_str(), "user.xdg.origin.url", value, sizeof value), 0);
}

TEST_F(Downloads, FailuresAndCancellationsLeaveNoPartialFile) {
    auto model = make();
    std::vector<std::string> failures;
    // Called for failures only: the cancellation below leaves the list at one entry.
    model->onFailure = [&](DownloadItem& item, const std::string& message) { failures.push_back(item.filename.get() + ": " + message); };

    auto failed = start(*model, "a.bin");
    writeFile(*failed->partialFile.get(), "half");
    failed->didFail(false, "Connection terminated unexpectedly");
    EXPECT_EQ(failed->failureMessage(), "Connection terminated unexpectedly");
    EXPECT_FALSE(fs::exists(target / "a.bin.download"));
    EXPECT_EQ(failures, std::vector<std::string>{"a.bin: Connection terminated unexpectedly"});

    auto task = std::make_unique<FakeTask>("https://example.com/b.bin", true);
    // The pointer is taken before the task moves into the model, because the unique_ptr is empty
    // afterwards. The item owns the task from then on.
    FakeTask* engine = task.get();
    auto cancelled = start(*model, "b.bin", std::move(task));
    writeFile(*cancelled->partialFile.get(), "half");
    bool done = false;
    // The state changes at once, but the callback, the removal of the partial file and the release
    // of the claims wait for the engine's answer, since the engine may still be writing.
    cancelled->cancel([&] { done = true; });
    EXPECT_TRUE(std::holds_alternative<DownloadItem::Cancelled>(cancelled->state.get()));
    EXPECT_FALSE(done);
    cancelled->updateProgress(100, 200);  // late reports change nothing
    EXPECT_EQ(cancelled->receivedBytes.get(), 0);
    EXPECT_EQ(model->claims().size(), 2u);  // the engine still holds the partial file
    engine->pending();
    EXPECT_TRUE(done);
    EXPECT_FALSE(fs::exists(target / "b.bin.download"));
    EXPECT_TRUE(model->claims().empty());
    EXPECT_EQ(failures.size(), 1u);
}

TEST_F(Downloads, AUsersFileChosenAsTargetStaysUntilTheDownloadFinishes) {
    auto model = make();
    fs::create_directories(target);
    writeFile(target / "mine.txt", "keep me");
    std::function<void(std::optional<fs::path>)> answerPanel;
    std::vector<fs::path> proposals;
    // Keeps the panel's callback so the test can answer when it likes. Each new question replaces
    // the stored callback, so one must be answered before the next download asks.
    model->chooseDestination = [&](const fs::path& proposed, DownloadItem*, auto done) {
        proposals.push_back(proposed);
        answerPanel = std::move(done);
    };
    auto item = model->adopt(std::make_unique<FakeTask>("https://example.com/mine.txt"), std::nullopt, std::nullopt, true);
    std::optional<fs::path> partial;
    item->decideDestination("mine.txt", std::nullopt, [&](auto answered) { partial = answered; });
    ASSERT_TRUE(answerPanel);
    // The proposal avoids the existing file, but the user may still pick "mine.txt" itself.
    EXPECT_EQ(proposals, std::vector<fs::path>{target / "mine 2.txt"});
    answerPanel(target / "mine.txt");
    // The download writes beside the chosen file, so a failure cannot cost the user the old
    // content.
    ASSERT_EQ(partial, target / "mine.txt.download");
    EXPECT_EQ(readFile(target / "mine.txt"), "keep me");
    item->didFail(false, "The network connection was lost.");
    EXPECT_EQ(readFile(target / "mine.txt"), "keep me");

    // A second download may not take a path another is writing.
    auto first = model->adopt(std::make_unique<FakeTask>("https://example.com/x"), std::nullopt, std::nullopt, true);
    auto second = model->adopt(std::make_unique<FakeTask>("https://example.com/x"), std::nullopt, std::nullopt, true);
    first->decideDestination("x", std::nullopt, [](auto) {});
    answerPanel(target / "x.txt");
    // Starts with a path that no answer would give, so that an empty value proves the callback ran
    // and refused.
    std::optional<fs::path> refused = fs::path("unanswered");
    second->decideDestination("x", std::nullopt, [&](auto answered) { refused = answered; });
    // The check comes after the panel's answer: "x.txt" does not exist yet, and only the first
    // download's claim shows that it is taken. The first download goes on undisturbed.
    answerPanel(target / "x.txt");
    EXPECT_EQ(refused, std::nullopt);
    EXPECT_EQ(second->failureMessage(), "Another download is saving to x.txt. Download the file again and choose another name.");
    EXPECT_TRUE(std::holds_alternative<DownloadItem::Downloading>(first->state.get()));

    // Closing the panel without a choice cancels.
    auto dismissed = model->adopt(std::make_unique<FakeTask>("https://example.com/y"), std::nullopt, std::nullopt, true);
    dismissed->decideDestination("y", std::nullopt, [](auto) {});
    answerPanel(std::nullopt);
    EXPECT_TRUE(std::holds_alternative<DownloadItem::Cancelled>(dismissed->state.get()));
    EXPECT_TRUE(dismissed->finishedAt.get().has_value());
}

TEST_F(Downloads, TheListSurvivesARestartCompactAndSorted) {
    {
        auto model = make();
        auto finished = start(*model, "done.txt");
        finish(*finished, "12345");
        auto running = start(*model, "running.txt");
        writeFile(*running->partialFile.get(), "part");
        model->saveNow();
    }
    std::string text = readFile(file);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find(": "), std::string::npos);
    auto root = json::parse(text);
    ASSERT_TRUE(root);
    const Json& list = (*root)["downloads"];
    ASSERT_EQ(list.size(), 2u);
    // The newest download comes first, so the running one precedes the finished one.
    EXPECT_EQ(list[0]["state"], "active");
    EXPECT_EQ(list[1]["state"], "finished");
    std::vector<std::string> keys;
    for (auto it = list[1].begin(); it != list[1].end(); ++it) keys.push_back(it.key());
    EXPECT_TRUE(std::ranges::is_sorted(keys));
    EXPECT_NE(text.find("\"startedAt\":\""), std::string::npos);
    EXPECT_EQ(list[1]["startedAt"].get<std::string>().size(), 20u);  // whole seconds and Z

    auto reloaded = make();
    const auto& items = reloaded->items.get();
    ASSERT_EQ(items.size(), 2u);
    // Nothing is running after a restart, so an "active" record is read as a failure and its
    // partial file is deleted.
    EXPECT_EQ(items[0]->failureMessage(), DownloadItem::kStoppedBeforeFinish);
    EXPECT_EQ(items[0]->partialFile.get(), std::nullopt);
    EXPECT_FALSE(fs::exists(target / "running.txt.download"));
    EXPECT_EQ(items[1]->filename.get(), "done.txt");
    EXPECT_EQ(items[1]->receivedBytes.get(), 5);
    EXPECT_EQ(items[1]->finishedAt.get().has_value(), true);
}

// A minimal record with an id of its own. It has no finishedAt, no destination and no partial
// file; tests add these where they need them.
Json storedRecord(int index, const std::string& state = "finished") {
    return Json{{"id", newUUID()}, {"filename", "f" + std::to_string(index)}, {"state", state},
                {"receivedBytes", index}, {"startedAt", "2026-12-01T10:00:00Z"}};
}

TEST_F(Downloads, LoadingKeepsTwoHundredAndReadsOldRecordsDefensively) {
    Json list = Json::array();
    for (int i = 0; i < 250; ++i) list.push_back(storedRecord(i));
    list[1]["state"] = "failed";  // no message
    list[2]["resumeData"] = "AAAA";
    writeFile(file, Json{{"downloads", list}}.dump());
    auto model = make();
    const auto& items = model->items.get();
    // The first 200 records of the 250 stay, which are the newest because the list is stored
    // newest first.
    ASSERT_EQ(items.size(), 200u);
    EXPECT_EQ(items[0]->filename.get(), "f0");
    // An ended record without an end date takes its start date, so it still has one.
    EXPECT_EQ(items[0]->finishedAt.get(), items[0]->startedAt);
    EXPECT_EQ(items[1]->failureMessage(), DownloadItem::kStoppedBeforeFinish);
    // Resume data in an old record is ignored, not treated as an error.
    EXPECT_FALSE(items[2]->canResume());
}

TEST_F(Downloads, ADamagedListIsKeptAsideAndReported) {
    // Three kinds of damage: JSON cut short, a state the reader does not know, and a date with
    // fractions of a second. In each the list comes out empty, because the only record is lost.
    const std::string damaged[] = {
        "{\"downloads\": [",
        Json{{"downloads", {storedRecord(1, "paused")}}}.dump(),
        [] {
            Json record = storedRecord(1);
            record["startedAt"] = "2026-12-01T10:00:00.250Z";
            return Json{{"downloads", {record}}}.dump();
        }(),
    };
    for (const auto& text : damaged) {
        writeFile(file, text);
        // The copy of the round before must go first, or it could be mistaken for a new one.
        fs::remove(file.string() + ".damaged");
        auto model = make();
        EXPECT_TRUE(model->items.get().empty());
        ASSERT_TRUE(model->problem.get()) << text;
        EXPECT_NE(model->problem.get()->find("downloads.json.damaged"), std::string::npos);
        EXPECT_EQ(readFile(file.string() + ".damaged"), text);
        // A changed list is written over the damaged file here, and the copy set aside must
        // survive that.
        start(*model, "new.txt");
        model->saveNow();
        EXPECT_EQ(readFile(file.string() + ".damaged"), text);
    }
}

TEST_F(Downloads, StoredPartialFilesAreDeletedOnlyInsideTheListsFolders) {
    fs::create_directories(target);
    TempFolder elsewhere;
    writeFile(target / "ok.bin.download", "");
    writeFile(elsewhere / "precious.txt", "");
    writeFile(elsewhere / "other.download", "");
    writeFile(elsewhere / "linked.txt", "");
    fs::create_symlink(elsewhere / "linked.txt", target / "link.download");
    fs::create_directories(target / "sub.download");
    struct Case {
        fs::path partial;
        fs::path destination;
    };
    // The list file is only data, so a path in it is no permission to delete. Of these, just the
    // first goes: a plain file with the partial suffix, directly in the target folder. The others
    // lie elsewhere, lack the suffix, or are a link, a folder or a relative path.
    const Case cases[] = {
        {target / "ok.bin.download", target / "ok.bin"},
        {elsewhere / "precious.txt", target / "ok.bin"},
        {elsewhere / "other.download", target / "ok.bin"},
        // A record naming a folder of its own choosing.
        {elsewhere / "other.download", elsewhere / "other"},
        {target / "link.download", target / "link"},
        {target / "sub.download", target / "sub"},
        {"relative.download", "relative"},
    };
    Json list = Json::array();
    for (const auto& each : cases) {
        Json record = storedRecord(0, "active");
        record["partialFile"] = each.partial.string();
        record["destination"] = each.destination.string();
        list.push_back(record);
    }
    writeFile(file, Json{{"downloads", list}}.dump());
    auto model = make();
    // A refused deletion does not cost the record its place in the list.
    EXPECT_EQ(model->items.get().size(), std::size(cases));
    EXPECT_FALSE(fs::exists(target / "ok.bin.download"));
    EXPECT_TRUE(fs::exists(elsewhere / "precious.txt"));
    EXPECT_TRUE(fs::exists(elsewhere / "other.download"));
    // Neither the link nor the file it points to may go.
    EXPECT_TRUE(fs::is_symlink(target / "link.download"));
    EXPECT_TRUE(fs::exists(elsewhere / "linked.txt"));
    EXPECT_TRUE(fs::is_directory(target / "sub.download"));
}

TEST_F(Downloads, AnImpossibleDateLosesOnlyItsRecordAndWhatIsWrittenReadsBack) {
    struct Case {
        const char* startedAt;
        const char* finishedAt;
        bool readable;
    };
    // What counts is the date in UTC, which must fall in the years 1 to 9999. Half past midnight
    // on the first day of year 1 at +01:00 is 23:30 the day before, in year 0, and 23:30 on the
    // last day of 9999 at -01:00 falls in the year 10000. A bad finishedAt loses its record just
    // as a bad startedAt does.
    const Case cases[] = {
        {"0001-01-01T00:00:00Z", "0001-01-01T00:59:59-01:00", true},
        {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59+14:00", true},
        {"0001-01-01T00:00:00+00:00", nullptr, true},
        {"0001-01-01T00:30:00+01:00", nullptr, false},
        {"2026-12-01T10:00:00Z", "0001-01-01T00:30:00+01:00", false},
        {"9999-12-31T23:30:00-01:00", nullptr, false},
    };
    Json list = Json::array();
    std::vector<std::string> readable;
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        Json record = storedRecord(i);
        record["startedAt"] = cases[i].startedAt;
        if (cases[i].finishedAt) record["finishedAt"] = cases[i].finishedAt;
        list.push_back(record);
        if (cases[i].readable) readable.push_back(record["id"].get<std::string>());
    }
    const std::string text = Json{{"downloads", list}}.dump();
    writeFile(file, text);
    auto ids = [](const DownloadsModel& model) {
        std::vector<std::string> found;
        for (const auto& item : model.items.get()) found.push_back(item->id);
        return found;
    };
    {
        auto model = make();
        EXPECT_EQ(ids(*model), readable);
        ASSERT_TRUE(model->problem.get());
        EXPECT_EQ(*model->problem.get(),
                  "3 downloads in your list could not be read. The original file was kept as \u201Cdownloads.json.damaged\u201D.");
        EXPECT_EQ(readFile(file.string() + ".damaged"), text);
        // Writes the surviving records over the original, so the second model shows that dates at
        // both limits read back without a problem.
        model->saveNow();
    }
    auto reloaded = make();
    EXPECT_EQ(ids(*reloaded), readable);
    EXPECT_FALSE(reloaded->problem.get()) << "every written date reads back";
}

TEST_F(Downloads, OpeningTheListSweepsTemporariesOfKilledWrites) {
    writeFile(file, Json{{"downloads", {storedRecord(1)}}}.dump());
    fs::path leftover = testing::leaveTemporary(file);
    // Opening the list is what removes the leftover, so this has to come before the check below.
    // The stored record is still read.
    EXPECT_EQ(make()->items.get().size(), 1u);
    EXPECT_FALSE(fs::exists(leftover));
}

TEST_F(Downloads, TrimmingDropsTheOldestEndedDownloadsOnly) {
    auto model = make(false);
    std::vector<DownloadItemPointer> started;
    // These downloads never decide a destination, yet they count as running and so cannot be
    // dropped.
    for (int i = 0; i < 201; ++i) started.push_back(model->adopt(std::make_unique<FakeTask>("https://e.com/f"), {}, {}, false));
    EXPECT_EQ(model->items.get().size(), 201u);  // all running: none is dropped
    for (int ended : {3, 5, 7}) started[ended]->cancel();
    model->adopt(std::make_unique<FakeTask>("https://e.com/g"), {}, {}, false);
    const auto& items = model->items.get();
    // With the new one there are 202 downloads, two over the limit of 200. The oldest ended ones,
    // 3 and 5, go; 7 has ended too but may stay.
    EXPECT_EQ(items.size(), 200u);
    EXPECT_EQ(std::ranges::count(items, started[3]), 0);
    EXPECT_EQ(std::ranges::count(items, started[5]), 0);
    EXPECT_EQ(std::ranges::count(items, started[7]), 1);

    EXPECT_EQ(model->clearInactive(), 1);
    // 202 downloads were adopted and three cancelled.
    EXPECT_EQ(model->activeCount(), 199);
}

TEST_F(Downloads, StoppingForQuitMarksRunningDownloadsAndSavesAtOnce) {
    auto model = make();
    auto running = start(*model, "big.iso");
    writeFile(*running->partialFile.get(), "part");
    // This one has no destination yet, so there is nothing to report as stopped; it ends as
    // cancelled, not as failed.
    auto waiting = model->adopt(std::make_unique<FakeTask>("https://example.com/w"), {}, {}, false);
    bool stopped = false;
    model->stopAllForQuit([&] { stopped = true; });
    // Both fake tasks answer at once, so the callback has already run. With a real engine it would
    // wait for the answers.
    EXPECT_TRUE(stopped);
    EXPECT_EQ(running->failureMessage(), "Stopped when you quit Vesk.");
    EXPECT_TRUE(std::holds_alternative<DownloadItem::Cancelled>(waiting->state.get()));
    EXPECT_FALSE(fs::exists(target / "big.iso.download"));
    // Read without waiting or calling saveNow: the application is about to end, so a delayed write
    // would be lost.
    auto root = json::parse(readFile(file));
    ASSERT_TRUE(root);
    EXPECT_EQ((*root)["downloads"][1]["message"], "Stopped when you quit Vesk.");
    EXPECT_FALSE((*root)["downloads"][1].contains("resumeData"));
    // The stored message is kept on reading and not replaced by the general one for downloads
    // found still active.
    EXPECT_EQ(make()->items.get()[1]->failureMessage(), "Stopped when you quit Vesk.");

    bool none = false;
    // With nothing to cancel the callback must still run, or a caller waiting for it would hang.
    make(false)->cancelAll([&] { none = true; });
    EXPECT_TRUE(none);
}

TEST_F(Downloads, TenChangesInARowWriteOnce) {
    auto model = make();
    for (int i = 0; i < 10; ++i) start(*model, "f.txt")->cancel();
    testing::spin(100);
    // Changes are saved after a delay, which lets several of them share a write. Nothing is on
    // disk after spin(100), and the file then appears without saveNow.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(testing::runUntil([&] { return fs::exists(file); }, 2000));
    model->flush();
    EXPECT_EQ(json::parse(readFile(file))->at("downloads").size(), 10u);
}

TEST_F(Downloads, SettingsAreStoredAndAskingFollowsSiteRules) {
    auto model = make(false);
    model->setDirectory(folder / "Elsewhere");
    EXPECT_EQ(preferences.get<std::string>(DownloadsModel::kDirectoryKey, ""), (folder / "Elsewhere").string());
    model->setDirectory(target.string() + "/./");
    // The folder given to make is the default. Choosing it again, even spelled with "/./", removes
    // the stored key instead of storing the path.
    EXPECT_FALSE(preferences.contains(DownloadsModel::kDirectoryKey));
    EXPECT_EQ(model->directory.get(), target);

    model->setAskWhereToSave(true, "HTTPS://WWW.Example.COM/some/page");
    EXPECT_EQ(model->siteAskWhereToSave.get(), (std::map<std::string, bool>{{"example.com", true}}));
    struct Case {
        std::optional<std::string> page;
        bool asks;
    };
    // A rule covers the host and its subdomains under either scheme. "notexample.com" merely ends
    // in the same letters, so the match must begin at a dot. Pages without a host use the general
    // setting, which is off here.
    const Case cases[] = {{"https://example.com/a", true}, {"http://docs.example.com/", true},
                          {"https://notexample.com/", false}, {"file:///example.com", false}, {std::nullopt, false}};
    for (const auto& c : cases) EXPECT_EQ(model->asksWhereToSave(c.page), c.asks) << c.page.value_or("none");
    // An empty choice removes the rule, so the site follows the general setting again. A bare host
    // works as well as a full address.
    model->setAskWhereToSave(std::nullopt, "example.com");
    EXPECT_TRUE(model->siteAskWhereToSave.get().empty());

    preferences.set(DownloadsModel::kAskKey, std::string("yes"));
    // Values of the wrong type count as absent. One bad entry drops the whole map, so the valid
    // rule for "a.com" goes too.
    preferences.setJson(DownloadsModel::kAskSitesKey, Json{{"a.com", true}, {"b.com", 1}});
    auto reread = make(false);
    EXPECT_FALSE(reread->askWhereToSave.get());
    EXPECT_TRUE(reread->siteAskWhereToSave.get().empty());

    EXPECT_EQ(DownloadsModel::quitQuestion(1), "1 download in progress. Quit anyway?");
    EXPECT_EQ(DownloadsModel::quitQuestion(0), "0 downloads in progress. Quit anyway?");
}

TEST_F(Downloads, FirstNamesComeFromTheAddress) {
    struct Case {
        std::optional<std::string> url;
        std::string name;
    };
    // The name is the last part of the path, percent-decoded and without the query. An address
    // that has no such part, or is missing, gives "Download".
    const Case cases[] = {{"https://e.com/dir/file%20name.pdf?x=1", "file name.pdf"}, {"https://e.com/", "Download"},
                          {"https://e.com", "Download"}, {"data:text/plain,hi", "Download"}, {std::nullopt, "Download"}};
    for (const auto& c : cases) EXPECT_EQ(DownloadItem::initialName(c.url), c.name) << c.url.value_or("none");
}

}  // namespace
}  // namespace vesk
