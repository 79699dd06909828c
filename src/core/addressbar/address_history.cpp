#include "core/addressbar/address_history.h"

#include <algorithm>
#include <thread>

#include "core/base/main_loop.h"
#include "core/grouping/tab_clustering.h"

namespace vesk {
namespace {

void onDetachedThread(std::function<void()> job) { std::thread(std::move(job)).detach(); }

}  // namespace

AddressHistory::AddressHistory() : AddressHistory(onDetachedThread) {}

AddressHistory::AddressHistory(Background background) : background_(std::move(background)) {}

void AddressHistory::record(const HistoryVisit& visit) {
    AddressIndexRow row = AddressIndexRow::of(visit);
    bool folded = visit.visitCount > 1;
    index_.add(row, folded);
    if (pending_) pending_->push_back(Added{std::move(row), folded});
}

void AddressHistory::restore(const std::vector<HistoryVisit>& visits) {
    std::vector<const HistoryVisit*> ordered;
    for (const HistoryVisit& visit : visits) ordered.push_back(&visit);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const HistoryVisit* a, const HistoryVisit* b) { return a->visitedAt < b->visitedAt; });
    for (const HistoryVisit* visit : ordered) {
        AddressIndexRow row = AddressIndexRow::of(*visit);
        index_.add(row, false);
        if (pending_) pending_->push_back(Added{std::move(row), false});
    }
}

void AddressHistory::hide(const std::string& address) {
    std::string key = tab_clustering::normalizeURL(address);
    index_.hide(key);
    if (pending_) pending_->push_back(Hidden{std::move(key)});
}

void AddressHistory::build(std::vector<AddressIndexRow> rows) { build(std::move(rows), {}); }

void AddressHistory::build(std::vector<AddressIndexRow> rows, std::function<void()> done) {
    std::uint64_t generation = buildGeneration_.next();
    pending_.emplace();
    std::weak_ptr<AddressHistory> weak = weak_from_this();
    background_([rows = std::move(rows), weak, generation, done = std::move(done), background = background_]() mutable {
        auto built = std::make_shared<AddressHistoryIndex>(rows, now());
        rows.clear();
        main_loop::post([weak, generation, built, done = std::move(done), background]() mutable {
            if (auto self = weak.lock()) self->install(*built, generation);
            // The index it replaced, or a build nobody took, is freed off the main loop.
            background([left = std::move(built)] {});
            if (done) done();
        });
    });
}

void AddressHistory::install(AddressHistoryIndex& built, std::uint64_t generation) {
    if (!buildGeneration_.isCurrent(generation)) return;
    for (const Change& change : *pending_) {
        if (const auto* added = std::get_if<Added>(&change)) {
            built.add(added->row, added->folded);
        } else {
            built.hide(std::get<Hidden>(change).key);
        }
    }
    pending_.reset();
    std::swap(index_, built);
    installed_.emit();
}

}  // namespace vesk
