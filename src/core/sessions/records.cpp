/*
 * Converts project and session records to and from JSON, reads and writes the date text they use,
 * and hashes them field by field. Writers and readers mirror each other: a nested record goes
 * through its own pair of functions, and the caller's DateCoding is handed down so one document
 * holds one kind of date. Absent optionals are left out when writing, and readers take a missing
 * or null member as absent. A reader signals bad input by throwing, while the text parsers return
 * nothing and leave the caller to decide.
 */
#include "core/sessions/records.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace vesk {
namespace {

// Indexed by the enum's numeric value, so the order must match SessionTitleSource. The lookup by
// text loops over exactly six entries; a new source needs changes in the enum, here and in that
// loop. The texts are stored in documents, so renaming one makes older documents unreadable.
constexpr const char* kTitleSources[] = {"threadName", "custom", "generated", "summary", "firstMessage", "untitled"};

// The text form drops fractions of a second, so a date written that way may not compare equal
// after reading back. The numeric form keeps them.
Json encodeDate(Date date, DateCoding coding) {
    if (coding == DateCoding::iso8601) return internetDate(date);
    return secondsSince2001(date);
}

// The coding must be the one used for writing; there is no fallback between forms. Fractions are
// refused in text, so "2025-03-01T09:30:00.5Z" throws.
Date decodeDate(const Json& json, DateCoding coding) {
    if (coding == DateCoding::secondsSince2001) {
        if (!json.is_number()) throw std::invalid_argument("date is not a number");
        return dateFromSecondsSince2001(json.get<double>());
    }
    if (!json.is_string()) throw std::invalid_argument("date is not text");
    auto date = parseInternetDate(json.get_ref<const std::string&>(), false);
    if (!date) throw std::invalid_argument("date is not in the internet form");
    return *date;
}

// Treats null like a missing member. The pointer refers into the given document and is valid only
// as long as that is neither changed nor destroyed.
const Json* present(const Json& json, const char* key) {
    auto it = json.find(key);
    return it == json.end() || it->is_null() ? nullptr : &*it;
}

template <class T>
std::optional<T> optionalMember(const Json& json, const char* key) {
    const Json* value = present(json, key);
    if (!value) return std::nullopt;
    // A member that is present with the wrong type throws here; it is not taken as absent.
    return value->get<T>();
}

std::optional<Date> optionalDate(const Json& json, const char* key, DateCoding coding) {
    const Json* value = present(json, key);
    if (!value) return std::nullopt;
    return decodeDate(*value, coding);
}

void putOptional(Json& json, const char* key, const std::optional<std::string>& value) {
    if (value) json[key] = *value;
}

void putDate(Json& json, const char* key, const std::optional<Date>& value, DateCoding coding) {
    if (value) json[key] = encodeDate(*value, coding);
}

const Json& objectValue(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("record is not an object");
    return json;
}

// Hashing in field order: optionals feed presence then value, lists their count then elements.
struct Hasher {
    std::size_t seed = 0;
    template <class T>
    Hasher& add(const T& value) {
        // The shifted seed makes the result depend on order, so swapping two different fields
        // generally changes the hash. std::hash may differ between library builds, so the result
        // is not for storing.
        seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        return *this;
    }
    Hasher& add(Date date) { return add(unixSeconds(date)); }
    template <class T>
    Hasher& add(const std::optional<T>& value) {
        // Presence is mixed in first so that an absent value and a present zero or empty one feed
        // different sequences.
        add(value.has_value());
        if (value) add(*value);
        return *this;
    }
    template <class T>
    Hasher& add(const std::vector<T>& values) {
        // The count marks where a list ends: {"a","b"} followed by {} feeds a different sequence
        // from {"a"} followed by {"b"}.
        add(values.size());
        for (const auto& value : values) add(value);
        return *this;
    }
    Hasher& add(const GitCommit& value) { return add(value.date).add(value.subject); }
    Hasher& add(const GitSummary& value) {
        return add(value.branch).add(value.remote).add(value.recentCommits).add(value.recentCommitCount);
    }
    Hasher& add(const ProjectMetadata& value) {
        return add(value.stacks).add(value.packageName).add(value.description).add(value.readme).add(value.git).add(
            value.indexedAt);
    }
    // Only fields that equality compares may be added here, or equal sessions could hash
    // differently. Enums go in by their text.
    Hasher& add(const AgentSession& value) {
        return add(std::string(rawValue(value.provider)))
            .add(value.sessionID)
            .add(value.title)
            .add(value.preview)
            .add(value.modifiedAt)
            .add(value.filePath)
            .add(std::string(rawValue(value.titleSource)))
            .add(value.cwd)
            .add(value.subpath)
            .add(value.checkout)
            .add(value.startedAt)
            .add(value.workingDirectoryExists);
    }
};

// Reads exactly count digits, or gives -1 when the text is too short or holds another character,
// signs and spaces included. Callers ask for two or four digits, far from overflowing an int.
int digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return -1;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Days from 1970-01-01 to a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // January and February count as the end of the previous year, which puts the leap day last in
    // the shifted year.
    year -= month <= 2;
    // Division truncates toward zero, so negative years are moved down first: year -1 gives era
    // -1, not 0, and yoe stays within 0 to 399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yoe = static_cast<unsigned>(year - era * 400);
    // Day of the year counted from 1 March as 0. January becomes month 10, so 1 January gives (153
    // * 10 + 2) / 5 = 306.
    const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the shifted year is 1969: era 4, yoe 369, doy 306, doe 135080. 4 * 146097 +
    // 135080 is 719468, so the result is 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

std::string rawValue(SessionTitleSource source) { return kTitleSources[static_cast<int>(source)]; }

// Matches the exact stored text, case included. Unknown text gives nothing, which the session
// reader turns into an exception.
std::optional<SessionTitleSource> sessionTitleSource(std::string_view text) {
    for (int i = 0; i < 6; ++i) {
        if (text == kTitleSources[i]) return static_cast<SessionTitleSource>(i);
    }
    return std::nullopt;
}

// The range an internet date can name: 0001-01-01T00:00:00Z to 9999-12-31T23:59:59Z.
constexpr double kFirstSecond = -62135596800.0;
constexpr double kLastSecond = 253402300799.0;

Date distantPast() { return dateFromUnixSeconds(kFirstSecond); }

std::string internetDate(Date date) {
    // Floor rather than truncation keeps times before 1970 in the second they belong to: -0.5
    // becomes -1, that is 1969-12-31T23:59:59Z.
    double seconds = std::clamp(std::floor(unixSeconds(date)), kFirstSecond, kLastSecond);
    // NaN compares false with both bounds and so passes through the clamp; it is written as the
    // first second instead.
    return iso8601(dateFromUnixSeconds(std::isnan(seconds) ? kFirstSecond : seconds), false);
}

std::optional<Date> parseInternetDate(std::string_view text, bool allowFraction) {
    // Fields sit at fixed columns. The last one ends at index 19, so once all have read as digits
    // the text has at least 19 characters and the separator checks below can index it directly.
    int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    // Second 60 is accepted for leap seconds; the sum below carries it into the next minute.
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != 't') || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    std::size_t at = 19;
    double fraction = 0;
    if (at < text.size() && text[at] == '.') {
        if (!allowFraction) return std::nullopt;
        double scale = 0.1;
        std::size_t start = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        // A dot must be followed by at least one digit.
        if (at == start) return std::nullopt;
    }
    int offset = 0;
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        int sign = text[at] == '-' ? -1 : 1;
        int hours = digits(text, at + 1, 2);
        std::size_t minutesAt = at + 3;
        // The colon is optional: "+05:30" and "+0530" both give 5 * 3600 + 30 * 60 = 19800
        // seconds.
        if (minutesAt < text.size() && text[minutesAt] == ':') ++minutesAt;
        int minutes = digits(text, minutesAt, 2);
        if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return std::nullopt;
        offset = sign * (hours * 3600 + minutes * 60);
        at = minutesAt + 2;
    } else {
        return std::nullopt;
    }
    // Anything after the zone, even a space, makes the text invalid.
    if (at != text.size()) return std::nullopt;
    // The offset is subtracted to reach UTC: 09:30:00+01:00 is 08:30:00Z.
    double seconds = static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) *
                         86400.0 +
                     hour * 3600 + minute * 60 + second - offset;
    // The range applies to the UTC instant, not the written year: "0000-12-31T23:30:00-01:00" is
    // accepted because it falls in year 1. The fraction is added afterwards, so 23:59:59.5 on the
    // last day also passes.
    if (seconds < kFirstSecond || seconds > kLastSecond) return std::nullopt;
    return dateFromUnixSeconds(seconds + fraction);
}

Json toJson(const GitCommit& value, DateCoding coding) {
    return Json{{"date", encodeDate(value.date, coding)}, {"subject", value.subject}};
}

Json toJson(const GitSummary& value, DateCoding coding) {
    // The array is created even when there are no commits, because the reader requires the member.
    Json json{{"recentCommits", Json::array()}, {"recentCommitCount", value.recentCommitCount}};
    putOptional(json, "branch", value.branch);
    putOptional(json, "remote", value.remote);
    for (const auto& commit : value.recentCommits) json["recentCommits"].push_back(toJson(commit, coding));
    return json;
}

Json toJson(const ProjectMetadata& value, DateCoding coding) {
    Json json{{"stacks", value.stacks}, {"indexedAt", encodeDate(value.indexedAt, coding)}};
    putOptional(json, "packageName", value.packageName);
    putOptional(json, "description", value.description);
    putOptional(json, "readme", value.readme);
    // Metadata without a git summary has no "git" member, which reads back as an absent optional.
    if (value.git) json["git"] = toJson(*value.git, coding);
    return json;
}

Json toJson(const AgentSession& value, DateCoding coding) {
    Json json{{"provider", std::string(rawValue(value.provider))},
              {"sessionID", value.sessionID},
              {"title", value.title},
              {"preview", value.preview},
              {"modifiedAt", encodeDate(value.modifiedAt, coding)},
              {"filePath", value.filePath},
              {"titleSource", std::string(rawValue(value.titleSource))},
              {"cwd", value.cwd},
              {"workingDirectoryExists", value.workingDirectoryExists}};
    // These three may be missing from the document; the members listed above are required when
    // reading.
    putOptional(json, "subpath", value.subpath);
    putOptional(json, "checkout", value.checkout);
    putDate(json, "startedAt", value.startedAt, coding);
    return json;
}

Json toJson(const AgentProject& value, DateCoding coding) {
    Json sessions = Json::array();
    for (const auto& session : value.sessions) sessions.push_back(toJson(session, coding));
    Json json{{"path", value.path},
              {"name", value.name},
              {"sessions", std::move(sessions)},
              {"modifiedAt", encodeDate(value.modifiedAt, coding)},
              {"checkouts", value.checkouts},
              {"isImported", value.isImported},
              {"isAvailable", value.isAvailable}};
    putDate(json, "firstActivity", value.firstActivity, coding);
    putDate(json, "importedAt", value.importedAt, coding);
    // Written only when the project has metadata; the reader accepts its absence.
    if (value.metadata) json["metadata"] = toJson(*value.metadata, coding);
    return json;
}

Json toJson(const ProjectImport& value, DateCoding coding) {
    Json json{{"path", value.path}};
    putDate(json, "importedAt", value.importedAt, coding);
    return json;
}

GitCommit gitCommitFromJson(const Json& json, DateCoding coding) {
    objectValue(json);
    return {decodeDate(json.at("date"), coding), json.at("subject").get<std::string>()};
}

GitSummary gitSummaryFromJson(const Json& json, DateCoding coding) {
    objectValue(json);
    GitSummary value;
    value.branch = optionalMember<std::string>(json, "branch");
    value.remote = optionalMember<std::string>(json, "remote");
    const Json& commits = json.at("recentCommits");
    // Iterating a JSON null yields nothing and iterating an object yields its values, so without
    // this check both would pass as lists.
    if (!commits.is_array()) throw std::invalid_argument("recentCommits is not an array");
    for (const auto& commit : commits) value.recentCommits.push_back(gitCommitFromJson(commit, coding));
    // The library would convert a fractional number, making 3.7 into 3, so whole numbers are
    // demanded first. The count is stored separately and is not compared with the length of the
    // list.
    if (!json.at("recentCommitCount").is_number_integer()) throw std::invalid_argument("recentCommitCount");
    value.recentCommitCount = json.at("recentCommitCount").get<std::int64_t>();
    return value;
}

ProjectMetadata projectMetadataFromJson(const Json& json, DateCoding coding) {
    objectValue(json);
    ProjectMetadata value;
    value.stacks = json.at("stacks").get<std::vector<std::string>>();
    value.packageName = optionalMember<std::string>(json, "packageName");
    value.description = optionalMember<std::string>(json, "description");
    value.readme = optionalMember<std::string>(json, "readme");
    if (const Json* git = present(json, "git")) value.git = gitSummaryFromJson(*git, coding);
    value.indexedAt = decodeDate(json.at("indexedAt"), coding);
    return value;
}

AgentSession agentSessionFromJson(const Json& json, DateCoding coding) {
    objectValue(json);
    AgentSession value;
    auto provider = agentProvider(json.at("provider").get<std::string>());
    auto source = sessionTitleSource(json.at("titleSource").get<std::string>());
    // Both texts are checked before either optional is read. One unknown name rejects the session
    // and, by the exception, the project being read around it.
    if (!provider || !source) throw std::invalid_argument("unknown provider or title source");
    value.provider = *provider;
    value.sessionID = json.at("sessionID").get<std::string>();
    value.title = json.at("title").get<std::string>();
    value.preview = json.at("preview").get<std::string>();
    value.modifiedAt = decodeDate(json.at("modifiedAt"), coding);
    value.filePath = json.at("filePath").get<std::string>();
    value.titleSource = *source;
    value.cwd = json.at("cwd").get<std::string>();
    value.subpath = optionalMember<std::string>(json, "subpath");
    value.checkout = optionalMember<std::string>(json, "checkout");
    value.startedAt = optionalDate(json, "startedAt", coding);
    value.workingDirectoryExists = json.at("workingDirectoryExists").get<bool>();
    return value;
}

AgentProject agentProjectFromJson(const Json& json, DateCoding coding) {
    objectValue(json);
    AgentProject value;
    value.path = json.at("path").get<std::string>();
    value.name = json.at("name").get<std::string>();
    const Json& sessions = json.at("sessions");
    // The same guard as for commits: a null or an object must not pass as a list of sessions.
    if (!sessions.is_array()) throw std::invalid_argument("sessions is not an array");
    for (const auto& session : sessions) value.sessions.push_back(agentSessionFromJson(session, coding));
    value.modifiedAt = decodeDate(json.at("modifiedAt"), coding);
    value.firstActivity = optionalDate(json, "firstActivity", coding);
    value.checkouts = json.at("checkouts").get<std::vector<std::string>>();
    value.importedAt = optionalDate(json, "importedAt", coding);
    value.isImported = json.at("isImported").get<bool>();
    value.isAvailable = json.at("isAvailable").get<bool>();
    if (const Json* metadata = present(json, "metadata")) value.metadata = projectMetadataFromJson(*metadata, coding);
    return value;
}

ProjectImport projectImportFromJson(const Json& json, DateCoding coding) {
    objectValue(json);
    // Only the path is required; an import without a date stays without one.
    return {json.at("path").get<std::string>(), optionalDate(json, "importedAt", coding)};
}

std::size_t hashValue(const ProjectMetadata& value) { return Hasher{}.add(value).seed; }
std::size_t hashValue(const AgentSession& value) { return Hasher{}.add(value).seed; }

std::size_t hashValue(const AgentProject& value) {
    Hasher hasher;
    // Sessions are fed as count then elements, the same sequence the list overload of Hasher uses.
    hasher.add(value.path).add(value.name).add(value.sessions.size());
    for (const auto& session : value.sessions) hasher.add(session);
    return hasher.add(value.modifiedAt)
        .add(value.firstActivity)
        .add(value.checkouts)
        .add(value.importedAt)
        .add(value.isImported)
        .add(value.isAvailable)
        .add(value.metadata)
        .seed;
}

std::size_t hashValue(const ProjectImport& value) { return Hasher{}.add(value.path).add(value.importedAt).seed; }

}  // namespace vesk
