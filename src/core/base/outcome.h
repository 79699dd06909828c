#pragma once
// The result of work that can fail: a value, or the sentence that says why there is none.

#include <optional>
#include <string>
#include <utility>

namespace vesk {

template <class T>
struct Outcome {
    std::optional<T> value;
    std::string error;
    // The failure came from a full disk.
    bool outOfSpace = false;

    bool ok() const { return value.has_value(); }
    bool failed() const { return !value; }
    static Outcome success(T result) { return {std::move(result), {}}; }
    static Outcome failure(std::string message) { return {std::nullopt, std::move(message)}; }
};

}  // namespace vesk
