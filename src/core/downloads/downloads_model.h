#pragma once
// The downloads of a browsing context: the list (kept in "downloads.json" for normal windows, in
// memory for a private window), the folder and ask-where-to-save preferences, and the names and
// paths downloads claim while they run.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/published.h"
#include "core/base/serial_queue.h"
#include "core/base/timer.h"
#include "core/downloads/download_item.h"
#include "core/files/preferences.h"

namespace vesk {

namespace fs = std::filesystem;

class DownloadsModel : public std::enable_shared_from_this<DownloadsModel> {
public:
    static constexpr std::size_t kMaximumItems = 200;
    static constexpr const char* kDirectoryKey = "VeskDownloadsDirectory";
    static constexpr const char* kAskKey = "VeskDownloadsAskWhereToSave";
    static constexpr const char* kAskSitesKey = "VeskDownloadsAskWhereToSaveSites";

    // `directory`: the default folder (the user's Downloads folder when none). Without `file` the
    // list is neither read nor written, and finished files carry no origin addresses.
    static std::shared_ptr<DownloadsModel> make(std::optional<fs::path> directory, Preferences& preferences,
                                                std::optional<fs::path> file);
    ~DownloadsModel();
    DownloadsModel(const DownloadsModel&) = delete;
    DownloadsModel& operator=(const DownloadsModel&) = delete;

    // The user's Downloads folder, else ~/Downloads.
    static fs::path userDownloadsFolder();

    Published<std::vector<DownloadItemPointer>> items;  // newest first
    Published<fs::path> directory;
    const fs::path defaultDirectory;
    Published<bool> askWhereToSave{false};
    Published<std::map<std::string, bool>> siteAskWhereToSave;
    // Why the stored list could not be read; the damaged file was kept aside.
    Published<std::optional<std::string>> problem;

    // Installed by the owner.
    std::function<void(DownloadItem&, const std::string& message)> onFailure;
    std::function<void(DownloadItem&)> onFinish;
    // Asks where to save: the proposed path, the item; answers the chosen path or nothing.
    using Chooser = std::function<void(const fs::path& proposed, DownloadItem* item,
                                       std::function<void(std::optional<fs::path>)> done)>;
    Chooser chooseDestination;

    const std::optional<fs::path>& file() const { return file_; }

    // Settings.
    void setDirectory(const std::optional<fs::path>& folder);
    void setAskWhereToSave(bool ask);
    void setAskWhereToSave(std::optional<bool> ask, std::string_view site);
    bool asksWhereToSave(const std::optional<std::string>& pageURL) const;

    // The list.
    DownloadItemPointer adopt(std::unique_ptr<DownloadTask> task, std::optional<std::string> tabID,
                              std::optional<std::string> pageURL, std::optional<bool> asksWhereToSave);
    int clearInactive(std::optional<Date> since = std::nullopt);
    void cancelAll(std::function<void()> completion = {});
    void stopAllForQuit(std::function<void()> completion);
    int activeCount() const;
    static std::string quitQuestion(int activeCount);
    // Shows the finished file selected in the file manager, or its folder.
    void reveal(const DownloadItem& item) const;
    // Opens the finished file in its default application; `done` gets the sentence when nothing could.
    void open(const DownloadItem& item, std::function<void(std::optional<std::string>)> done) const;
    // Writes the list now and waits for it.
    void saveNow();
    void scheduleSave();
    // Waits until every queued write has landed.
    void flush() { queue_.flush(); }

    // Destinations and names.
    fs::path availableDirectory();  // throws FileError
    fs::path proposedDestination(const std::string& suggestedName);
    fs::path reserveDestination(const std::string& suggestedName, const DownloadItem& item);
    void reserveChosenDestination(const fs::path& chosen, const DownloadItem& item);  // throws FileError
    fs::path reservePartialFile(const fs::path& destination, const DownloadItem& item);
    // Where the finished file goes; a user's own file at a chosen destination goes to the Trash now.
    fs::path finalPlace(const fs::path& destination, bool replacing, const DownloadItem& item);  // throws FileError
    void release(const DownloadItem& item) { reservations_.erase(item.id); }
    std::set<std::string> claims(const std::string& exceptItem = {}) const;

    static fs::path uniqueDestination(std::string_view name, const fs::path& folder, const std::set<std::string>& claimed);
    // A name any text (a server's file name, a page title) can be saved under: one path component
    // without separators, line breaks, control characters or leading dots, at most 200 UTF-8 bytes;
    // "Download" when nothing is left.
    static std::string safeFilename(std::string_view name);
    // Deletes a stored partial file when it is a regular ".download" file directly inside one of this
    // list's download folders; links are never followed. Answers whether it was deleted.
    bool removeOwnPartialFile(const fs::path& partial) const;

private:
    DownloadsModel(std::optional<fs::path> directory, Preferences& preferences, std::optional<fs::path> file);
    void load();
    // Sets the list file aside and reports it; a file that cannot be moved is never written this run.
    void keepDamagedList(const std::string& sentence);
    void observe(const DownloadItemPointer& item);
    void trim();
    std::optional<std::string> encodedList() const;
    void claim(const std::string& itemID, const fs::path& path) { reservations_[itemID].insert(path.string()); }

    Preferences& preferences_;
    std::optional<fs::path> file_;
    std::map<std::string, std::set<std::string>> reservations_;
    std::map<std::string, sigc::connection> observations_;
    OwnedTimer pendingSave_;
    SerialQueue queue_{"Vesk.downloads.persistence"};
};

}  // namespace vesk
