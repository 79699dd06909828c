/*
 * Reads a routing model's free-form answer and reduces it to a decision whose project ids all come
 * from the offered set. RouteDecision::parse drives the work: jsonObject finds the object, the
 * mode is checked, text fields are tidied, and ids are normalized and compared with validIDs. Only
 * a missing object or an unusable mode throws; other bad fields fall back to a default or are
 * dropped. The mode the model asked for can still change at the end, depending on which ids
 * survived.
 */
#include "core/routing/route_decision.h"

#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/base/enum_names.h"
#include "core/routing/route_text.h"
#include "core/sessions/session_text.h"
#include "core/text/graphemes.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

// The names follow the declaration order of Mode and repeat the enum list in kSchema, so a new
// mode has to be added in all three places.
constexpr auto modeNames =
    enum_names::inOrder<RouteDecision::Mode::anywhere>({"answer", "project", "clarify", "anywhere"});

// Gives null both for a missing key and for a value of another type, such as "project_id": null.
// The pointer leads into the object and lasts only as long as that object is alive and unchanged.
const std::string* textMember(const Json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

std::optional<std::string> optionalText(const Json& object, const char* key) {
    const std::string* text = textMember(object, key);
    return text ? std::optional(*text) : std::nullopt;
}

// The false argument turns parse exceptions off, so malformed text arrives as a discarded value
// instead of a throw. Valid JSON that is not an object, such as a bare array, is refused too.
std::optional<Json> parsedObject(std::string_view text) {
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

// Compares whole suffixes because "…" takes several bytes in UTF-8. Counting it as a stop keeps a
// shortened line from ending in "….".
bool endsWithStop(std::string_view text) {
    for (std::string_view stop : {".", "!", "?", "…"}) {
        if (text.ends_with(stop)) return true;
    }
    return false;
}

bool isQuote(UChar32 c) {
    return c == '"' || c == '\'' || c == '`' || c == 0x201C || c == 0x201D || c == 0x2018 || c == 0x2019;
}

// Steps by code point because curly quotes take three bytes each. Ill-formed bytes decode to a
// negative value, which is no quote and ends the loop. The result is a view into the given text.
std::string_view trimQuotes(std::string_view text) {
    const char* s = text.data();
    auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    int32_t end = length;
    while (begin < end) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(s, next, end, c);
        if (!isQuote(c)) break;
        begin = next;
    }
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(s, begin, previous, c);
        if (!isQuote(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

bool hasLetterOrNumber(std::string_view text) {
    return unicode::anyCodePoint(text, [](char32_t c) {
        return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
    });
}

double confidenceOf(const Json& object) {
    auto found = object.find("confidence");
    if (found == object.end() || !found->is_number()) return 0;
    double value = found->get<double>();
    if (!std::isfinite(value)) return 0;
    return std::clamp(value, 0.0, 1.0);
}

}  // namespace

std::string_view rawValue(RouteDecision::Mode mode) { return enum_names::nameOf(modeNames, mode, "answer"); }

std::optional<RouteDecision::Mode> routeDecisionMode(std::string_view raw) {
    return enum_names::valueOf(modeNames, raw);
}

// Tries the whole text first, then the slice between the outer braces, which copes with prose or a
// code fence around the object. Two separate objects in one text fail, because the slice spans
// both.
std::optional<Json> RouteDecision::jsonObject(std::string_view text) {
    std::string_view trimmed = unicode::trimmed(text);
    if (auto whole = parsedObject(trimmed)) return whole;
    auto first = trimmed.find('{');
    auto last = trimmed.rfind('}');
    if (first == std::string_view::npos || last == std::string_view::npos || first >= last) return std::nullopt;
    return parsedObject(trimmed.substr(first, last - first + 1));
}

std::string RouteDecision::sentence(const std::optional<std::string>& text, std::size_t limit) {
    std::string result = route_text::line(text.value_or(""), limit);
    if (!result.empty() && !endsWithStop(result)) result += ".";
    return result;
}

// The steps build on each other: "Fix login." in quotes loses the quotes first, which exposes the
// full stop to the loop, and blanks left at the ends go last. The views point into cut, so it must
// outlive them; the return copies.
std::optional<std::string> RouteDecision::conversationTitle(const std::optional<std::string>& text) {
    std::string cut = route_text::line(text.value_or(""), 80);
    std::string_view result = trimQuotes(cut);
    while (!result.empty() && std::string_view(".:;,").find(result.back()) != std::string_view::npos) {
        result.remove_suffix(1);
    }
    result = route_text::trimmedBlanks(result);
    if (!hasLetterOrNumber(result)) return std::nullopt;
    return std::string(result);
}

// Gives ids one spelling before they are looked up in validIDs: "/work/app//" becomes "/work/app",
// while "//" stops at "/" because one character must remain.
std::string RouteDecision::normalizedID(std::string_view id) {
    std::string_view result = unicode::trimmed(id);
    while (graphemes::count(result) >= 2 && result.ends_with('/')) result.remove_suffix(1);
    return std::string(result);
}

RouteDecision RouteDecision::parse(std::string_view text, const std::set<std::string>& validIDs,
                                   const std::string& fallbackTitle) {
    auto object = jsonObject(text);
    if (!object || object->empty()) throw RoutingError::unreadable();
    const std::string* modeText = textMember(*object, "mode");
    if (!modeText) throw RoutingError::unreadable();
    // Case and surrounding blanks are forgiven, so " Project " still reads as project.
    auto parsedMode = routeDecisionMode(unicode::lowercased(route_text::trimmedBlanks(*modeText)));
    if (!parsedMode) throw RoutingError::unreadable();

    RouteDecision decision;
    decision.confidence = confidenceOf(*object);
    decision.reason = sentence(optionalText(*object, "reason"), 300);
    decision.title = conversationTitle(optionalText(*object, "title")).value_or(fallbackTitle);

    // Counts entries without a usable, offered id. The clarify case below needs to know whether
    // the model named something that was dropped.
    int rejected = 0;
    std::set<std::string> taken;
    std::vector<Candidate> candidates;
    auto list = object->find("candidates");
    if (list != object->end() && list->is_array()) {
        for (const auto& entry : *list) {
            const std::string* raw = entry.is_object() ? textMember(entry, "project_id") : nullptr;
            std::string id = raw ? normalizedID(*raw) : std::string();
            if (id.empty() || !validIDs.contains(id)) {
                ++rejected;
                continue;
            }
            // A repeated id keeps its first entry and reason, and does not count as rejected.
            if (!taken.insert(id).second) continue;
            candidates.push_back({id, sentence(optionalText(entry, "reason"), 200)});
        }
    }
    // An id that was not offered is treated as if none had been given.
    std::optional<std::string> topID;
    if (const std::string* raw = textMember(*object, "project_id")) {
        std::string id = normalizedID(*raw);
        if (validIDs.contains(id)) topID = id;
    }

    decision.mode = *parsedMode;
    switch (*parsedMode) {
        case Mode::answer:
        case Mode::anywhere:
            break;
        case Mode::project:
            if (topID) {
                decision.projectID = topID;
                // The chosen project must not appear again among its own alternatives.
                std::erase_if(candidates, [&](const Candidate& each) { return each.projectID == *topID; });
                decision.candidates = std::move(candidates);
            } else if (candidates.size() == 1) {
                // Without a usable top id, a single surviving candidate is clear enough to become
                // the choice; its reason only fills an empty one.
                decision.projectID = candidates[0].projectID;
                if (decision.reason.empty()) decision.reason = candidates[0].reason;
            } else {
                // With no candidate or several, nothing singles out a project, so the user has to
                // choose. The list may be empty here.
                decision.mode = Mode::clarify;
                decision.candidates = std::move(candidates);
            }
            break;
        case Mode::clarify:
            // If the model offered two projects and one was dropped, a question with one option
            // remains, so that option becomes the choice. A single candidate with nothing rejected
            // stays a question.
            if (candidates.size() == 1 && rejected > 0) {
                decision.mode = Mode::project;
                decision.projectID = candidates[0].projectID;
                if (!candidates[0].reason.empty()) decision.reason = candidates[0].reason;
            } else {
                bool listed = topID && std::any_of(candidates.begin(), candidates.end(),
                                                   [&](const Candidate& each) { return each.projectID == *topID; });
                // A top id given alongside clarify is kept as the first option, with the overall
                // reason as its own.
                if (topID && !listed) candidates.insert(candidates.begin(), {*topID, decision.reason});
                decision.candidates = std::move(candidates);
            }
            break;
    }
    // Runs after the insertion above, so a top id put in front survives: five candidates plus it
    // make six, and the last one goes.
    if (decision.candidates.size() > 5) decision.candidates.resize(5);
    return decision;
}

}  // namespace vesk
