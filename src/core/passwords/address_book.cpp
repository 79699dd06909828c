/*
 * Publishes a sorted copy of the saved addresses and keeps it in step with a store. Store calls
 * run as jobs on a queue, and their results come back through guarded callbacks that publish the
 * new list or the problem. After a write the job reads the whole list again, so the published copy
 * comes from the store, not from a local edit.
 */
#include "core/passwords/address_book.h"

#include <algorithm>

#include <unistd.h>

#include "core/base/identifiers.h"
#include "core/files/library_paths.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

// Lower case keeps "anna" ahead of "Bert"; the stable sort leaves equal titles in the store's
// order.
std::vector<SavedAddress> sorted(std::vector<SavedAddress> addresses) {
    std::stable_sort(addresses.begin(), addresses.end(), [](const SavedAddress& a, const SavedAddress& b) {
        return unicode::lowercased(a.title()) < unicode::lowercased(b.title());
    });
    return addresses;
}

}  // namespace

AddressBook::AddressBook(std::shared_ptr<AddressStore> store) : store_(std::move(store)) {}

// The queued callbacks capture `this` and are wrapped by `life_`, which is ended here before the
// members go.
AddressBook::~AddressBook() { life_.end(); }

AddressBook& AddressBook::shared() {
    // Built on the first call and never deleted, so its destructor does not run at exit.
    static AddressBook* book = [] {
        if (library_paths::isTestRun()) {
            // The process id keeps test runs going on at the same time out of each other's file.
            auto name = "vesk-test-addresses-" + std::to_string(::getpid()) + ".json";
            return new AddressBook(std::make_shared<FileAddressStore>(library_paths::testSupport() / name));
        }
        return new AddressBook(std::make_shared<KeyringOrFileAddressStore>(
            library_paths::profileFolder() / "addresses.json", library_paths::profile()));
    }();
    return *book;
}

void AddressBook::changed(Outcome<std::vector<SavedAddress>> outcome) {
    // Set on failure too: it tells that an answer came, not that the list was read.
    loaded_ = true;
    if (outcome.ok()) {
        addresses.set(sorted(std::move(*outcome.value)));
        problem.set(std::nullopt);
    } else {
        // The addresses published earlier stay as they are.
        problem.set(outcome.error);
    }
}

void AddressBook::reload(std::function<void()> done) {
    // The job holds its own share of the store and not `this`, so the store lives until the job is
    // done.
    queue_.async([store = store_] { return attempted([&] { return store->all(); }); },
                 life_.guard([this, done = std::move(done)](Outcome<std::vector<SavedAddress>> outcome) {
                     changed(std::move(outcome));
                     if (done) done();
                 }));
}

void AddressBook::save(SavedAddress address, std::function<void(Outcome<SavedAddress>)> done) {
    auto cleaned = SavedAddress::cleaned(std::move(address));
    // Here `done` runs at once, before save returns, and nothing is queued.
    if (!cleaned) {
        if (done) done(Outcome<SavedAddress>::failure("An address needs at least one field."));
        return;
    }
    // Set before the job copies the address, so the stored record and the one given to `done` have
    // the same id. An existing id is kept.
    if (cleaned->id.empty()) cleaned->id = newUUID();
    struct Saved {
        Outcome<SavedAddress> saved;
        Outcome<std::vector<SavedAddress>> all;
    };
    queue_.async(
        [store = store_, address = *cleaned] {
            auto saved = attempted([&] {
                store->put(address);
                return address;
            });
            return Saved{saved, attempted([&] { return store->all(); })};
        },
        life_.guard([this, done = std::move(done)](Saved result) {
            // The list is updated before `done` runs, so the caller finds the new one. A failed
            // write goes to `done` alone, leaving list and problem unchanged; if only the second
            // read fails, `done` still gets success and `problem` gets the error.
            if (result.saved.ok()) changed(std::move(result.all));
            if (done) done(std::move(result.saved));
        }));
}

void AddressBook::remove(const std::string& id, std::function<void(Outcome<Done>)> done) {
    struct Removed {
        Outcome<Done> removed;
        Outcome<std::vector<SavedAddress>> all;
    };
    queue_.async(
        [store = store_, id] {
            auto removed = attempted([&] {
                store->remove(id);
                return Done{};
            });
            return Removed{removed, attempted([&] { return store->all(); })};
        },
        life_.guard([this, done = std::move(done)](Removed result) {
            // Follows the same order as save: list first, then `done`, and no list change after a
            // failed removal.
            if (result.removed.ok()) changed(std::move(result.all));
            if (done) done(std::move(result.removed));
        }));
}

std::optional<SavedAddress> AddressBook::holding(const SavedAddress& address) const {
    // Searches the published copy, not the store; if several entries cover the address, the first
    // by title is returned.
    for (const auto& saved : addresses.get()) {
        if (address.isCoveredBy(saved)) return saved;
    }
    return std::nullopt;
}

}  // namespace vesk
