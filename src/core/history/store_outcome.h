#pragma once
// The result of store work as the history model receives it on the main loop: a value, or the
// failure's description and whether the disk was full.

#include <exception>
#include <optional>
#include <string>

#include "core/files/private_files.h"
#include "core/history/history_store.h"

namespace vesk {

template <class T>
struct Outcome {
    std::optional<T> value;
    std::string error;
    bool outOfSpace = false;
    bool failed() const { return !value; }
};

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
