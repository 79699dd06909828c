#pragma once
// One download: decides where its file goes, follows the engine's progress, and ends finished,
// failed (or stopped) or cancelled. The engine side drives it through the event calls below.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/base/dates.h"
#include "core/base/json.h"
#include "core/base/published.h"

namespace vesk {

class DownloadsModel;

// What the item needs of the engine's download.
class DownloadTask {
public:
    virtual ~DownloadTask() = default;
    // The address the download was started from, if any.
    virtual std::optional<std::string> sourceURL() const = 0;
    // Stops the transfer; `done` runs once the engine has let go of its files.
    virtual void cancel(std::function<void()> done) = 0;
};

// A download as "downloads.json" stores it.
struct DownloadRecord {
    std::string id;
    std::optional<std::string> tabID;
    std::optional<std::string> pageURL;
    std::optional<std::string> sourceURL;
    Date startedAt;
    std::string filename;
    std::optional<std::string> destination;
    std::optional<std::string> partialFile;
    std::string state;  // "active", "finished", "cancelled" or "failed"
    std::optional<std::string> message;
    std::int64_t receivedBytes = 0;
    std::optional<std::int64_t> expectedBytes;
    std::optional<Date> finishedAt;
};

Json toJson(const DownloadRecord& record);
// Throws RecordError for a record that is not one.
DownloadRecord downloadRecordFromJson(const Json& value);

class DownloadItem : public std::enable_shared_from_this<DownloadItem> {
public:
    struct Preparing {
        bool operator==(const Preparing&) const = default;
    };
    struct Downloading {
        bool operator==(const Downloading&) const = default;
    };
    struct Finished {
        bool operator==(const Finished&) const = default;
    };
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    using State = std::variant<Preparing, Downloading, Finished, Cancelled, Failed>;

    static constexpr const char* kStoppedForQuit = "Stopped when you quit Vesk.";
    static constexpr const char* kStoppedBeforeFinish = "Stopped before it finished. Download it again from its page.";

    DownloadItem(std::unique_ptr<DownloadTask> task, std::optional<std::string> tabID, std::optional<std::string> pageURL,
                 std::optional<bool> asksWhereToSave, std::weak_ptr<DownloadsModel> owner);
    DownloadItem(const DownloadRecord& record, std::weak_ptr<DownloadsModel> owner);
    ~DownloadItem();

    // "Download" for no address or a data address; else the address's last path component.
    static std::string initialName(const std::optional<std::string>& url);

    const std::string id;
    const std::optional<std::string> tabID;
    const std::optional<std::string> pageURL;
    const std::optional<std::string> sourceURL;
    const Date startedAt;

    Published<std::string> filename;
    Published<std::optional<std::filesystem::path>> destination;
    Published<std::optional<std::filesystem::path>> partialFile;
    Published<State> state{Preparing{}};
    Published<std::int64_t> receivedBytes{0};
    Published<std::optional<std::int64_t>> expectedBytes;
    Published<std::optional<Date>> finishedAt;

    bool isActive() const;
    std::optional<std::string> failureMessage() const;
    std::optional<double> fractionCompleted() const;
    // The engine keeps no resume data, so a stopped download starts again from its page.
    bool canResume() const { return false; }
    bool chosenByUser() const { return chosenByUser_; }
    DownloadRecord record() const;

    // Engine events.
    // Answers the partial file to write, or nothing to cancel; `answer` runs exactly once.
    void decideDestination(const std::string& suggestedName, std::optional<std::int64_t> expected,
                           std::function<void(std::optional<std::filesystem::path>)> answer);
    void updateProgress(std::int64_t received, std::int64_t total);
    void didFinish();
    // `cancelled`: the engine reports the transfer was cancelled.
    void didFail(bool cancelled, const std::string& description);

    // The list and the quit flow.
    void cancel(std::function<void()> completion = {});
    void stopForQuit(std::function<void()> completion);
    // For an item that is not active: deletes its partial file and forgets it.
    void discardPartialFile();

private:
    void begin(const std::filesystem::path& destination, std::optional<std::int64_t> expected);
    void fail(const std::string& message);
    void stopped(const std::string& message);
    void cancelBeforeStart();
    void end(State next);
    void releaseClaims();

    std::unique_ptr<DownloadTask> task_;
    std::weak_ptr<DownloadsModel> owner_;
    std::optional<bool> asksWhereToSave_;
    bool chosenByUser_ = false;
    bool stoppingForQuit_ = false;
};

using DownloadItemPointer = std::shared_ptr<DownloadItem>;

}  // namespace vesk
