#include "core/grouping/tab_clustering.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "core/grouping/tab_grouping_state.h"
#include "core/site/address.h"
#include "core/text/graphemes.h"
#include "core/text/unicode.h"

namespace vesk::tab_clustering {
namespace {

std::string lowered(const char* text) {
    if (!text) return {};
    gchar* down = g_ascii_strdown(text, -1);
    std::string result(down);
    g_free(down);
    return result;
}

std::optional<Json> object(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && g_ascii_strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

std::optional<std::string> site(std::string_view url) {
    std::string owned(url);
    GUri* uri = g_uri_parse(owned.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), nullptr);
    if (!uri) return std::nullopt;
    std::string host = lowered(g_uri_get_host(uri));
    g_uri_unref(uri);
    if (host.empty()) return std::nullopt;
    if (host.starts_with("www.")) host.erase(0, 4);
    return host;
}

// An integral number below a billion in size; booleans are not numbers.
std::optional<std::int64_t> payloadID(const Json& value) {
    if (!value.is_number()) return std::nullopt;
    double number = value.get<double>();
    if (std::round(number) != number || std::fabs(number) >= 1e9) return std::nullopt;
    return static_cast<std::int64_t>(number);
}

std::vector<std::int64_t> ids(const Json* value) {
    std::vector<std::int64_t> result;
    if (!value || !value->is_array()) return result;
    for (const Json& element : *value) {
        if (auto id = payloadID(element)) result.push_back(*id);
    }
    return result;
}

std::string text(const Json* value, std::string_view fallback, std::size_t limit) {
    if (!value || !value->is_string()) return std::string(fallback);
    std::string_view trimmed = unicode::trimmed(value->get_ref<const std::string&>());
    if (trimmed.empty()) return std::string(fallback);
    return std::string(graphemes::prefix(trimmed, limit));
}

std::vector<std::int64_t> claim(const std::vector<std::int64_t>& ids, const std::set<std::int64_t>& valid,
                                std::set<std::int64_t>& seen) {
    std::vector<std::int64_t> taken;
    for (auto id : ids) {
        if (valid.contains(id) && seen.insert(id).second) taken.push_back(id);
    }
    return taken;
}

std::optional<ProposedCluster> cluster(const Json& value, const std::set<std::int64_t>& valid,
                                       std::set<std::int64_t>& seen) {
    auto claimed = claim(ids(json::member(value, "tab_ids")), valid, seen);
    if (claimed.empty()) return std::nullopt;
    ProposedCluster result;
    result.name = text(json::member(value, "name"), "Tab cluster", 100);
    result.intent = text(json::member(value, "intent"), "General", 100);
    result.rationale = text(json::member(value, "rationale"), "Grouped by related intent.", 600);
    result.tabIDs = std::move(claimed);
    const Json* comparable = json::member(value, "comparable");
    result.comparable = comparable && comparable->is_boolean() && comparable->get<bool>();
    return result;
}

std::vector<ProposedCluster> clusters(const Json& answer, std::string_view key, const std::set<std::int64_t>& valid,
                                      std::set<std::int64_t>& seen) {
    std::vector<ProposedCluster> result;
    for (const Json& element : json::array(answer, key)) {
        if (auto proposed = cluster(element, valid, seen)) result.push_back(std::move(*proposed));
    }
    return result;
}

std::vector<std::int64_t> unassigned(const Json& answer, const std::vector<std::int64_t>& validIDs,
                                     const std::set<std::int64_t>& valid, std::set<std::int64_t>& seen) {
    auto result = claim(ids(json::member(answer, "unassigned")), valid, seen);
    for (auto id : validIDs) {
        if (seen.insert(id).second) result.push_back(id);
    }
    return result;
}

bool isList(const Json& answer, std::string_view key) {
    const Json* value = json::member(answer, key);
    return value && value->is_array();
}

bool isEach(const Json& answer, std::string_view key, const std::function<bool(const Json&)>& valid) {
    if (!isList(answer, key)) return false;
    const Json& list = *json::member(answer, key);
    return std::all_of(list.begin(), list.end(),
                       [&](const Json& element) { return element.is_object() && valid(element); });
}

bool isCluster(const Json& cluster) { return isList(cluster, "tab_ids"); }

bool isAssignment(const Json& assignment) {
    return json::member(assignment, "tab_id") && json::member(assignment, "group_id");
}

}  // namespace

bool isClusteringAnswer(const Json& answer) {
    return answer.is_object() && isEach(answer, "clusters", isCluster) && isList(answer, "unassigned");
}

bool isAssignmentAnswer(const Json& answer) {
    return answer.is_object() && isEach(answer, "assignments", isAssignment) &&
           isEach(answer, "new_clusters", isCluster) && isList(answer, "unassigned");
}

std::string normalizeURL(std::string_view url) {
    if (auto plain = plainWebAddress(url)) return normalizePlainURL(*plain);
    return normalizeParsedURL(url);
}

std::string normalizePlainURL(const PlainWebAddress& address) {
    std::string result;
    result.reserve(address.scheme.size() + address.authority.size() + address.path.size() + address.query.size() + 4);
    for (char c : address.scheme) result += g_ascii_tolower(c);
    result += "://";
    for (char c : address.authority) result += g_ascii_tolower(c);
    std::string_view path = address.path;
    if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    result += path.empty() ? "/" : path;
    result += address.query;
    return result;
}

std::string normalizeParsedURL(std::string_view url) {
    std::string owned(url);
    GUri* uri = g_uri_parse(owned.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), nullptr);
    if (!uri) return owned;
    std::string scheme = lowered(g_uri_get_scheme(uri));
    const char* rawHost = g_uri_get_host(uri);
    std::string host = lowered(rawHost);
    std::string path = g_uri_get_path(uri);
    if (path.empty() && rawHost && (scheme == "http" || scheme == "https")) path = "/";
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    GUri* rebuilt = g_uri_build_with_user(GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), scheme.c_str(),
                                          g_uri_get_user(uri), g_uri_get_password(uri), g_uri_get_auth_params(uri),
                                          rawHost ? host.c_str() : nullptr, g_uri_get_port(uri), path.c_str(),
                                          g_uri_get_query(uri), nullptr);
    g_uri_unref(uri);
    gchar* text = g_uri_to_string(rebuilt);
    g_uri_unref(rebuilt);
    if (!text) return owned;
    std::string result(text);
    g_free(text);
    return result;
}

std::optional<Json> extractJSONObject(std::string_view answer) {
    std::string_view text = unicode::trimmed(answer);
    if (text.size() > 5 && text.starts_with("```") && text.ends_with("```")) {
        text = text.substr(3, text.size() - 6);
        if (startsWithNoCase(text, "json")) text.remove_prefix(4);
        text = unicode::trimmed(text);
    }
    if (text.empty()) return std::nullopt;
    if (auto whole = object(text)) return whole;
    auto first = text.find('{');
    auto last = text.rfind('}');
    if (first == std::string_view::npos || last == std::string_view::npos || last < first) return std::nullopt;
    return object(text.substr(first, last - first + 1));
}

bool sameSite(std::string_view a, std::string_view b) {
    auto first = site(a);
    auto second = site(b);
    return first && second && *first == *second;
}

std::string signature(const std::vector<GroupableTab>& tabs) {
    std::vector<const GroupableTab*> sorted;
    for (const auto& tab : tabs) sorted.push_back(&tab);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->id < b->id; });
    std::string lines;
    for (const auto* tab : sorted) {
        if (!lines.empty()) lines += '\n';
        lines += tab->id + '\t' + normalizeURL(tab->url) + '\t' + tab->openerID.value_or("");
    }
    gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(lines.data()), lines.size());
    std::string result(digest);
    g_free(digest);
    return result;
}

NormalizedClusters normalizeClusters(const Json& answer, const std::vector<std::int64_t>& validIDs) {
    std::set<std::int64_t> valid(validIDs.begin(), validIDs.end());
    std::set<std::int64_t> seen;
    NormalizedClusters result;
    result.clusters = clusters(answer, "clusters", valid, seen);
    result.unassigned = unassigned(answer, validIDs, valid, seen);
    return result;
}

NormalizedAssignment normalizeAssignment(const Json& answer, const std::vector<std::int64_t>& validTabIDs,
                                         const std::vector<std::int64_t>& validGroupIDs) {
    std::set<std::int64_t> valid(validTabIDs.begin(), validTabIDs.end());
    std::set<std::int64_t> groups(validGroupIDs.begin(), validGroupIDs.end());
    std::set<std::int64_t> seen;
    NormalizedAssignment result;
    for (const Json& element : json::array(answer, "assignments")) {
        const Json* tabValue = json::member(element, "tab_id");
        const Json* groupValue = json::member(element, "group_id");
        auto tab = tabValue ? payloadID(*tabValue) : std::nullopt;
        auto group = groupValue ? payloadID(*groupValue) : std::nullopt;
        if (!tab || !group || !valid.contains(*tab) || !groups.contains(*group) || seen.contains(*tab)) continue;
        seen.insert(*tab);
        result.assignments[*tab] = *group;
    }
    result.newClusters = clusters(answer, "new_clusters", valid, seen);
    result.unassigned = unassigned(answer, validTabIDs, valid, seen);
    return result;
}

}  // namespace vesk::tab_clustering

namespace vesk::cluster_json {

std::string string(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (byte < 0x20) {
                    char escaped[8];
                    g_snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace vesk::cluster_json
