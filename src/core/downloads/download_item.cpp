/*
 * Takes one download from choosing its place to its end, and converts it to and from its stored
 * record. An item starts as Preparing; decideDestination reserves a place and begin makes it
 * Downloading, then didFinish, didFail, cancel or stopForQuit ends it. Engine events that arrive
 * after the end are dropped by the isActive checks, which is why the state must change before the
 * engine can report back. Claims on file names are held by the owning model and given back when
 * the item ends. The owner is held weakly, so the steps that need it first check that it still
 * exists.
 */
#include "core/downloads/download_item.h"

#include <cerrno>
#include <set>
#include <stdexcept>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/base/main_loop.h"
#include "core/downloads/downloads_model.h"
#include "core/downloads/file_places.h"
#include "core/files/private_files.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// Ends the text with a full stop, so it can stand alone or follow another sentence, as in
// didFinish. Empty text stays empty.
std::string describe(const std::exception& error) {
    std::string text = error.what();
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

// A partial file is deleted only by its own name: a download's files all end in ".download".
void removePartial(const std::optional<fs::path>& partial) {
    // The path may come from a stored record, so the name is checked here and not left to the
    // callers. A file that is already gone or cannot be deleted is no error.
    if (!partial || !partial->filename().string().ends_with(".download")) return;
    std::error_code ignored;
    fs::remove(*partial, ignored);
}

// A missing date is accepted unless it is required, but one that is present and unreadable throws
// in either case.
std::optional<Date> strictDate(const Json& value, std::string_view key, bool required) {
    const Json* found = json::member(value, key);
    if (!found) {
        if (required) throw std::runtime_error("A download has no " + std::string(key) + ".");
        return std::nullopt;
    }
    // Whole seconds only, as the list writes them.
    auto text = found->is_string() ? found->get<std::string>() : std::string();
    // Any "." in the text refuses the date, so a time ending in "10:00:00.5Z" is unreadable here.
    auto date = text.find('.') == std::string::npos ? parseISO8601(text) : std::nullopt;
    if (!date) throw std::runtime_error("A download has an unreadable " + std::string(key) + ".");
    return date;
}

std::optional<std::string> optionalText(const Json& value, std::string_view key) {
    const Json* found = json::member(value, key);
    if (!found) return std::nullopt;
    if (!found->is_string()) throw std::runtime_error("A download has an unreadable " + std::string(key) + ".");
    return found->get<std::string>();
}

std::optional<std::int64_t> optionalNumber(const Json& value, std::string_view key) {
    const Json* found = json::member(value, key);
    if (!found) return std::nullopt;
    // Numbers written with a fraction are refused, even 12.0, rather than rounded.
    if (!found->is_number_integer()) throw std::runtime_error("A download has an unreadable " + std::string(key) + ".");
    return found->get<std::int64_t>();
}

}  // namespace

Json toJson(const DownloadRecord& record) {
    Json object = {{"id", record.id},
                   {"startedAt", iso8601(record.startedAt)},
                   {"filename", record.filename},
                   {"state", record.state},
                   {"receivedBytes", record.receivedBytes}};
    // Tests whether the optional holds something, not what it holds: an expectedBytes of 0 is
    // still written, while an empty optional leaves its key out.
    auto put = [&](const char* key, const auto& value) {
        if (value) object[key] = *value;
    };
    put("tabID", record.tabID);
    put("pageURL", record.pageURL);
    put("sourceURL", record.sourceURL);
    put("destination", record.destination);
    put("partialFile", record.partialFile);
    put("message", record.message);
    put("expectedBytes", record.expectedBytes);
    if (record.finishedAt) object["finishedAt"] = iso8601(*record.finishedAt);
    return object;
}

// One bad field refuses the whole record. Unknown extra keys are ignored.
DownloadRecord downloadRecordFromJson(const Json& value) {
    if (!value.is_object()) throw std::runtime_error("A download is not a record.");
    DownloadRecord record;
    auto required = [&](std::string_view key) {
        auto text = optionalText(value, key);
        if (!text) throw std::runtime_error("A download has no " + std::string(key) + ".");
        return *text;
    };
    record.id = required("id");
    record.filename = required("filename");
    record.state = required("state");
    static const std::set<std::string> states = {"active", "finished", "cancelled", "failed"};
    if (!states.contains(record.state)) throw std::runtime_error("A download has an unknown state.");
    auto received = optionalNumber(value, "receivedBytes");
    if (!received) throw std::runtime_error("A download has no receivedBytes.");
    record.receivedBytes = *received;
    // The dereference holds because strictDate, when the date is required, either returns one or
    // throws.
    record.startedAt = *strictDate(value, "startedAt", true);
    record.finishedAt = strictDate(value, "finishedAt", false);
    record.tabID = optionalText(value, "tabID");
    record.pageURL = optionalText(value, "pageURL");
    record.sourceURL = optionalText(value, "sourceURL");
    record.destination = optionalText(value, "destination");
    record.partialFile = optionalText(value, "partialFile");
    record.message = optionalText(value, "message");
    record.expectedBytes = optionalNumber(value, "expectedBytes");
    // "resumeData" is read past: this engine cannot resume.
    return record;
}

// Members are initialized in the order the class declares them, not the order written here.
// sourceURL must stay ahead of filename, which is derived from it, and ahead of task_, which
// empties the `task` argument that sourceURL reads.
DownloadItem::DownloadItem(std::unique_ptr<DownloadTask> task, std::optional<std::string> tab,
                           std::optional<std::string> page, std::optional<bool> asksWhereToSave,
                           std::weak_ptr<DownloadsModel> owner)
    : id(newUUID()),
      tabID(std::move(tab)),
      pageURL(std::move(page)),
      sourceURL(task ? task->sourceURL() : std::nullopt),
      startedAt(now()),
      filename(initialName(sourceURL)),
      task_(std::move(task)),
      owner_(std::move(owner)),
      asksWhereToSave_(asksWhereToSave) {}

// A restored item has no task and is never active, whatever the record says.
DownloadItem::DownloadItem(const DownloadRecord& record, std::weak_ptr<DownloadsModel> owner)
    : id(record.id),
      tabID(record.tabID),
      pageURL(record.pageURL),
      sourceURL(record.sourceURL),
      startedAt(record.startedAt),
      filename(record.filename),
      receivedBytes(record.receivedBytes),
      owner_(std::move(owner)) {
    if (record.destination) destination.set(fs::path(*record.destination));
    if (record.partialFile) partialFile.set(fs::path(*record.partialFile));
    // Sizes of zero or less are treated as unknown.
    if (record.expectedBytes && *record.expectedBytes > 0) expectedBytes.set(record.expectedBytes);
    // An ended item always has an end time here; without a stored one, the start time stands in.
    finishedAt.set(record.finishedAt.value_or(record.startedAt));
    if (record.state == "finished") {
        state.set(Finished{});
    } else if (record.state == "cancelled") {
        state.set(Cancelled{});
    } else if (record.state == "failed" && record.message) {
        state.set(Failed{*record.message});
    } else {
        // Reached by records still marked "active", whose download never got to its end, and by
        // failures stored without a message.
        state.set(Failed{kStoppedBeforeFinish});
    }
}

DownloadItem::~DownloadItem() = default;

std::string DownloadItem::initialName(const std::optional<std::string>& url) {
    if (!url) return "Download";
    // The flag keeps the path percent-encoded, so an encoded slash does not split it. The last
    // part is decoded afterwards: "/files/a%20b.zip/" loses its final slash and gives "a b.zip".
    GUri* uri = g_uri_parse(url->c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri) return "Download";
    std::string scheme = unicode::lowercased(g_uri_get_scheme(uri));
    std::string path = g_uri_get_path(uri);
    g_uri_unref(uri);
    // The path of a data address is its content, not a name.
    if (scheme == "data") return "Download";
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::string last = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    if (last.empty() || last == "/") return "Download";
    gchar* unescaped = g_uri_unescape_string(last.c_str(), nullptr);
    // Decoding returns null for a malformed escape; the encoded text is then used as it is.
    std::string name = unescaped ? unescaped : last;
    g_free(unescaped);
    return name.empty() ? "Download" : name;
}

bool DownloadItem::isActive() const {
    return std::holds_alternative<Preparing>(state.get()) || std::holds_alternative<Downloading>(state.get());
}

std::optional<std::string> DownloadItem::failureMessage() const {
    if (auto* failed = std::get_if<Failed>(&state.get())) return failed->message;
    return std::nullopt;
}

// Finished counts as 1.0 even when the size was never known. Otherwise 50 of 200 bytes gives 0.25,
// and more bytes than expected are capped at 1.0.
std::optional<double> DownloadItem::fractionCompleted() const {
    if (std::holds_alternative<Finished>(state.get())) return 1.0;
    if (!expectedBytes.get() || *expectedBytes.get() <= 0) return std::nullopt;
    return std::min(1.0, static_cast<double>(receivedBytes.get()) / static_cast<double>(*expectedBytes.get()));
}

DownloadRecord DownloadItem::record() const {
    DownloadRecord record{.id = id,
                          .tabID = tabID,
                          .pageURL = pageURL,
                          .sourceURL = sourceURL,
                          .startedAt = startedAt,
                          .filename = filename.get(),
                          .receivedBytes = receivedBytes.get(),
                          .expectedBytes = expectedBytes.get(),
                          .finishedAt = finishedAt.get()};
    if (destination.get()) record.destination = destination.get()->string();
    if (partialFile.get()) record.partialFile = partialFile.get()->string();
    // Preparing and Downloading are both stored as "active", so an item saved in either state
    // comes back as failed.
    record.state = isActive()                                         ? "active"
                   : std::holds_alternative<Finished>(state.get())  ? "finished"
                   : std::holds_alternative<Cancelled>(state.get()) ? "cancelled"
                                                                     : "failed";
    record.message = failureMessage();
    return record;
}

// Deciding where the file goes.

void DownloadItem::decideDestination(const std::string& suggestedName, std::optional<std::int64_t> expected,
                                     std::function<void(std::optional<fs::path>)> answer) {
    auto owner = owner_.lock();
    // Every early return still answers, because the engine waits for exactly one answer.
    if (!std::holds_alternative<Preparing>(state.get()) || !owner) return answer(std::nullopt);
    auto fromPage = pageURL ? pageURL : sourceURL;
    // The item's own setting wins; the owner is asked only when there is none, with the page's
    // address or else the source's.
    bool ask = asksWhereToSave_ ? *asksWhereToSave_ : owner->asksWhereToSave(fromPage);
    if (!ask) {
        try {
            begin(owner->reserveDestination(suggestedName, *this), expected);
        } catch (const std::exception& error) {
            // The item fails before the answer goes out, so a cancellation the engine then reports
            // finds it inactive and changes nothing.
            fail(describe(error));
            return answer(std::nullopt);
        }
        return answer(partialFile.get());
    }
    fs::path proposal = owner->proposedDestination(suggestedName);
    if (!owner->chooseDestination) {
        cancelBeforeStart();
        return answer(std::nullopt);
    }
    // The answer may come after the item or the model is gone, so the callback holds neither alive
    // and checks both.
    std::weak_ptr<DownloadItem> weakSelf = weak_from_this();
    std::weak_ptr<DownloadsModel> weakOwner = owner_;
    owner->chooseDestination(proposal, this, [weakSelf, weakOwner, expected, answer](std::optional<fs::path> chosen) {
        auto self = weakSelf.lock();
        auto model = weakOwner.lock();
        if (!model || !chosen) {
            if (self) self->cancelBeforeStart();
            return answer(std::nullopt);
        }
        // The item may have been cancelled while the choice was open; it must not begin then.
        if (!self || !std::holds_alternative<Preparing>(self->state.get())) return answer(std::nullopt);
        try {
            model->reserveChosenDestination(*chosen, *self);
            // Set once the reservation has succeeded. It is what lets didFinish replace an
            // existing file.
            self->chosenByUser_ = true;
            self->begin(*chosen, expected);
        } catch (const std::exception& error) {
            self->fail(describe(error));
            return answer(std::nullopt);
        }
        answer(self->partialFile.get());
    });
}

// The state changes last: if reserving the partial file throws, the item is still Preparing and
// the caller can fail it.
void DownloadItem::begin(const fs::path& target, std::optional<std::int64_t> expected) {
    destination.set(target);
    filename.set(target.filename().string());
    auto owner = owner_.lock();
    partialFile.set(owner ? std::optional(owner->reservePartialFile(target, *this)) : std::nullopt);
    if (expected && *expected > 0) expectedBytes.set(expected);
    state.set(Downloading{});
}

void DownloadItem::updateProgress(std::int64_t received, std::int64_t total) {
    if (!isActive()) return;
    receivedBytes.set(std::max<std::int64_t>(0, received));
    // An unknown total clears the size that begin may have set, so the fraction becomes unknown
    // too.
    expectedBytes.set(total > 0 ? std::optional(total) : std::nullopt);
}

// Ending.

void DownloadItem::didFinish() {
    if (!isActive()) return;
    task_.reset();
    auto owner = owner_.lock();
    if (!partialFile.get() || !destination.get() || !owner) return fail("The file was not saved.");
    // A copy, because partialFile is cleared before the item ends.
    const fs::path partial = *partialFile.get();
    // A private window's files carry nothing of where they came from.
    if (owner->file()) file_places::markDownloaded(partial, sourceURL, pageURL);
    fs::path final;
    try {
        // A file may appear at the free name meanwhile: never replace one the user did not choose.
        for (int attempt = 0;; ++attempt) {
            // Asked again on each attempt, since a name that was free before may have been taken.
            final = owner->finalPlace(*destination.get(), chosenByUser_, *this);
            try {
                // A plain rename replaces an existing file, so it is used only for the exact place
                // the user chose. Any other place, even for a chosen download, goes through the
                // move that never replaces.
                if (final == *destination.get() && chosenByUser_) {
                    std::error_code failed;
                    fs::rename(partial, final, failed);
                    if (failed) throw FileError(failed.value(), final);
                } else {
                    file_places::moveWithoutReplacing(partial, final);
                }
                break;
            } catch (const FileError& error) {
                // Only "already exists" is worth another try. Attempts 0, 1 and 2 go round again,
                // the fourth gives up, and other errors end the loop at once.
                if (error.code() != EEXIST || attempt == 3) throw;
            }
        }
    } catch (const std::exception& error) {
        removePartial(partial);
        partialFile.set(std::nullopt);
        return fail("The file could not be saved. " + describe(error));
    }
    destination.set(final);
    filename.set(final.filename().string());
    partialFile.set(std::nullopt);
    std::error_code unreadable;
    auto size = fs::file_size(final, unreadable);
    // The size on disk replaces the engine's last count; if it cannot be read, that count stays.
    if (!unreadable) receivedBytes.set(static_cast<std::int64_t>(size));
    // The item ends before onFinish runs, so the callback sees the final name, the Finished state
    // and released claims.
    end(Finished{});
    if (owner->onFinish) owner->onFinish(*this);
}

void DownloadItem::didFail(bool cancelled, const std::string& description) {
    // While stopping for quit, the engine's report is ignored; otherwise it could mark the item
    // Cancelled before stopForQuit gives it its own message.
    if (!isActive() || stoppingForQuit_) return;
    if (cancelled) {
        task_.reset();
        removePartial(partialFile.get());
        partialFile.set(std::nullopt);
        return end(Cancelled{});
    }
    stopped(description);
    if (auto owner = owner_.lock(); owner && owner->onFailure) owner->onFailure(*this, description);
}

// Deletes the partial file but does not call onFailure. didFail adds that call itself, and a stop
// for quit goes without it.
void DownloadItem::stopped(const std::string& message) {
    if (!isActive()) return;
    task_.reset();
    removePartial(partialFile.get());
    partialFile.set(std::nullopt);
    end(Failed{message});
}

// Unlike stopped, this reports to onFailure, leaves the partial file alone and does not check that
// the item is active, so callers check first.
void DownloadItem::fail(const std::string& message) {
    task_.reset();
    end(Failed{message});
    if (auto owner = owner_.lock(); owner && owner->onFailure) owner->onFailure(*this, message);
}

void DownloadItem::cancelBeforeStart() {
    // Does nothing if the item has moved on meanwhile. No partial file is reserved while
    // Preparing, so there is none to delete.
    if (!std::holds_alternative<Preparing>(state.get())) return;
    end(Cancelled{});
}

// The end time is set and the claims released before the state changes, so whatever reacts to the
// new state finds both settled. During the release, isActive is still true.
void DownloadItem::end(State next) {
    finishedAt.set(now());
    releaseClaims();
    state.set(std::move(next));
}

void DownloadItem::releaseClaims() {
    if (auto owner = owner_.lock()) owner->release(*this);
}

void DownloadItem::cancel(std::function<void()> completion) {
    if (!isActive()) {
        if (completion) completion();
        return;
    }
    // Kept for `finish`, which deletes the file once the engine has let go of it. This method does
    // not use end, because that would release the claims at once, while the file is still there.
    auto partial = partialFile.get();
    partialFile.set(std::nullopt);
    finishedAt.set(now());
    // Set before the engine is told, so its own report of the cancellation meets an inactive item
    // in didFail.
    state.set(Cancelled{});
    // Holds the item weakly: the partial file is deleted and the completion runs even if the item
    // is gone by then.
    auto finish = [weak = weak_from_this(), partial, completion] {
        removePartial(partial);
        auto self = weak.lock();
        if (self) self->releaseClaims();
        if (completion) completion();
    };
    if (!task_) return finish();
    auto task = std::move(task_);
    DownloadTask* engine = task.get();
    // The task lives until the engine has answered.
    auto kept = std::make_shared<std::unique_ptr<DownloadTask>>(std::move(task));
    engine->cancel([kept, finish] {
        finish();
        // The engine may still be inside the task when it calls back. The posted copy keeps the
        // task alive until the main loop runs again, so it is not destroyed under its own call.
        main_loop::post([kept] {});
    });
}

void DownloadItem::stopForQuit(std::function<void()> completion) {
    if (!isActive()) return completion();
    // An item still Preparing, or one without a task, has no transfer to stop and ends as
    // Cancelled. One that is Downloading ends as Failed with the quit message. The completion must
    // be callable here, since it is run without a check.
    if (!std::holds_alternative<Downloading>(state.get()) || !task_) return cancel(std::move(completion));
    stoppingForQuit_ = true;
    task_->cancel([weak = weak_from_this(), completion] {
        if (auto self = weak.lock()) self->stopped(kStoppedForQuit);
        completion();
    });
}

void DownloadItem::discardPartialFile() {
    // An active item's partial file may still be written to, so it is left alone. An item restored
    // from an "active" record can still name one, and this is where it goes.
    if (isActive()) return;
    removePartial(partialFile.get());
    partialFile.set(std::nullopt);
}

}  // namespace vesk
