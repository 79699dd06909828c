/*
 * Converts a PageContext to and from JSON, with four strings that must be present and four flags
 * that may be missing. Both functions spell out the keys, so a renamed key must change in each.
 */
#include "core/records/page_context.h"

namespace vesk {

void to_json(Json& out, const PageContext& context) {
    out = {{"url", context.url}, {"title", context.title}, {"text", context.text}, {"selection", context.selection}};
    auto flag = [&](const char* key, const std::optional<bool>& value) {
        // A flag without a value leaves its key out, while false is written, so the two stay
        // distinct in the JSON.
        if (value) out[key] = *value;
    };
    flag("textUnavailable", context.textUnavailable);
    flag("isSensitive", context.isSensitive);
    flag("isPrivate", context.isPrivate);
    flag("textWithheld", context.textWithheld);
}

void from_json(const Json& in, PageContext& context) {
    // A missing string key throws, and the fields assigned before it keep their new values.
    context.url = in.at("url").get<std::string>();
    context.title = in.at("title").get<std::string>();
    context.text = in.at("text").get<std::string>();
    context.selection = in.at("selection").get<std::string>();
    context.textUnavailable = json::optionalBoolean(in, "textUnavailable");
    context.isSensitive = json::optionalBoolean(in, "isSensitive");
    context.isPrivate = json::optionalBoolean(in, "isPrivate");
    context.textWithheld = json::optionalBoolean(in, "textWithheld");
}

}  // namespace vesk
