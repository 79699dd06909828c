#pragma once
// The result of work that can fail: a value, or the sentence that says why there is none.

#include <exception>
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

// What `work` returns, or the sentence of the exception it threw.
template <class Work>
auto attempted(Work work) -> Outcome<decltype(work())> {
    try {
        return Outcome<decltype(work())>::success(work());
    } catch (const std::exception& error) {
        return Outcome<decltype(work())>::failure(error.what());
    }
}

}  // namespace vesk
