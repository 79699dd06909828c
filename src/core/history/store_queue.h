#pragma once
// One link of the history store's queue: the work runs there, its answer on the main loop.

#include "core/base/lifetime.h"
#include "core/history/history_store.h"

namespace vesk {

// Runs `work` on the store's queue, then `done` with its result on the main loop while `life`
// lasts, after every earlier link.
template <class Work, class Done>
void onStoreQueue(HistoryStore& store, const Lifetime& life, Work work, Done done) {
    HistoryStore* target = &store;  // the queue runs its jobs before the store goes
    store.queue().async([target, work = std::move(work)]() mutable { return work(*target); },
                        life.guard([done = std::move(done)](auto result) mutable { done(std::move(result)); }));
}

}  // namespace vesk
