#pragma once
// The failure texts of the background browser, and the outcome of its asynchronous steps.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/base/json.h"

namespace vesk::web {

// A failure the background browser words itself; what() is exactly its message.
class BackgroundBrowserFailure : public std::runtime_error {
public:
    explicit BackgroundBrowserFailure(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

// The end of an asynchronous step: a value, or the text of its failure.
struct Outcome {
    std::optional<std::string> error;
    Json value;

    static Outcome success(Json result = nullptr) { return {std::nullopt, std::move(result)}; }
    static Outcome failure(std::string text) { return {std::move(text), nullptr}; }
    bool ok() const { return !error; }
};

using Then = std::function<void(Outcome)>;

}  // namespace vesk::web
