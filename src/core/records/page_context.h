#pragma once
// A snapshot of one page for prompts: what a tab's context script read, and how far it may go.

#include <optional>
#include <string>

#include "core/base/json.h"

namespace vesk {

struct PageContext {
    std::string url;
    std::string title;
    std::string text;
    std::string selection;
    std::optional<bool> textUnavailable;  // the page did not answer in time
    std::optional<bool> isSensitive;      // the page shows a password, payment or one-time-code field
    std::optional<bool> isPrivate;        // the page belongs to a private tab
    std::optional<bool> textWithheld;     // set only by the model-input filter

    bool operator==(const PageContext&) const = default;
};

// The four texts are always written and required when read; the flags only when set.
void to_json(Json& out, const PageContext& context);
// Throws when "url", "title", "text" or "selection" is missing or not text.
void from_json(const Json& in, PageContext& context);

}  // namespace vesk
