#pragma once
// The filter lists in use: downloaded when due (weekly, with `If-Modified-Since`) or when asked,
// checked against the limits, handed to the engine to compile, and their states kept in the cache
// folder. A list that fails keeps its last good filter and says why.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/serial_queue.h"
#include "core/base/timer.h"
#include "core/contentblocking/filter_lists.h"
#include "core/contentblocking/list_download.h"
#include "core/files/preferences.h"

namespace vesk {

class ContentFilterLists {
public:
    // What the engine does with a list: compile `rules` under `identifier` (an error sentence, or
    // nothing, to `done` on the main loop), and forget a compiled one.
    struct Engine {
        std::function<void(const std::string& identifier, std::shared_ptr<const std::string> rules,
                           std::function<void(std::optional<std::string> error)> done)>
            compile;
        std::function<void(const std::string& identifier)> forget;
    };
    using Download = std::function<list_download::Result(const list_download::Request&)>;

    // The states are read from and written to `stateFile`; `download` is the real one when none.
    ContentFilterLists(Preferences& preferences, std::filesystem::path stateFile, Engine engine,
                       Download download = nullptr, std::function<Date()> now = nullptr);
    ~ContentFilterLists();

    // The lists in use, in the order of the setting.
    Published<std::vector<filter_lists::ListState>> lists;
    // Addresses being downloaded or compiled now.
    Published<std::set<std::string>> updating;
    // Whether blocking is on; follows the setting.
    Published<bool> enabled;

    void setEnabled(bool on);
    // Adds a list by address and downloads it; answers why it cannot be added.
    std::optional<std::string> add(const std::string& address);
    void remove(const std::string& address);
    // Downloads the lists that are due; `updateNow` every list.
    void updateDue();
    void updateNow();
    // Downloads what is due now and then every few hours while the browser runs.
    void startRefreshing();
    // The engine's identifiers of the lists that have a compiled filter.
    std::vector<std::string> compiledIdentifiers() const;
    // Why the saved states could not all be read, for the user; the file was copied aside first.
    const std::optional<std::string>& problem() const { return problem_; }
    // Waits for the states' queued writes (tests).
    void flush() { queue_.flush(); }

private:
    std::vector<std::string> addresses() const;
    void reload();
    void update(const std::string& address);
    void finish(const std::string& address, list_download::Result result, std::optional<std::string> problem);
    void edit(const std::string& address, const std::function<void(filter_lists::ListState&)>& change);
    void readStates(const std::string& bytes);
    void save();

    Preferences& preferences_;
    std::filesystem::path stateFile_;
    Engine engine_;
    Download download_;
    std::function<Date()> now_;
    std::vector<filter_lists::ListState> stored_;  // every state read, lists no longer in use too
    std::optional<std::string> problem_;
    bool saves_ = true;  // false when a damaged file could not be copied aside
    OwnedTimer refresh_;
    Subscriptions preferenceChanges_;
    SerialQueue queue_{"Vesk.contentfilters"};
    Lifetime life_;
};

}  // namespace vesk
