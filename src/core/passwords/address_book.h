#pragma once
// The app-wide model of saved addresses: publishes them and the last problem, saves, removes, and
// tells which saved address already holds a form's. Main thread; the store's calls run in order on
// a worker and answer on the main loop.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/lifetime.h"
#include "core/base/outcome.h"
#include "core/base/published.h"
#include "core/base/serial_queue.h"
#include "core/passwords/address_store.h"
#include "core/passwords/password_records.h"

namespace vesk {

class AddressBook {
public:
    explicit AddressBook(std::shared_ptr<AddressStore> store);
    ~AddressBook();
    AddressBook(const AddressBook&) = delete;
    AddressBook& operator=(const AddressBook&) = delete;

    // Over the running profile's keyring items or "addresses.json" of its folder; over that file in test runs.
    static AddressBook& shared();

    Published<std::vector<SavedAddress>> addresses;
    Published<std::optional<std::string>> problem;
    bool loaded() const { return loaded_; }

    void reload(std::function<void()> done = {});
    // Adds the address under a new id when it has none, else replaces the one with its id; answers the
    // address as saved.
    void save(SavedAddress address, std::function<void(Outcome<SavedAddress>)> done = {});
    void remove(const std::string& id, std::function<void(Outcome<Done>)> done = {});
    // The saved address that already holds every field `address` has, if any.
    std::optional<SavedAddress> holding(const SavedAddress& address) const;

private:
    void changed(Outcome<std::vector<SavedAddress>> outcome);

    std::shared_ptr<AddressStore> store_;
    bool loaded_ = false;
    Lifetime life_;
    SerialQueue queue_{"vesk.addresses"};  // last: its jobs finish before the store goes
};

}  // namespace vesk
