#pragma once
// The session store shared by all normal windows: reads "session.json" and
// "Library/bookmarks.json" once, holds the bookmarks and folded groups, and writes both files
// again, debounced, on one serial worker, and synchronously at quit.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/published.h"
#include "core/base/serial_queue.h"
#include "core/base/timer.h"
#include "core/bookmarks/bookmark_file.h"
#include "core/browser/session_records.h"
#include "core/downloads/downloads_model.h"
#include "core/files/preferences.h"
#include "core/privacy/permission_store.h"

namespace vesk {

struct SessionFile {
    std::filesystem::path url;
    // "session.json" in the running profile's folder.
    static SessionFile standard();
    // The folder the store's other files lie in.
    std::filesystem::path folder() const { return url.parent_path(); }
};

class BrowserSession : public std::enable_shared_from_this<BrowserSession> {
public:
    struct Contents {
        SessionFile file;
        std::vector<Bookmark> bookmarks;
        std::vector<std::string> bookmarkFolders;
        std::vector<BookmarkPlace> bookmarkPlaces;
        std::vector<FoldedTabGroup> folded;
        std::vector<SavedWindow> savedWindows;
        std::optional<SavedWindow> savedClosedWindow;
        std::optional<std::string> readError;
        bool saves = false;
        std::optional<BookmarkFile> bookmarkFile;
        bool bookmarksInSession = false;
        // The downloads of normal windows; one kept in memory when none.
        std::shared_ptr<DownloadsModel> downloads;
        // The site permissions of normal windows; one kept in memory when none.
        std::shared_ptr<PermissionStore> permissions;
    };

    // Reads the session file (default: SessionFile::standard()), the bookmarks file and the
    // downloads list beside it. Never fails: an unreadable file is renamed aside with the date,
    // reported once in `readError`, and saving goes on normally.
    static std::shared_ptr<BrowserSession> load(std::optional<SessionFile> file = std::nullopt,
                                                Preferences* preferences = nullptr);
    static std::shared_ptr<BrowserSession> make(Contents contents);
    ~BrowserSession();

    const SessionFile& file() const { return file_; }
    const std::vector<SavedWindow>& savedWindows() const { return savedWindows_; }
    const std::optional<SavedWindow>& savedClosedWindow() const { return savedClosedWindow_; }
    const std::optional<std::string>& readError() const { return readError_; }
    bool saves() const { return saves_; }
    const std::optional<BookmarkFile>& bookmarkFile() const { return bookmarkFile_; }
    bool bookmarksInSession() const { return bookmarksInSession_; }
    // The downloads list shared by all normal windows.
    const std::shared_ptr<DownloadsModel>& downloads();
    // The site permissions shared by all normal windows ("permissions.json" beside the session file);
    // a private window's store names it as its parent.
    const std::shared_ptr<PermissionStore>& permissions();

    Published<std::vector<Bookmark>> bookmarks;
    Published<std::vector<std::string>> bookmarkFolders;
    Published<std::vector<BookmarkPlace>> bookmarkPlaces;
    Published<std::vector<FoldedTabGroup>> folded;

    // Installed by the window registry (or a window that loaded its own store).
    std::function<std::vector<SavedWindow>()> windows = [] { return std::vector<SavedWindow>{}; };
    std::function<std::optional<SavedWindow>()> closedWindow = [] { return std::optional<SavedWindow>{}; };
    std::function<void(const std::optional<std::string>&)> reportStorageError = [](const auto&) {};

    // Writes the session file 200 ms after the last request.
    void scheduleSave();
    // Writes now and waits: a pending bookmarks write first, then the session file.
    void save();

    // Runs `edit` on a copy of the bookmarks; publishes and saves only what changed.
    template <class Edit>
    auto editBookmarks(Edit edit) {
        BookmarkCollection collection = bookmarkCollection();
        if constexpr (std::is_void_v<decltype(edit(collection))>) {
            edit(collection);
            commitBookmarks(std::move(collection));
        } else {
            auto result = edit(collection);
            commitBookmarks(std::move(collection));
            return result;
        }
    }
    void removeBookmark(const std::string& id);
    // The bookmarks, folders and places as they stand.
    BookmarkCollection bookmarkCollection() const {
        return {bookmarks.get(), bookmarkFolders.get(), bookmarkPlaces.get()};
    }

    // The record written to the session file now.
    Session snapshot() const;
    // Waits until every write queued so far has landed (tests and shutdown).
    void flush() { queue_.flush(); }

private:
    explicit BrowserSession(Contents contents);
    void commitBookmarks(BookmarkCollection collection);
    void scheduleBookmarkSave();
    void backgroundWrite();
    void persistBookmarks(bool synchronously);
    void finishBookmarkWrite(std::int64_t revision, const std::optional<std::string>& message);

    SessionFile file_;
    std::vector<SavedWindow> savedWindows_;
    std::optional<SavedWindow> savedClosedWindow_;
    std::optional<std::string> readError_;
    bool saves_;
    std::optional<BookmarkFile> bookmarkFile_;
    bool bookmarksInSession_;
    std::shared_ptr<DownloadsModel> downloads_;
    std::shared_ptr<PermissionStore> permissions_;

    SerialQueue queue_{"Vesk.session.persistence"};
    OwnedTimer pendingSave_;
    std::int64_t persistenceRevision_ = 0;
    OwnedTimer pendingBookmarkSave_;
    std::int64_t bookmarkRevision_ = 0;
    bool bookmarkWriteFailed_ = false;
};

}  // namespace vesk
