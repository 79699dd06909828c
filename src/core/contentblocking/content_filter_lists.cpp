/*
 * Joins the addresses in the preferences with a saved state for each and publishes the result as
 * `lists`. An update runs from update to a worker thread, back to finish on the main loop, and on
 * to the engine's compile. The outcome goes through edit into stored_ and is published again by
 * reload, then save queues the write. The worker and the write queue get copies, so stored_ and
 * the published values stay with the main loop.
 */
#include "core/contentblocking/content_filter_lists.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <glib.h>

#include "core/files/private_files.h"

namespace vesk {
namespace {

using filter_lists::ListState;

// How often the lists are checked for being due; isDue decides whether a list is then downloaded.
constexpr std::chrono::hours kRefreshCheck{6};

struct Downloaded {
    list_download::Result result;
    std::optional<std::string> problem;
};

// Runs on the worker thread. Exceptions become a problem sentence here, because one that left a
// detached thread would end the process.
Downloaded fetchAndPrepare(const ContentFilterLists::Download& download, const list_download::Request& request) {
    try {
        auto result = download(request);
        // An unchanged answer brings no new rules, so it must skip prepare, which would refuse an
        // empty body as not being a list.
        if (result.unchanged) return {std::move(result), std::nullopt};
        auto prepared = filter_lists::prepare(result.body);
        result.body = std::move(prepared.rules);
        return {std::move(result), std::move(prepared.refusal)};
    } catch (const std::exception& error) {
        return {{}, std::string(error.what())};
    }
}

}  // namespace

ContentFilterLists::ContentFilterLists(Preferences& preferences, std::filesystem::path stateFile, Engine engine,
                                       Download download, std::function<Date()> now)
    : preferences_(preferences),
      stateFile_(std::move(stateFile)),
      engine_(std::move(engine)),
      download_(download ? std::move(download) : Download(&list_download::fetch)),
      now_(now ? std::move(now) : std::function<Date()>(&vesk::now)) {
    private_files::removeStaleTemporaries({stateFile_});
    // The states must be in stored_ before reload below, or the lists would be published as not
    // compiled.
    if (auto bytes = private_files::read(stateFile_)) readStates(*bytes);
    enabled.set(preferences_.get(filter_lists::kBlockKey, true));
    reload();
    preferenceChanges_ += preferences_.changed().connect(life_.guard([this](const std::string& key) {
        if (key == filter_lists::kBlockKey) enabled.set(preferences_.get(filter_lists::kBlockKey, true));
        if (key == filter_lists::kListsKey) reload();
    }));
}

// Ends the lifetime before any member is destroyed, since callbacks held by the worker, the engine
// and the timer capture `this`.
ContentFilterLists::~ContentFilterLists() { life_.end(); }

std::vector<std::string> ContentFilterLists::addresses() const {
    return preferences_.get(filter_lists::kListsKey, std::vector<std::string>{filter_lists::kDefaultList});
}

void ContentFilterLists::reload() {
    std::vector<ListState> shown;
    for (const auto& address : addresses()) {
        auto found = std::find_if(stored_.begin(), stored_.end(),
                                  [&](const ListState& list) { return list.address == address; });
        // An address without a saved state is shown with a fresh one, which is not put into
        // stored_ until edit first changes it.
        shown.push_back(found == stored_.end() ? ListState{address} : *found);
    }
    // Publishing just on a difference keeps a second reload, such as the one from the preference
    // signal, from notifying observers again.
    if (shown != lists.get()) lists.set(std::move(shown));
}

void ContentFilterLists::setEnabled(bool on) {
    preferences_.set(filter_lists::kBlockKey, on);
    enabled.set(on);
    if (on) updateDue();
}

std::optional<std::string> ContentFilterLists::add(const std::string& address) {
    std::string trimmed = address;
    // For input of blanks alone the first erase empties the string; the second search then finds
    // nothing, and npos + 1 wraps to 0, which erases nothing more. The empty address is refused
    // below.
    trimmed.erase(0, trimmed.find_first_not_of(" \t\n"));
    trimmed.erase(trimmed.find_last_not_of(" \t\n") + 1);
    if (auto problem = filter_lists::addressProblem(trimmed)) return problem;
    auto current = addresses();
    if (std::find(current.begin(), current.end(), trimmed) != current.end()) return "That list is already in use.";
    current.push_back(trimmed);
    preferences_.set(filter_lists::kListsKey, current);
    // Comes before update, which looks up the address's state in `lists`.
    reload();
    update(trimmed);
    return std::nullopt;
}

void ContentFilterLists::remove(const std::string& address) {
    auto current = addresses();
    std::erase(current, address);
    preferences_.set(filter_lists::kListsKey, current);
    if (engine_.forget) engine_.forget(filter_lists::identifier(address));
    std::erase_if(stored_, [&](const ListState& list) { return list.address == address; });
    save();
    reload();
}

void ContentFilterLists::updateDue() {
    if (!enabled.get()) return;
    for (const auto& list : lists.get())
        if (filter_lists::isDue(list, now_())) update(list.address);
}

void ContentFilterLists::updateNow() {
    // Ignores both the due date and the blocking switch, unlike updateDue.
    for (const auto& list : lists.get()) update(list.address);
}

void ContentFilterLists::startRefreshing() {
    updateDue();
    refresh_.repeat(kRefreshCheck, life_.guard([this] { updateDue(); }));
}

std::vector<std::string> ContentFilterLists::compiledIdentifiers() const {
    std::vector<std::string> identifiers;
    // A list whose latest update failed keeps `compiled`, so its earlier filter is still named
    // here.
    for (const auto& list : lists.get())
        if (list.compiled) identifiers.push_back(filter_lists::identifier(list.address));
    return identifiers;
}

void ContentFilterLists::update(const std::string& address) {
    // One update at a time for an address; it leaves the set when finish, or the compile it
    // started, is done.
    if (updating.get().contains(address)) return;
    updating.update([&](auto& set) { set.insert(address); });
    list_download::Request request{address, std::nullopt, nullptr};
    // The date is sent just for a compiled list. Otherwise the server could answer "unchanged" and
    // leave the list without a filter.
    for (const auto& list : lists.get())
        if (list.address == address && list.compiled) request.lastModified = list.lastModified;
    // A thread of its own: a slow server never holds up the states' writes or the quit.
    std::thread([download = download_, request, done = life_.guard([this, address](Downloaded downloaded) {
        finish(address, std::move(downloaded.result), std::move(downloaded.problem));
    })]() mutable {
        auto downloaded = std::make_shared<Downloaded>(fetchAndPrepare(download, request));
        // Goes back to the main loop before touching the object; the shared pointer lets copies of
        // the callable share one rule body.
        main_loop::post([done = std::move(done), downloaded]() mutable { done(std::move(*downloaded)); });
    }).detach();
}

void ContentFilterLists::finish(const std::string& address, list_download::Result result,
                                std::optional<std::string> problem) {
    auto done = [this, address] {
        updating.update([&](auto& set) { set.erase(address); });
        save();
    };
    // Nothing to compile. Without a problem the date moves on, so the list is not due again at
    // once; with one the old date stays, and a list that was due is tried again at the next check.
    if (problem || result.unchanged || !engine_.compile) {
        edit(address, [&](ListState& list) {
            list.problem = problem;
            if (!problem) list.updatedAt = now_();
        });
        return done();
    }
    auto rules = std::make_shared<const std::string>(std::move(result.body));
    engine_.compile(
        filter_lists::identifier(address), rules,
        life_.guard([this, address, done, modified = result.lastModified](std::optional<std::string> error) {
            edit(address, [&](ListState& list) {
                // A failed compile changes the problem text alone. The old lastModified stays too,
                // so the next request does not claim to have the version that could not be used.
                if (error) {
                    list.problem = "The list could not be used (" + *error + "). Check the list\u2019s address.";
                    return;
                }
                list.problem = std::nullopt;
                list.updatedAt = now_();
                list.lastModified = modified;
                list.compiled = true;
            });
            done();
        }));
}

void ContentFilterLists::edit(const std::string& address, const std::function<void(ListState&)>& change) {
    auto found =
        std::find_if(stored_.begin(), stored_.end(), [&](const ListState& list) { return list.address == address; });
    // insert may move the vector's elements, so its returned iterator replaces the old one.
    if (found == stored_.end()) found = stored_.insert(stored_.end(), ListState{address});
    change(*found);
    reload();
}

void ContentFilterLists::readStates(const std::string& bytes) {
    int skipped = 0;
    stored_ = filter_lists::decode(bytes, &skipped);
    if (skipped == 0) return;
    // A copy keeps what was left out before the next save rewrites the file without it.
    std::string sentence = "The filter lists\u2019 saved states could not all be read and were left out.";
    auto aside = private_files::datedAsideName(stateFile_, std::chrono::system_clock::now());
    // Saving stays off until the copy is written. If no name is found or the write fails, save
    // does nothing from then on and the damaged original is not overwritten.
    saves_ = false;
    if (aside) {
        try {
            private_files::write(bytes, *aside);
            saves_ = true;
        } catch (const FileError& error) {
            g_warning("Vesk content filters: %s", error.what());
        }
    }
    // saves_ is true here just when `aside` holds a name, so reading it is valid.
    sentence += saves_ ? " The original file was kept as \u201C" + aside->filename().string() + "\u201D."
                       : std::string(" The original file is preserved.");
    g_warning("Vesk content filters: %s", sentence.c_str());
    problem_ = sentence;
}

void ContentFilterLists::save() {
    if (!saves_) return;
    // The states are encoded now, on the calling thread; the queued job holds its own bytes and
    // path and does not touch stored_.
    queue_.async([bytes = filter_lists::encode(stored_), file = stateFile_] {
        try {
            private_files::createFolder(file.parent_path());
            private_files::write(bytes, file);
        } catch (const std::exception&) {
            // The states are written again with the next change; the compiled filters stay either way.
        }
    });
}

}  // namespace vesk
