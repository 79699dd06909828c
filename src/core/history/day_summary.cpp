/*
 * Writes a day's summary as JSON text and reads it back. Reading is all or nothing: the small
 * helpers return no value for a missing or malformed field, and one such result, even deep in an
 * episode or the headline, makes decode refuse the summary. A caller thus gets a complete summary
 * or none, and a later save cannot quietly drop the part that failed to parse.
 */
#include "core/history/day_summary.h"

#include <cmath>

#include "core/base/identifiers.h"

namespace vesk {
namespace {

// Floor goes to the earlier second, also before 1970: 12.9 becomes 12 and -0.5 becomes -1.
std::string wholeSeconds(Date date) { return iso8601(dateFromUnixSeconds(std::floor(unixSeconds(date)))); }

std::optional<Date> date(const Json& object, const char* key) {
    auto text = json::optionalString(object, key);
    // The form 2024-05-01T09:30:00Z has 20 characters; a fraction or a numeric offset fails here,
    // before parsing.
    if (!text || text->size() != 20 || text->back() != 'Z') return std::nullopt;
    return parseISO8601(*text);
}

std::optional<std::string> text(const Json& object, const char* key) { return json::optionalString(object, key); }

std::optional<TimelineEpisode> episode(const Json& object) {
    auto id = text(object, "id");
    auto title = text(object, "title");
    auto summary = text(object, "summary");
    auto started = date(object, "startedAt");
    auto ended = date(object, "endedAt");
    // A list entry that is no object yields end(), which the check below treats like a missing
    // visitIDs.
    auto ids = object.is_object() ? object.find("visitIDs") : object.end();
    if (!id || !title || !summary || !started || !ended || ids == object.end() || !ids->is_array()) return std::nullopt;
    TimelineEpisode made{*id, *title, *summary, {}, *started, *ended};
    for (const auto& value : *ids) {
        auto uuid = value.is_string() ? normalizedUUID(value.get<std::string>()) : std::nullopt;
        if (!uuid) return std::nullopt;
        made.visitIDs.push_back(*uuid);
    }
    return made;
}

}  // namespace

std::string DaySummary::encoded() const {
    Json object = {{"version", version}, {"day", day}, {"timeZone", timeZone}, {"updatedAt", wholeSeconds(updatedAt)}};
    Json list = Json::array();
    for (const auto& each : episodes) {
        list.push_back({{"id", each.id},
                        {"title", each.title},
                        {"summary", each.summary},
                        {"visitIDs", each.visitIDs},
                        {"startedAt", wholeSeconds(each.startedAt)},
                        {"endedAt", wholeSeconds(each.endedAt)}});
    }
    object["episodes"] = list;
    // Without a headline the key is left out; decode takes an absent key and null alike.
    if (headline) {
        object["headline"] = {
            {"text", headline->text}, {"signature", headline->signature}, {"writtenAt", wholeSeconds(headline->writtenAt)}};
    }
    return json::dump(object, 2);
}

std::optional<DaySummary> DaySummary::decode(std::string_view bytes) {
    auto object = json::parse(bytes);
    if (!object || !object->is_object()) return std::nullopt;
    auto version = object->find("version");
    auto day = text(*object, "day");
    auto zone = text(*object, "timeZone");
    auto updated = date(*object, "updatedAt");
    auto episodes = object->find("episodes");
    // The version must be an integer, but its value is not compared; it is carried along and
    // written back by encoded.
    if (version == object->end() || !version->is_number_integer() || !day || !zone || !updated ||
        episodes == object->end() || !episodes->is_array())
        return std::nullopt;
    DaySummary summary{version->get<std::int64_t>(), *day, *zone, *updated, {}, std::nullopt};
    for (const auto& each : *episodes) {
        auto made = episode(each);
        if (!made) return std::nullopt;
        summary.episodes.push_back(std::move(*made));
    }
    if (auto headline = object->find("headline"); headline != object->end() && !headline->is_null()) {
        auto line = text(*headline, "text");
        auto signature = text(*headline, "signature");
        auto written = date(*headline, "writtenAt");
        if (!line || !signature || !written) return std::nullopt;
        summary.headline = DayHeadline{*line, *signature, *written};
    }
    return summary;
}

}  // namespace vesk
