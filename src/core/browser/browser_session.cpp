#include "core/browser/browser_session.h"

#include <cerrno>
#include <system_error>

#include <glib.h>

#include "core/base/dates.h"
#include "core/files/library_paths.h"
#include "core/files/private_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

constexpr auto kSessionDelay = std::chrono::milliseconds(200);
constexpr auto kBookmarkDelay = std::chrono::milliseconds(300);

// Encodes and writes the session; answers the user's message on failure.
std::optional<std::string> writeSession(const Session& session, const fs::path& target) {
    try {
        private_files::write(json::dump(toJson(session)), target);
        return std::nullopt;
    } catch (const std::exception& error) {
        g_warning("Vesk session: %s", error.what());
        return isOutOfSpace(error) ? "Your computer is out of disk space. Your tabs save again when space is free."
                                   : "Couldn\u2019t save your tabs.";
    }
}

std::optional<std::string> writeBookmarks(const BookmarkFile& file, const BookmarkCollection& collection) {
    try {
        file.write(collection);
        return std::nullopt;
    } catch (const std::exception& error) {
        g_warning("Vesk bookmarks: %s", error.what());
        return isOutOfSpace(error) ? "Your computer is out of disk space. Your bookmarks save again when space is free."
                                   : "Couldn\u2019t save your bookmarks.";
    }
}

// Renames a damaged file aside with the date in it; answers the new name, or nothing when it stays.
std::optional<fs::path> setAside(const fs::path& damaged) { return private_files::setAsideDated(damaged, std::chrono::system_clock::now()); }

// Keeps a copy of a file whose unreadable records were left out, before a save drops them.
std::optional<fs::path> copyAside(const fs::path& file, const std::string& bytes) {
    auto aside = private_files::datedAsideName(file, std::chrono::system_clock::now());
    if (!aside) return std::nullopt;
    try {
        private_files::write(bytes, *aside);
    } catch (const std::exception& error) {
        g_warning("Vesk session: %s", error.what());
        return std::nullopt;
    }
    return aside;
}

// The notice for records left out; saving stops when no copy could be kept.
std::string skippedNotice(const std::string& what, const fs::path& file, const std::string& bytes, bool& saves) {
    std::string notice = what + " could not be read and were left out.";
    if (auto aside = copyAside(file, bytes)) {
        notice += " The original file was kept as \u201C" + aside->filename().string() + "\u201D.";
    } else {
        saves = false;
        notice += " The original file is preserved.";
    }
    g_warning("Vesk session: %s", notice.c_str());
    return notice;
}

std::string describe(const std::exception& error) {
    std::string text = error.what();
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

}  // namespace

SessionFile SessionFile::standard() { return SessionFile{library_paths::profileFolder() / "session.json"}; }

std::shared_ptr<BrowserSession> BrowserSession::make(Contents contents) {
    return std::shared_ptr<BrowserSession>(new BrowserSession(std::move(contents)));
}

BrowserSession::BrowserSession(Contents contents)
    : bookmarks(std::move(contents.bookmarks)),
      bookmarkFolders(std::move(contents.bookmarkFolders)),
      bookmarkPlaces(std::move(contents.bookmarkPlaces)),
      folded(std::move(contents.folded)),
      file_(std::move(contents.file)),
      savedWindows_(std::move(contents.savedWindows)),
      savedClosedWindow_(std::move(contents.savedClosedWindow)),
      readError_(std::move(contents.readError)),
      saves_(contents.saves),
      bookmarkFile_(contents.saves ? std::move(contents.bookmarkFile) : std::nullopt),
      bookmarksInSession_(contents.bookmarksInSession || (contents.saves && !bookmarkFile_)),
      downloads_(std::move(contents.downloads)),
      permissions_(std::move(contents.permissions)) {}

BrowserSession::~BrowserSession() { queue_.flush(); }

const std::shared_ptr<DownloadsModel>& BrowserSession::downloads() {
    if (!downloads_) downloads_ = DownloadsModel::make(std::nullopt, Preferences::shared(), std::nullopt);
    return downloads_;
}

const std::shared_ptr<PermissionStore>& BrowserSession::permissions() {
    if (!permissions_) permissions_ = PermissionStore::make();
    return permissions_;
}

std::shared_ptr<BrowserSession> BrowserSession::load(std::optional<SessionFile> given, Preferences* preferences) {
    Contents contents;
    contents.file = given.value_or(SessionFile::standard());
    contents.saves = true;
    const fs::path base = contents.file.folder();
    BookmarkFile bookmarkFile{base / "Library" / "bookmarks.json"};
    private_files::removeStaleTemporaries({contents.file.url, bookmarkFile.url, base / "permissions.json"});
    std::vector<std::string> notices;

    Session session;
    std::error_code missing;
    if (fs::exists(contents.file.url, missing)) {
        try {
            auto bytes = private_files::read(contents.file.url);
            if (!bytes) throw FileError(errno ? errno : EIO, contents.file.url);
            auto root = json::parse(*bytes);
            if (!root) throw RecordError("The file is not valid JSON.");
            int skipped = 0;
            session = sessionFromJson(*root, &skipped);
            if (skipped > 0) notices.push_back(skippedNotice("Some saved tabs or windows", contents.file.url, *bytes, contents.saves));
        } catch (const std::exception& error) {
            session = Session{};
            std::string notice = "Could not restore the session. The original file is preserved. " + describe(error);
            if (auto aside = setAside(contents.file.url)) {
                notice += " It was kept as \u201C" + aside->filename().string() + "\u201D.";
            } else {
                // It could not be moved, so this run must not overwrite it.
                contents.saves = false;
            }
            g_warning("Vesk session: %s", notice.c_str());
            notices.push_back(notice);
        }
    }

    const std::vector<Bookmark>& oldList = session.bookmarks;
    if (fs::exists(bookmarkFile.url, missing)) {
        try {
            int skipped = 0;
            BookmarkCollection stored = bookmarkFile.read(&skipped);
            contents.bookmarks = std::move(stored.bookmarks);
            contents.bookmarkFolders = std::move(stored.folders);
            contents.bookmarkPlaces = std::move(stored.places);
            bool writable = true;
            if (skipped > 0) {
                auto bytes = private_files::read(bookmarkFile.url);
                writable = bytes.has_value();
                if (bytes) notices.push_back(skippedNotice("Some bookmarks", bookmarkFile.url, *bytes, writable));
            }
            // Without a copy of what was left out, the bookmarks travel in the session and the file stays.
            if (writable) contents.bookmarkFile = bookmarkFile;
        } catch (const std::exception& error) {
            g_warning("Vesk bookmarks: %s", error.what());
            std::string notice = "Could not read your bookmarks. " + describe(error);
            contents.bookmarks = oldList;
            contents.bookmarksInSession = true;
            if (auto aside = setAside(bookmarkFile.url)) {
                // A fresh bookmarks file is written at the next edit; until then they travel in the session.
                notice += " The original file was kept as \u201C" + aside->filename().string() + "\u201D.";
                contents.bookmarkFile = bookmarkFile;
            } else {
                notice += " The original file is preserved.";
            }
            notices.push_back(notice);
        }
    } else if (!oldList.empty()) {
        contents.bookmarks = oldList;
        contents.bookmarkFile = bookmarkFile;
        if (writeBookmarks(bookmarkFile, BookmarkCollection{oldList, {}})) contents.bookmarksInSession = true;
    } else {
        contents.bookmarkFile = bookmarkFile;
    }

    contents.downloads = DownloadsModel::make(std::nullopt, preferences ? *preferences : Preferences::shared(),
                                              base / "downloads.json");
    if (const auto& problem = contents.downloads->problem.get()) notices.push_back(*problem);
    contents.permissions = PermissionStore::make(base / "permissions.json");
    if (const auto& problem = contents.permissions->storageError.get()) notices.push_back(*problem);
    contents.folded = session.folded.value_or(std::vector<FoldedTabGroup>{});
    contents.savedWindows = session.restoredWindows();
    contents.savedClosedWindow = session.closedWindow;
    if (!notices.empty()) {
        std::string joined;
        for (const auto& notice : notices) joined += (joined.empty() ? "" : " ") + notice;
        contents.readError = joined;
    }
    return make(std::move(contents));
}

Session BrowserSession::snapshot() const {
    Session session;
    if (bookmarksInSession_) session.bookmarks = bookmarks.get();
    if (!folded.get().empty()) session.folded = folded.get();
    session.windows = windows();
    session.closedWindow = closedWindow();
    return session;
}

void BrowserSession::scheduleSave() {
    if (!saves_) return;
    ++persistenceRevision_;
    pendingSave_.once(kSessionDelay, [this] { backgroundWrite(); });
}

void BrowserSession::backgroundWrite() {
    pendingSave_.cancel();
    std::int64_t revision = persistenceRevision_;
    std::weak_ptr<BrowserSession> weak = weak_from_this();
    queue_.async([session = snapshot(), target = file_.url] { return writeSession(session, target); },
                 [weak, revision](std::optional<std::string> message) {
                     auto self = weak.lock();
                     if (!self || self->persistenceRevision_ != revision) return;
                     self->reportStorageError(message);
                 });
}

void BrowserSession::save() {
    // A write that failed earlier is tried again too: the disk may have room by now.
    if (pendingBookmarkSave_.isPending() || bookmarkWriteFailed_) {
        pendingBookmarkSave_.cancel();
        persistBookmarks(true);
    }
    if (!saves_) return;
    pendingSave_.cancel();
    ++persistenceRevision_;
    auto result = std::make_shared<std::optional<std::string>>();
    queue_.async([result, session = snapshot(), target = file_.url] { *result = writeSession(session, target); });
    queue_.flush();
    reportStorageError(*result);
}

void BrowserSession::commitBookmarks(BookmarkCollection collection) {
    bool bookmarksChanged = collection.bookmarks != bookmarks.get();
    bool foldersChanged = collection.folders != bookmarkFolders.get();
    bool placesChanged = collection.places != bookmarkPlaces.get();
    if (!bookmarksChanged && !foldersChanged && !placesChanged) return;
    if (placesChanged) bookmarkPlaces.set(std::move(collection.places));
    if (bookmarksChanged) bookmarks.set(std::move(collection.bookmarks));
    if (foldersChanged) bookmarkFolders.set(std::move(collection.folders));
    scheduleBookmarkSave();
}

void BrowserSession::removeBookmark(const std::string& id) {
    editBookmarks([&](BookmarkCollection& collection) { collection.remove({id}); });
}

void BrowserSession::scheduleBookmarkSave() {
    if (bookmarksInSession_) scheduleSave();
    if (!bookmarkFile_) return;
    ++bookmarkRevision_;
    pendingBookmarkSave_.once(kBookmarkDelay, [this] { persistBookmarks(false); });
}

void BrowserSession::persistBookmarks(bool synchronously) {
    pendingBookmarkSave_.cancel();
    if (!bookmarkFile_) return;
    std::int64_t revision = bookmarkRevision_;
    BookmarkCollection collection = bookmarkCollection();
    if (synchronously) {
        auto result = std::make_shared<std::optional<std::string>>();
        queue_.async([result, file = *bookmarkFile_, collection] { *result = writeBookmarks(file, collection); });
        queue_.flush();
        finishBookmarkWrite(revision, *result);
        return;
    }
    std::weak_ptr<BrowserSession> weak = weak_from_this();
    queue_.async([file = *bookmarkFile_, collection] { return writeBookmarks(file, collection); },
                 [weak, revision](std::optional<std::string> message) {
                     if (auto self = weak.lock()) self->finishBookmarkWrite(revision, message);
                 });
}

void BrowserSession::finishBookmarkWrite(std::int64_t revision, const std::optional<std::string>& message) {
    if (bookmarkRevision_ != revision) return;
    bookmarkWriteFailed_ = message.has_value();
    if (message) {
        reportStorageError(message);
    } else {
        bookmarksInSession_ = false;
    }
}

}  // namespace vesk
