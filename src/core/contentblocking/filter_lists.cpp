/*
 * Holds the rules for filter lists as functions without shared state. addressProblem checks what
 * the user typed, prepare turns a downloaded body into rules for the engine or a refusal, and
 * identifier names the compiled result. isDue decides on a new download from the state that encode
 * and decode carry to and from the file.
 */
#include "core/contentblocking/filter_lists.h"

#include <algorithm>

#include <glib.h>

#include "core/base/enum_names.h"
#include "core/base/json.h"

namespace vesk::filter_lists {

namespace {

// The names follow the enum's order; a policy moved or added in one place must be moved or added
// in the other.
constexpr auto cookiePolicyNames = enum_names::inOrder<CookiePolicy::none>({"all", "noThirdParty", "none"});

}  // namespace

std::string_view rawValue(CookiePolicy policy) { return enum_names::nameOf(cookiePolicyNames, policy, "noThirdParty"); }

CookiePolicy cookiePolicyFrom(std::string_view raw) {
    // An unknown name reads as noThirdParty, the same fallback rawValue uses.
    return enum_names::valueOf(cookiePolicyNames, raw).value_or(CookiePolicy::noThirdParty);
}

std::optional<std::string> addressProblem(const std::string& address) {
    GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
    // The scheme may be in any case, and the host must be there and not empty. The strings belong
    // to `uri`, so they are tested before it is released.
    bool secure =
        uri && g_ascii_strcasecmp(g_uri_get_scheme(uri), "https") == 0 && g_uri_get_host(uri) && *g_uri_get_host(uri);
    if (uri) g_uri_unref(uri);
    if (!secure) return "Enter the list\u2019s full address, starting with https://.";
    return std::nullopt;
}

std::string host(const std::string& address) {
    GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
    // Copies the host before `uri` is released; an address that does not parse gives an empty
    // name.
    std::string name = uri && g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    if (uri) g_uri_unref(uri);
    return name;
}

namespace {

// Whether `part` of a pattern spells a host name: letters, digits, hyphens and escaped dots.
bool spellsHost(std::string_view part) {
    for (std::size_t at = 0; at < part.size(); ++at) {
        // An escaped dot takes two characters, one skipped here and one by the loop. So "ads\.com"
        // passes, while a bare dot, which matches any character, fails.
        if (part.substr(at, 2) == "\\.") {
            ++at;
            continue;
        }
        if (!g_ascii_isalnum(part[at]) && part[at] != '-') return false;
    }
    return !part.empty();
}

// `||host^` as list builds write it, "…([^/]+\.)?host([^-_.%a-z0-9].*)?$", without the tail's
// choice of the address's end: no address the engine checks ends right after its host, and the
// engine compiles that `.*$` of tens of thousands of rules into a matcher that costs about a
// millisecond a request. Nothing for any other filter.
std::optional<std::string> withoutHostTail(std::string_view filter) {
    static constexpr std::string_view kSubdomains = "([^/]+\\.)?";
    static constexpr std::string_view kTailEnd = ".*)?$";
    std::size_t host = filter.find(kSubdomains);
    // The last "([^" should open the tail. When the filter has no tail group, this finds the
    // subdomain group itself, so `host` equals `tail`.
    std::size_t tail = filter.rfind("([^");
    if (!filter.ends_with(kTailEnd) || host == std::string_view::npos || tail == std::string_view::npos || host > tail)
        return std::nullopt;
    std::size_t hostStart = host + kSubdomains.size();
    std::string_view separator = filter.substr(tail + 1, filter.size() - kTailEnd.size() - tail - 1);
    // min keeps the length from wrapping below zero when `tail` lies before hostStart; the part is
    // then empty and spellsHost refuses it. The separator must be one bracket set, with its first
    // "]" at the very end.
    if (!spellsHost(filter.substr(hostStart, tail - std::min(tail, hostStart))) ||
        separator.find(']') != separator.size() - 1)
        return std::nullopt;
    // "([^/]+\.)?ads\.com([^a-z].*)?$" becomes "([^/]+\.)?ads\.com[^a-z]": the group's opening
    // bracket and the ending go, the character set stays.
    return std::string(filter.substr(0, tail)) + std::string(separator);
}

// Hiding on every page with no condition: the engine joins such rules that come before the
// list's first exception into one style sheet it parses once, where a resource type would have
// it parse their selectors again for every document.
bool hidesOnEveryPage(const Json& trigger) {
    // Any further key, such as a domain or resource type, is a condition.
    for (const auto& [key, value] : trigger.items())
        if (key != "url-filter" && key != "url-filter-is-case-sensitive") return false;
    return json::string(trigger, "url-filter") == ".*";
}

}  // namespace

Prepared prepare(std::string_view body) {
    // Checked before parsing, so an oversized body costs no parse. Each refusal comes with empty
    // rules.
    if (body.size() > kMaxBytes)
        return {"The list is larger than 20 MB, so it was not used. Choose a smaller list.", {}};
    auto rules = json::parse(body);
    if (!rules || !rules->is_array())
        return {"The file is not a content blocker list (a JSON list of rules). Check the list\u2019s address.", {}};
    if (rules->size() > kMaxRules)
        return {"The list has more than 150,000 rules, so it was not used. Choose a smaller list.", {}};
    bool changed = false;
    bool pastException = false;
    for (auto& rule : *rules) {
        const Json* action = json::member(rule, "action");
        Json* trigger = rule.is_object() && rule.contains("trigger") ? &rule["trigger"] : nullptr;
        // A rule without an action or a trigger object is passed on as it came, not dropped.
        if (!action || !trigger || !trigger->is_object()) continue;
        auto type = json::string(*action, "type");
        // Stays true for the rest of the list, so the order of the rules matters to the test
        // below.
        pastException = pastException || type == "ignore-previous-rules";
        if (auto shorter = withoutHostTail(json::string(*trigger, "url-filter"))) {
            (*trigger)["url-filter"] = std::move(*shorter);
            changed = true;
        }
        if (type != "css-display-none" || trigger->contains("resource-type")) continue;
        // Take a hiding rule for ".*", an "ignore-previous-rules" rule, then the same hiding rule
        // again: the first is left alone, the third gets the "document" type.
        if (!pastException && hidesOnEveryPage(*trigger)) continue;
        (*trigger)["resource-type"] = Json::array({"document"});
        changed = true;
    }
    // If no rule was changed, the original text is returned without being written out again.
    return {std::nullopt, changed ? json::dump(*rules) : std::string(body)};
}

std::string identifier(const std::string& address) {
    gchar* digest =
        g_compute_checksum_for_string(G_CHECKSUM_SHA256, address.c_str(), static_cast<gssize>(address.size()));
    // "list-" and the first 24 of 64 hex digits make 29 characters. The name depends on the
    // address alone, so it is the same in each run; another scheme would no longer match filters
    // compiled under the old names.
    std::string name = "list-" + std::string(digest).substr(0, 24);
    g_free(digest);
    return name;
}

bool isDue(const ListState& list, Date now) {
    // A date in the future, as after the clock was set back, counts as due; otherwise the list
    // would wait until the clock caught up. A list that was never compiled is due at every check.
    return !list.compiled || !list.updatedAt || now - *list.updatedAt >= kRefreshAfter || now < *list.updatedAt;
}

std::string encode(const std::vector<ListState>& lists) {
    Json out = Json::array();
    for (const auto& list : lists) {
        Json object{{"address", list.address}, {"compiled", list.compiled}};
        // Optional values that are not set are left out rather than written as null.
        if (list.updatedAt) object["updatedAt"] = iso8601(*list.updatedAt);
        if (list.lastModified) object["lastModified"] = *list.lastModified;
        if (list.problem) object["problem"] = *list.problem;
        out.push_back(std::move(object));
    }
    return json::dump(Json{{"lists", std::move(out)}, {"version", 1}}, 2);
}

std::vector<ListState> decode(std::string_view bytes, int* skipped) {
    int unused = 0;
    // Lets callers pass null when they do not need the count.
    int& left = skipped ? *skipped : unused;
    left = 0;
    std::vector<ListState> lists;
    auto root = json::parse(bytes);
    const Json* stored = root ? json::member(*root, "lists") : nullptr;
    if (!stored || !stored->is_array()) {
        // A file that cannot be read as a whole counts as one, which is enough for readStates to
        // set a copy aside.
        left = 1;
        return lists;
    }
    for (const auto& object : *stored) {
        auto address = json::optionalString(object, "address");
        if (!object.is_object() || !address) {
            // One bad entry does not cost the others: of three entries with one lacking an
            // address, two are returned and the count is 1.
            ++left;
            continue;
        }
        ListState list{*address};
        if (auto updated = json::optionalString(object, "updatedAt")) list.updatedAt = parseISO8601(*updated);
        list.lastModified = json::optionalString(object, "lastModified");
        list.problem = json::optionalString(object, "problem");
        list.compiled = json::boolean(object, "compiled");
        lists.push_back(std::move(list));
    }
    return lists;
}

}  // namespace vesk::filter_lists
