/*
 * Keeps the download list, its settings and its file in step. `make` builds the model, then `load`
 * fills the list from disk. From then on, changes of an item's state and changes to the list lead
 * to `scheduleSave`, which after a short delay encodes the list and hands the bytes to `queue_`
 * for writing. `saveNow` does the same at once and waits. An empty `file_` switches saving off,
 * both for a model made without a file and after a damaged list that could not be moved. Callbacks
 * that can outlive the model hold weak pointers to it.
 */
#include "core/downloads/downloads_model.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/main_loop.h"
#include "core/desktop/open_file.h"
#include "core/downloads/file_places.h"
#include "core/files/private_files.h"
#include "core/site/site_key.h"

namespace vesk {
namespace {

constexpr auto kSaveDelay = std::chrono::milliseconds(300);

// Makes folders comparable as text: "/home/u/x/../Downloads/" becomes "/home/u/Downloads". The
// root "/" keeps its slash because the loop stops at one character. Links are not resolved.
fs::path standardized(const fs::path& folder) {
    fs::path normal = folder.lexically_normal();
    std::string text = normal.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return fs::path(text);
}

// Runs `completion` once every one of `count` calls of the answered callback has come back.
std::function<void()> countdown(std::size_t count, std::function<void()> completion) {
    // Copies of the returned function share this one count, so each item can hold its own copy.
    // With a count of 2 the second call runs `completion` and a third does nothing. A count of 0
    // would never run it, so callers deal with an empty list first. The count is not atomic: the
    // calls must come from one thread.
    auto left = std::make_shared<std::size_t>(count);
    return [left, completion = std::move(completion)] {
        if (*left > 0 && --*left == 0 && completion) completion();
    };
}

// A failed write leaves the old list on disk; the next change writes again.
void writeList(const std::string& bytes, const fs::path& target) {
    try {
        private_files::write(bytes, target);
    } catch (const std::exception& error) {
        g_warning("Vesk downloads: %s", error.what());
    }
}

}  // namespace

fs::path DownloadsModel::userDownloadsFolder() {
    if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); folder && *folder) return folder;
    return fs::path(g_get_home_dir()) / "Downloads";
}

std::shared_ptr<DownloadsModel> DownloadsModel::make(std::optional<fs::path> directory, Preferences& preferences,
                                                     std::optional<fs::path> file) {
    auto model = std::shared_ptr<DownloadsModel>(new DownloadsModel(std::move(directory), preferences, std::move(file)));
    // Loading cannot happen in the constructor: it hands out `weak_from_this()`, which is empty
    // until a shared pointer owns the model.
    model->load();
    return model;
}

DownloadsModel::DownloadsModel(std::optional<fs::path> folder, Preferences& preferences, std::optional<fs::path> file)
    : defaultDirectory(folder.value_or(userDownloadsFolder())), preferences_(preferences), file_(std::move(file)) {
    auto stored = preferences_.get<std::string>(kDirectoryKey, "");
    directory.set(stored.empty() ? defaultDirectory : fs::path(stored));
    askWhereToSave.set(preferences_.get<bool>(kAskKey, false));
    auto sites = preferences_.get<Json>(kAskSitesKey, Json::object());
    std::map<std::string, bool> rules;
    // The stored site rules count as a whole: one value that is not a boolean drops them all, and
    // the site map stays empty.
    bool valid = sites.is_object();
    for (auto it = sites.begin(); valid && it != sites.end(); ++it) {
        valid = it.value().is_boolean();
        if (valid) rules[it.key()] = it.value().get<bool>();
    }
    if (valid) siteAskWhereToSave.set(std::move(rules));
}

DownloadsModel::~DownloadsModel() {
    // The items are shared and may outlive the model, so their connections have to be cut here.
    for (auto& [id, connection] : observations_) connection.disconnect();
}

// Settings.

void DownloadsModel::setDirectory(const std::optional<fs::path>& folder) {
    // Choosing the default folder removes the preference instead of storing its path, so a later
    // run follows whatever the default is then.
    if (!folder || standardized(*folder) == standardized(defaultDirectory)) {
        preferences_.remove(kDirectoryKey);
        directory.set(defaultDirectory);
        return;
    }
    fs::path chosen = standardized(*folder);
    preferences_.set(kDirectoryKey, chosen.string());
    directory.set(chosen);
}

void DownloadsModel::setAskWhereToSave(bool ask) {
    askWhereToSave.set(ask);
    preferences_.set(kAskKey, ask);
}

void DownloadsModel::setAskWhereToSave(std::optional<bool> ask, std::string_view site) {
    // Rules are stored under the normalized site; text that does not give one changes nothing. An
    // empty `ask` deletes the site's rule, so `askWhereToSave` decides for it again.
    auto key = SiteKey::normalized(site);
    if (!key) return;
    auto rules = siteAskWhereToSave.get();
    if (ask) {
        rules[*key] = *ask;
    } else {
        rules.erase(*key);
    }
    // This has to come before the next line, which moves `rules` away.
    preferences_.setJson(kAskSitesKey, Json(rules));
    siteAskWhereToSave.set(std::move(rules));
}

bool DownloadsModel::asksWhereToSave(const std::optional<std::string>& pageURL) const {
    const auto& rules = siteAskWhereToSave.get();
    std::optional<std::string_view> url;
    if (pageURL) url = *pageURL;
    // A matching site rule wins in both directions: a rule of false suppresses the question even
    // when the general setting is true.
    if (auto rule = SiteKey::matchingRule(url, std::views::keys(rules))) return rules.at(*rule);
    return askWhereToSave.get();
}

// Loading and saving.

void DownloadsModel::load() {
    if (!file_) return;
    private_files::removeStaleTemporaries({*file_});
    std::error_code missing;
    // No file yet is the normal first run and no problem. The check does not follow links, so a
    // dangling link goes on to the read below.
    if (!fs::exists(fs::symlink_status(*file_, missing))) return;
    std::vector<DownloadRecord> records;
    int unreadable = 0;
    try {
        auto bytes = private_files::read(*file_);
        // `errno` may be 0 here, which would read as success, so EIO stands in for it.
        if (!bytes) throw FileError(errno ? errno : EIO, *file_);
        auto root = json::parse(*bytes);
        const Json* list = root ? json::member(*root, "downloads") : nullptr;
        if (!list || !list->is_array()) throw std::runtime_error("The file is not a downloads list.");
        for (const auto& value : *list) {
            try {
                records.push_back(downloadRecordFromJson(value));
            } catch (const std::exception& error) {
                // A broken record loses only itself; the file is kept aside below.
                g_warning("Vesk downloads: %s", error.what());
                ++unreadable;
            }
        }
    } catch (const std::exception& error) {
        g_warning("Vesk downloads: %s", error.what());
        keepDamagedList("Could not read your downloads list.");
        return;
    }
    // The damaged file is moved before the readable records are published, so the next save writes
    // them to a fresh file and cannot overwrite the one set aside.
    if (unreadable) {
        keepDamagedList(unreadable == 1 ? std::string("One download in your list could not be read.")
                                        : std::to_string(unreadable) + " downloads in your list could not be read.");
    }
    // The list is stored newest first, so cutting the tail drops the oldest: of 203 records the
    // first 200 stay.
    if (records.size() > kMaximumItems) records.resize(kMaximumItems);
    std::vector<DownloadItemPointer> loaded;
    for (const auto& record : records) {
        auto item = std::make_shared<DownloadItem>(record, weak_from_this());
        // Nothing can resume here: a stored partial file is left over from an ended download.
        if (auto partial = item->partialFile.get()) {
            removeOwnPartialFile(*partial);
            // The path is forgotten even when the file was not deleted, so no later run tries it
            // again.
            item->partialFile.set(std::nullopt);
        }
        loaded.push_back(item);
    }
    items.set(std::move(loaded));
    // Observing starts only after the list is set, so loading alone schedules no save.
    for (const auto& item : items.get()) observe(item);
}

void DownloadsModel::keepDamagedList(const std::string& sentence) {
    auto aside = private_files::setAside(*file_);
    if (!aside) {
        // It could not be moved, so this run must not overwrite it.
        problem.set(sentence + " The original file is preserved.");
        // Without a path `scheduleSave` and `saveNow` return early, which is what protects the
        // file for the rest of this run.
        file_.reset();
        return;
    }
    problem.set(sentence + " The original file was kept as \u201C" + aside->filename().string() + "\u201D.");
}

// The path comes from the stored list, so it is checked before anything is deleted. Only the
// folder itself matches: "a.download" in the download folder passes, "sub/a.download" below it
// does not.
bool DownloadsModel::removeOwnPartialFile(const fs::path& partial) const {
    if (!partial.is_absolute() || !partial.filename().string().ends_with(".download")) return false;
    fs::path folder = standardized(partial.parent_path());
    if (folder != standardized(directory.get()) && folder != standardized(defaultDirectory)) return false;
    // The folder is the user's own setting and may be a link; the file itself never is.
    int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return false;
    std::string name = partial.filename().string();
    struct stat status {};
    // Check and deletion both go through the open descriptor, so they act in the same directory
    // even if the folder's path changes meanwhile. A link is reported as a link, fails the regular
    // file test and stays. A missing file also gives false.
    bool removed = ::fstatat(descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
                   ::unlinkat(descriptor, name.c_str(), 0) == 0;
    ::close(descriptor);
    return removed;
}

std::optional<std::string> DownloadsModel::encodedList() const {
    Json list = Json::array();
    for (const auto& item : items.get()) list.push_back(toJson(item->record()));
    return json::dump(Json{{"downloads", std::move(list)}});
}

void DownloadsModel::scheduleSave() {
    if (!file_) return;
    std::weak_ptr<DownloadsModel> weak = weak_from_this();
    pendingSave_.once(kSaveDelay, [weak] {
        auto self = weak.lock();
        if (!self) return;
        // The list is encoded when the timer fires, not when the save was requested, so it
        // includes every change made during the delay. The queued task owns its bytes and path and
        // does not touch the model.
        auto bytes = self->encodedList();
        if (!bytes) return;
        self->queue_.async([bytes = std::move(*bytes), target = *self->file_] { writeList(bytes, target); });
    });
}

void DownloadsModel::saveNow() {
    // The pending save would only repeat this one. The write joins the same queue as earlier ones,
    // so the newest list lands last, and `flush` then waits for it.
    pendingSave_.cancel();
    if (!file_) return;
    auto bytes = encodedList();
    if (!bytes) return;
    queue_.async([bytes = std::move(*bytes), target = *file_] { writeList(bytes, target); });
    queue_.flush();
}

// The list.

void DownloadsModel::observe(const DownloadItemPointer& item) {
    std::weak_ptr<DownloadsModel> weak = weak_from_this();
    // Neither the connection nor the posted task keeps the model alive; each locks or passes on
    // the weak pointer. The connection is stored by item id so that removing an item can cut it.
    observations_[item->id] = item->state.observe([weak] {
        main_loop::post([weak] {
            if (auto self = weak.lock()) self->scheduleSave();
        });
    });
}

DownloadItemPointer DownloadsModel::adopt(std::unique_ptr<DownloadTask> task, std::optional<std::string> tabID,
                                          std::optional<std::string> pageURL, std::optional<bool> asksWhereToSave) {
    auto item = std::make_shared<DownloadItem>(std::move(task), std::move(tabID), std::move(pageURL), asksWhereToSave,
                                               weak_from_this());
    items.update([&](auto& list) { list.insert(list.begin(), item); });
    trim();
    observe(item);
    scheduleSave();
    return item;
}

// Removes inactive items from the old end until 200 remain. Active downloads are never dropped, so
// the list can stay longer than the limit while too many are running.
void DownloadsModel::trim() {
    auto list = items.get();
    bool changed = false;
    while (list.size() > kMaximumItems) {
        auto oldest = std::find_if(list.rbegin(), list.rend(), [](const auto& item) { return !item->isActive(); });
        if (oldest == list.rend()) break;
        (*oldest)->discardPartialFile();
        observations_[(*oldest)->id].disconnect();
        observations_.erase((*oldest)->id);
        // A reverse iterator's `base()` points one element further on, so `std::next` is needed to
        // erase the item that was found.
        list.erase(std::next(oldest).base());
        changed = true;
    }
    if (changed) items.set(std::move(list));
}

int DownloadsModel::clearInactive(std::optional<Date> since) {
    std::vector<DownloadItemPointer> kept;
    int removed = 0;
    for (const auto& item : items.get()) {
        // With `since`, only inactive items started at or after that moment are removed; older
        // ones stay, as do active ones.
        if (item->isActive() || (since && item->startedAt < *since)) {
            kept.push_back(item);
            continue;
        }
        item->discardPartialFile();
        observations_[item->id].disconnect();
        observations_.erase(item->id);
        ++removed;
    }
    if (removed == 0) return 0;
    items.set(std::move(kept));
    scheduleSave();
    return removed;
}

int DownloadsModel::activeCount() const {
    return static_cast<int>(std::ranges::count_if(items.get(), [](const auto& item) { return item->isActive(); }));
}

std::string DownloadsModel::quitQuestion(int activeCount) {
    return std::to_string(activeCount) + (activeCount == 1 ? " download" : " downloads") + " in progress. Quit anyway?";
}

void DownloadsModel::cancelAll(std::function<void()> completion) {
    // The active items are collected first: the countdown needs their number, and cancelling may
    // change `items` during the loop.
    std::vector<DownloadItemPointer> active;
    for (const auto& item : items.get()) {
        if (item->isActive()) active.push_back(item);
    }
    if (active.empty()) {
        if (completion) completion();
        return;
    }
    auto done = countdown(active.size(), std::move(completion));
    for (const auto& item : active) item->cancel(done);
}

void DownloadsModel::stopAllForQuit(std::function<void()> completion) {
    std::vector<DownloadItemPointer> active;
    for (const auto& item : items.get()) {
        if (item->isActive()) active.push_back(item);
    }
    std::weak_ptr<DownloadsModel> weak = weak_from_this();
    // The save comes after every item has answered and before `completion`, so the stopped states
    // are on disk when the caller goes on to quit. If the model is already gone, `completion`
    // still runs.
    auto finish = [weak, completion = std::move(completion)] {
        if (auto self = weak.lock()) self->saveNow();
        if (completion) completion();
    };
    if (active.empty()) return finish();
    auto done = countdown(active.size(), finish);
    for (const auto& item : active) item->stopForQuit(done);
}

void DownloadsModel::reveal(const DownloadItem& item) const {
    const auto& destination = item.destination.get();
    std::error_code missing;
    // A file that was moved or deleted since is passed over silently.
    if (destination && fs::exists(*destination, missing)) file_places::reveal(*destination);
}

void DownloadsModel::open(const DownloadItem& item, std::function<void(std::optional<std::string>)> done) const {
    const auto& destination = item.destination.get();
    if (!destination)
        return done(item.filename.get() + " has not been saved yet. Wait until it finishes, then open it.");
    open_file::open(destination->string(), std::move(done));
}

}  // namespace vesk
