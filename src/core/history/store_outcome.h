#pragma once
// Store work whose result or failure the history model receives on the main loop.

#include <exception>
#include <optional>
#include <string>

#include "core/base/outcome.h"
#include "core/files/private_files.h"
#include "core/history/history_store.h"

namespace vesk {

// Runs store work and keeps its result or its failure for the main loop.
template <class Work>
auto guarded(Work work) {
    return [work = std::move(work)](HistoryStore& store) mutable {
        using T = decltype(work(store));
        Outcome<T> outcome;
        try {
            outcome.value = work(store);
        } catch (const std::exception& error) {
            outcome.error = error.what();
            outcome.outOfSpace = isOutOfSpace(error);
        }
        return outcome;
    };
}

}  // namespace vesk
