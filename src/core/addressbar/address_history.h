#pragma once
// The owner of the live address index, fed by the history model: visits as they are recorded,
// addresses hidden and restored, and full rebuilds that run off the main thread while the live
// index keeps serving. Main thread only, except the build itself.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <sigc++/signal.h>

#include "core/addressbar/address_history_index.h"
#include "core/base/async.h"
#include "core/history/address_feed.h"

namespace vesk {

class AddressHistory : public AddressFeed, public std::enable_shared_from_this<AddressHistory> {
public:
    // Runs a build job somewhere other than the main thread; a detached thread unless replaced.
    using Background = std::function<void(std::function<void()> job)>;

    AddressHistory();
    explicit AddressHistory(Background background);

    const AddressHistoryIndex& index() const { return index_; }
    bool isBuilding() const { return pending_.has_value(); }
    // Emitted after a rebuilt index replaced the live one.
    sigc::signal<void()>& installed() { return installed_; }

    void record(const HistoryVisit& visit) override;
    void restore(const std::vector<HistoryVisit>& visits) override;
    void hide(const std::string& address) override;
    void build(std::vector<AddressIndexRow> rows) override;
    // `done` runs on the main loop once the build was installed or dropped for a newer one.
    void build(std::vector<AddressIndexRow> rows, std::function<void()> done);

private:
    struct Added {
        AddressIndexRow row;
        bool folded;
    };
    struct Hidden {
        std::string key;
    };
    using Change = std::variant<Added, Hidden>;

    // Takes `built` as the live index and leaves the one it replaced there.
    void install(AddressHistoryIndex& built, std::uint64_t generation);

    Background background_;
    AddressHistoryIndex index_;
    std::optional<std::vector<Change>> pending_;
    Generation buildGeneration_;
    sigc::signal<void()> installed_;
};

}  // namespace vesk
