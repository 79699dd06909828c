/*
 * Turns one kept passage into one line of JSON and back. encode leaves out the optional fields
 * that hold nothing; decode builds a passage field by field and answers nothing when a required
 * key is missing, a type is wrong or a value fails its own check. The two small readers at the top
 * throw to give up, and the catch in decode turns that into the empty answer.
 */
#include "core/memory/kept_passage.h"

#include <limits>
#include <regex>

#include "core/base/identifiers.h"
#include "core/base/json.h"
#include "core/wording/calendar.h"

namespace vesk::kept_lines {
namespace {

// Missing and null both read as empty text, while a value of another type throws, so decode
// refuses the whole line rather than lose that value.
std::string textOrEmpty(const Json& object, const char* key) {
    const Json* value = json::member(object, key);
    if (!value || value->is_null()) return {};
    if (!value->is_string()) throw std::invalid_argument(key);
    return value->get<std::string>();
}

std::optional<long> offset(const Json& object, const char* key) {
    const Json* value = json::member(object, key);
    if (!value || value->is_null()) return std::nullopt;
    // A number written as 3.0 is refused too: the parser holds it as a float, not as an integer.
    if (!value->is_number_integer()) throw std::invalid_argument(key);
    return value->get<long>();
}

}  // namespace

std::optional<Date> parseDate(std::string_view text) {
    static const std::regex form(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)");
    // The pattern checks the shape alone; the value is left to parseISO8601.
    if (!std::regex_match(text.begin(), text.end(), form)) return std::nullopt;
    return parseISO8601(text);
}

std::string month(Date date) { return Calendar::utc().dayKey(date).substr(0, 7); }

std::string encode(const KeptPassage& passage) {
    Json line = Json::object();  // keys come out sorted
    line["createdAt"] = iso8601(passage.createdAt);
    if (passage.end) line["end"] = *passage.end;
    line["id"] = passage.id;
    line["prefix"] = passage.prefix;
    line["quote"] = passage.quote;
    line["resurfaced"] = passage.resurfaced;
    if (passage.start) line["start"] = *passage.start;
    line["suffix"] = passage.suffix;
    line["title"] = passage.title;
    line["url"] = passage.url;
    if (passage.visitID) line["visitID"] = *passage.visitID;
    return json::dump(line);
}

std::optional<KeptPassage> decode(std::string_view line) {
    auto parsed = json::parse(line);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const Json& object = *parsed;
    try {
        KeptPassage passage;
        auto id = normalizedUUID(object.at("id").get<std::string>());
        auto created = parseDate(object.at("createdAt").get<std::string>());
        if (!id || !created) return std::nullopt;
        passage.id = *id;
        passage.createdAt = *created;
        passage.url = object.at("url").get<std::string>();
        passage.quote = object.at("quote").get<std::string>();
        passage.title = textOrEmpty(object, "title");
        passage.prefix = textOrEmpty(object, "prefix");
        passage.suffix = textOrEmpty(object, "suffix");
        passage.start = offset(object, "start");
        passage.end = offset(object, "end");
        if (const Json* visit = json::member(object, "visitID"); visit && !visit->is_null()) {
            auto visitID = normalizedUUID(visit->get<std::string>());
            if (!visitID) return std::nullopt;
            passage.visitID = *visitID;
        }
        if (const Json* steps = json::member(object, "resurfaced"); steps && !steps->is_null()) {
            if (!steps->is_array()) return std::nullopt;
            for (const auto& step : *steps) {
                // The range is checked before the cast, so a step too large for int makes the line
                // unreadable instead of turning into another number.
                auto days = json::wholeNumber(step, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
                if (!days) return std::nullopt;
                passage.resurfaced.push_back(static_cast<int>(*days));
            }
        }
        // The sensitive field is still unset here, as the line does not hold it; the store sets it
        // from the folder.
        return passage;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace vesk::kept_lines
