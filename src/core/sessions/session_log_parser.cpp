/*
 * Pulls the session id, working folder, first user message, start time and titles out of agent
 * logs, reading them line by line within byte limits. A cheap substring search picks the lines
 * worth parsing as JSON, and the parsed fields then decide, since a marker may also occur inside
 * ordinary text. The codex reader stops once it has the session record and a message; the claude
 * reader goes through the whole head and then the tail, because titles can be written late. Both
 * end in sessionOutcome, which decides whether the log is a session. The JSON conversions let the
 * discovery cache store the results.
 */
#include "core/sessions/session_log_parser.h"

#include <string_view>

#include "core/localfile/local_file.h"
#include "core/sessions/records.h"
#include "core/sessions/session_text.h"
#include "core/text/graphemes.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

using Outcome = SessionLogParser::Outcome;

constexpr std::string_view kSessionMeta = "\"session_meta\"";
constexpr std::string_view kUserMessage = "user_message";
constexpr std::string_view kUserMessageItem = "UserMessage";
constexpr std::string_view kCwdKey = "\"cwd\"";
constexpr std::string_view kUserValue = "\"user\"";
constexpr std::string_view kSessionKey = "\"sessionId\"";
// Begins in mid-word so that one search finds both "custom-title" and "ai-title".
constexpr std::string_view kTitleMarker = "-title\"";
constexpr std::string_view kSummaryMarker = "\"summary\"";
constexpr std::size_t kFirstMessageCharacters = 4000;

bool has(std::string_view line, std::string_view marker) { return line.find(marker) != std::string_view::npos; }

// A broken line and valid JSON that is not an object, such as [1], both give nothing, and callers
// skip the line.
std::optional<Json> object(std::string_view line) {
    auto parsed = json::parse(line);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

// The pointer leads into json itself, so it is valid only while that value lives unchanged.
const std::string* stringMember(const Json& json, const char* key) {
    const Json* value = json::member(json, key);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// A missing member or the string "true" counts as false.
bool isTrue(const Json& json, const char* key) {
    const Json* value = json::member(json, key);
    return value && value->is_boolean() && value->get<bool>();
}

// The "text" of every {"type": "text"} element of an array made only of objects.
std::optional<std::string> textParts(const Json& content) {
    if (!content.is_array()) return std::nullopt;
    // Checked before any text is gathered, so one plain value in the array rejects the whole of
    // it.
    for (const auto& element : content) {
        if (!element.is_object()) return std::nullopt;
    }
    std::optional<std::string> text;
    for (const auto& element : content) {
        const std::string* type = stringMember(element, "type");
        const std::string* part = stringMember(element, "text");
        if (!type || *type != "text" || !part) continue;
        // The parts "a" and "b" with an image between them give "a", a line break, then "b". With
        // no text part the result is nothing rather than an empty string.
        text = text ? *text + "\n" + *part : *part;
    }
    return text;
}

// The first message: the text cut to 4,000 characters, when it has a title at all.
std::optional<std::string> firstMessage(const std::optional<std::string>& text) {
    // A text without a title gives nothing, so the readers go on looking for a later message.
    if (!text || !SessionText::title(*text, 100)) return std::nullopt;
    return std::string(graphemes::prefix(*text, kFirstMessageCharacters));
}

// Common gate of both readers: without a UUID as id and an absolute cwd the log is no
// conversation. A missing message does not reject it; the header is then built from empty text.
Outcome sessionOutcome(const std::optional<std::string>& id, const std::optional<std::string>& cwd,
                       const std::optional<std::string>& message, std::optional<Date> started,
                       SessionLogTitles titles) {
    Outcome outcome;
    if (!id || !SessionLogParser::isUUID(*id) || !cwd || !cwd->starts_with('/')) {
        outcome.kind = Outcome::Kind::notConversation;
        return outcome;
    }
    outcome.kind = Outcome::Kind::session;
    outcome.header.sessionID = *id;
    outcome.header.cwd = *cwd;
    outcome.header.firstMessage = SessionText::preview(message.value_or(""), 1000);
    // Taken from the shortened message above, so the title and the stored text agree.
    outcome.header.firstLine = SessionText::title(outcome.header.firstMessage, 100);
    outcome.header.startedAt = started;
    outcome.titles = std::move(titles);
    return outcome;
}

// Text that is blank after trimming counts as absent, so it cannot replace an earlier title.
std::optional<std::string> trimmedText(const Json& record, const char* key) {
    const std::string* value = stringMember(record, key);
    if (!value) return std::nullopt;
    std::string text(unicode::trimmed(*value));
    if (text.empty()) return std::nullopt;
    return text;
}

void merge(SessionLogTitles& into, const SessionLogTitles& newer) {
    if (newer.custom) into.custom = newer.custom;
    if (newer.generated) into.generated = newer.generated;
    if (newer.summary) into.summary = newer.summary;
}

}  // namespace

// Call it in file order, since a later record replaces an earlier one of its kind. Custom titles
// "A", blank, "B" end as "B"; if the log stops at the blank one, "A" stays.
void SessionLogTitles::absorb(const Json& record) {
    const std::string* type = stringMember(record, "type");
    if (!type) return;
    auto take = [&](std::optional<std::string>& field, const char* key) {
        if (auto text = trimmedText(record, key)) field = std::move(text);
    };
    if (*type == "custom-title") take(custom, "customTitle");
    if (*type == "ai-title") take(generated, "aiTitle");
    if (*type == "summary") take(summary, "summary");
}

Json toJson(const SessionLogHeader& header) {
    Json json{{"sessionID", header.sessionID}, {"cwd", header.cwd}, {"firstMessage", header.firstMessage}};
    if (header.firstLine) json["firstLine"] = *header.firstLine;
    if (header.startedAt) json["startedAt"] = secondsSince2001(*header.startedAt);
    return json;
}

Json toJson(const SessionLogTitles& titles) {
    Json json = Json::object();
    if (titles.custom) json["custom"] = *titles.custom;
    if (titles.generated) json["generated"] = *titles.generated;
    if (titles.summary) json["summary"] = *titles.summary;
    return json;
}

// The three required members throw when missing or of the wrong type, which makes
// DiscoveryCache::load start empty. The optional ones may be missing or null.
SessionLogHeader sessionLogHeaderFromJson(const Json& json) {
    SessionLogHeader header;
    header.sessionID = json.at("sessionID").get<std::string>();
    header.cwd = json.at("cwd").get<std::string>();
    header.firstMessage = json.at("firstMessage").get<std::string>();
    if (auto it = json.find("firstLine"); it != json.end() && !it->is_null()) header.firstLine = it->get<std::string>();
    if (auto it = json.find("startedAt"); it != json.end() && !it->is_null()) {
        if (!it->is_number()) throw std::invalid_argument("startedAt is not a number");
        header.startedAt = dateFromSecondsSince2001(it->get<double>());
    }
    return header;
}

SessionLogTitles sessionLogTitlesFromJson(const Json& json) {
    // Without this check a value such as 5 would pass as empty titles, because find on a
    // non-object just finds nothing.
    if (!json.is_object()) throw std::invalid_argument("titles is not an object");
    SessionLogTitles titles;
    // Each pair is copied, but its second half points at the field in titles, so the assignment
    // reaches the real object.
    for (auto [key, field] : {std::pair{"custom", &titles.custom}, std::pair{"generated", &titles.generated},
                              std::pair{"summary", &titles.summary}}) {
        if (auto it = json.find(key); it != json.end() && !it->is_null()) *field = it->get<std::string>();
    }
    return titles;
}

namespace SessionLogParser {

// Checks the shape 8-4-4-4-12 with hex digits in either case, but not the version digits.
bool isUUID(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        char c = text[i];
        // The cast matters: isxdigit is undefined for negative values, which a plain char can hold
        // for non-ASCII bytes.
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// Gives nothing for a value that is no string or cannot be parsed, which lets codex fall back to
// another timestamp.
std::optional<Date> date(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    auto parsed = parseInternetDate(value.get_ref<const std::string&>(), true);
    if (!parsed) return std::nullopt;
    // On the grid of the cache's 2001-based numbers, so a date read back from the cache is equal.
    return dateFromSecondsSince2001(secondsSince2001(*parsed));
}

// The session record and the first message are looked for independently, so either may come first
// in the file.
Outcome codex(const std::string& path) {
    bool seenSession = false, subagent = false;
    std::optional<std::string> cwd, id, message;
    std::optional<Date> started;

    bool read = LocalFile::forEachLine(path, 0, kCodexHeaderBytes, false, kMaxLine, [&](std::string_view line) {
        if (!seenSession && has(line, kSessionMeta)) {
            auto record = object(line);
            const std::string* type = record ? stringMember(*record, "type") : nullptr;
            // The marker may merely be quoted in another record. seenSession is set after this
            // test, so such a line does not use up the search.
            if (!type || *type != "session_meta") return true;
            seenSession = true;
            const Json& payload = json::object(*record, "payload");
            const Json* source = json::member(payload, "source");
            // The subagent mark comes either as a key of an object or as a plain string. Either
            // way the log is no conversation, and reading stops.
            if (source && ((source->is_object() && source->contains("subagent")) ||
                           (source->is_string() && source->get<std::string>() == "subagent"))) {
                subagent = true;
                return false;
            }
            if (const std::string* value = stringMember(payload, "cwd")) cwd = *value;
            if (const std::string* value = stringMember(payload, "id")) {
                id = *value;
            } else if (const std::string* other = stringMember(payload, "session_id")) {
                id = *other;
            }
            const Json* stamp = json::member(payload, "timestamp");
            started = stamp ? date(*stamp) : std::nullopt;
            // The payload's own time comes first; the time of the enclosing record is the fallback
            // when that is missing or cannot be parsed.
            if (!started) {
                const Json* own = json::member(*record, "timestamp");
                started = own ? date(*own) : std::nullopt;
            }
        } else if (!message && (has(line, kUserMessage) || has(line, kUserMessageItem))) {
            auto record = object(line);
            const std::string* type = record ? stringMember(*record, "type") : nullptr;
            const Json* payload = record ? json::member(*record, "payload") : nullptr;
            // A user message has two forms: a user_message event with a plain string, or an
            // item_completed event whose UserMessage item holds an array of parts.
            if (type && *type == "event_msg" && payload && payload->is_object()) {
                std::optional<std::string> text;
                const std::string* kind = stringMember(*payload, "type");
                if (kind && *kind == "user_message") {
                    if (const std::string* value = stringMember(*payload, "message")) text = *value;
                } else if (kind && *kind == "item_completed") {
                    const Json* item = json::member(*payload, "item");
                    const std::string* itemType = item ? stringMember(*item, "type") : nullptr;
                    if (item && item->is_object() && itemType && *itemType == "UserMessage") {
                        text = textParts(json::array(*item, "content"));
                    }
                }
                message = firstMessage(text);
            }
        }
        // Returning false ends the reading, so a long log costs no more than its beginning.
        return !(seenSession && message);
    });
    if (!read) return {};
    if (subagent) return {Outcome::Kind::notConversation, {}, {}};
    return sessionOutcome(id, cwd, message, started, {});
}

// An id in the file name wins over any sessionId inside the log; the latter is used when the name
// is not a UUID.
Outcome claude(const std::string& path) {
    std::optional<std::string> fileID;
    // Also right for a path without a slash: npos + 1 wraps to 0 and the whole name is kept.
    std::string name = path.substr(path.rfind('/') + 1);
    if (name.ends_with(".jsonl") && isUUID(std::string_view(name).substr(0, name.size() - 6))) {
        fileID = name.substr(0, name.size() - 6);
    }
    std::optional<std::string> cwd, message, id = fileID;
    std::optional<Date> started;
    SessionLogTitles titles;

    bool read = LocalFile::forEachLine(path, 0, kClaudeHeaderBytes, false, kMaxLine, [&](std::string_view line) {
        // Markers for values already found are no longer searched for, but title markers are,
        // because later titles replace earlier ones.
        bool worth = (!cwd && has(line, kCwdKey)) || (!message && has(line, kUserValue)) ||
                     (!id && has(line, kSessionKey)) || has(line, kTitleMarker) || has(line, kSummaryMarker);
        if (!worth) return true;
        auto record = object(line);
        // Sidechain records are skipped whole, so they supply neither a folder nor a message nor a
        // title.
        if (!record || isTrue(*record, "isSidechain")) return true;
        titles.absorb(*record);
        if (!cwd) {
            if (const std::string* value = stringMember(*record, "cwd")) {
                cwd = *value;
                const Json* stamp = json::member(*record, "timestamp");
                // The start time belongs to the first record with a cwd, which need not be the
                // first line of the log.
                started = stamp ? date(*stamp) : std::nullopt;
            }
        }
        if (!id) {
            if (const std::string* value = stringMember(*record, "sessionId")) id = *value;
        }
        if (!message) {
            const std::string* type = stringMember(*record, "type");
            if (type && *type == "user" && !isTrue(*record, "isMeta")) {
                const Json* body = json::member(*record, "message");
                std::optional<std::string> text;
                if (body && body->is_object()) {
                    const Json* content = json::member(*body, "content");
                    if (content && content->is_string()) {
                        text = content->get<std::string>();
                    } else if (content) {
                        text = textParts(*content);
                    }
                }
                message = firstMessage(text);
            }
        }
        return true;
    });
    if (!read) return {};
    if (auto attributes = LocalFile::attributes(path); attributes && attributes->size > kClaudeHeaderBytes) {
        // The tail starts no earlier than the end of the head, so no range is read twice. With a
        // head of 100 bytes and a tail of 50, a file of 120 starts at max(70, 100) = 100 and one
        // of 400 at 350. Titles from the tail win because they are newer.
        merge(titles, claudeTitles(path, std::max(attributes->size - kClaudeTailBytes, kClaudeHeaderBytes),
                                   attributes->size));
    }
    return sessionOutcome(id, cwd, message, started, std::move(titles));
}

// Covers the bytes from "from" up to "to", with the same sidechain rule as the head. readLog uses
// it as well, for logs that have grown.
SessionLogTitles claudeTitles(const std::string& path, std::int64_t from, std::int64_t to) {
    SessionLogTitles titles;
    LocalFile::forEachLine(path, from, to - from, true, kMaxLine, [&](std::string_view line) {
        if (!has(line, kTitleMarker) && !has(line, kSummaryMarker)) return true;
        auto record = object(line);
        if (record && !isTrue(*record, "isSidechain")) titles.absorb(*record);
        return true;
    });
    return titles;
}

std::map<std::string, std::string> codexThreadNames(const std::string& path) {
    std::map<std::string, std::string> names;
    LocalFile::forEachLine(path, 0, kThreadIndexBytes, false, kMaxLine, [&](std::string_view line) {
        auto record = object(line);
        if (!record) return true;
        const std::string* id = stringMember(*record, "id");
        if (!id) return true;
        // The last usable name for an id wins: "Draft" followed by "Final" gives "Final", while a
        // blank name leaves the earlier one in place.
        if (auto name = trimmedText(*record, "thread_name")) names[*id] = *name;
        return true;
    });
    return names;
}

}  // namespace SessionLogParser
}  // namespace vesk
