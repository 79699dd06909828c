#pragma once
// The page kit: one script object per document that finds text quotes, describes ranges and
// paints highlights, run on demand in the browser's script world.

#include <functional>
#include <optional>
#include <string>

#include <webkit/webkit.h>

#include "core/base/json.h"

namespace vesk::web {

// A passage of a page, found by its whitespace-free text and its surroundings.
struct TextQuote {
    std::string exact;
    std::string prefix;
    std::string suffix;
    std::optional<long> start;
    std::optional<long> end;
    bool caseInsensitive = false;

    // The quote as the kit takes it.
    Json argument() const;
    // From a kit answer: needs a non-empty "exact"; case-insensitivity is off.
    static std::optional<TextQuote> fromScript(const Json& answer);
    bool operator==(const TextQuote&) const = default;
};

void to_json(Json& out, const TextQuote& quote);
// Throws unless "exact", "prefix", "suffix" and "caseInsensitive" are present.
void from_json(const Json& in, TextQuote& quote);

namespace page_kit {

inline constexpr const char* kHandler = "veskPageKit";

// The kit's source text.
const std::string& source();

// Registers the kit's message handler once per manager; `scrolled` runs for each redraw request.
void install(WebKitUserContentManager* manager, std::function<void()> scrolled);

// Runs `body` with `kit` in scope, in the main frame and the browser's world.
void run(WebKitWebView* view, const std::string& body, const Json& arguments,
         std::function<void(std::optional<Json> value, std::optional<std::string> error)> done);

}  // namespace page_kit
}  // namespace vesk::web
