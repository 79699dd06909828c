#include "web/page/page_kit.h"

#include "web/page/bounded_script.h"
#include "web/runtime/page_scripts.h"

namespace vesk::web {

Json TextQuote::argument() const {
    Json out{{"exact", exact}, {"prefix", prefix}, {"suffix", suffix}, {"caseInsensitive", caseInsensitive}};
    if (start) out["start"] = *start;
    if (end) out["end"] = *end;
    return out;
}

std::optional<TextQuote> TextQuote::fromScript(const Json& answer) {
    if (!answer.is_object()) return std::nullopt;
    auto exact = json::optionalString(answer, "exact");
    if (!exact || exact->empty()) return std::nullopt;
    TextQuote quote;
    quote.exact = *exact;
    quote.prefix = json::string(answer, "prefix");
    quote.suffix = json::string(answer, "suffix");
    if (auto start = json::optionalNumber(answer, "start")) quote.start = long(*start);
    if (auto end = json::optionalNumber(answer, "end")) quote.end = long(*end);
    return quote;
}

void to_json(Json& out, const TextQuote& quote) { out = quote.argument(); }

void from_json(const Json& in, TextQuote& quote) {
    quote.exact = in.at("exact").get<std::string>();
    quote.prefix = in.at("prefix").get<std::string>();
    quote.suffix = in.at("suffix").get<std::string>();
    quote.caseInsensitive = in.at("caseInsensitive").get<bool>();
    quote.start = json::optionalInteger(in, "start");
    quote.end = json::optionalInteger(in, "end");
}

namespace page_kit {

const std::string& source() {
    static const std::string text = scriptSource("page_kit.js");
    return text;
}

void install(WebKitUserContentManager* manager, std::function<void()> scrolled) {
    if (g_object_get_data(G_OBJECT(manager), "vesk-page-kit")) return;
    g_object_set_data(G_OBJECT(manager), "vesk-page-kit", GINT_TO_POINTER(1));
    onScriptMessage(manager, kHandler, [scrolled = std::move(scrolled)](const Json&) {
        if (scrolled) scrolled();
    });
}

void run(WebKitWebView* view, const std::string& body, const Json& arguments,
         std::function<void(std::optional<Json>, std::optional<std::string>)> done) {
    callScript(view, "const kit = " + source() + ";\n" + body, arguments, kScriptWorld, std::move(done));
}

}  // namespace page_kit
}  // namespace vesk::web
