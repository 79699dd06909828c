/*
 * Turns a page script's JSON answer into hashes and works out what a later scan adds to a saved
 * version. PageScan::fromScript builds the scan, version reduces it to what gets saved, and
 * SinceChange::evaluate takes such a saved version with a newer scan. With a site from the table
 * below, evaluate goes by reply ids when both sides have them; otherwise it goes by block hashes
 * and asks for a minimum of new material. site and isLocal both read addresses through
 * hostAndPath.
 */
#include "core/memory/page_scan.h"

#include <algorithm>
#include <limits>
#include <regex>
#include <set>

#include <glib.h>

#include "core/site/address.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

// Counts UTF-16 units, the measure of a JavaScript string's length: "é" is two bytes but counts 1,
// an emoji above U+FFFF counts 2. A byte that is not valid UTF-8 counts 1 and moves on by one
// byte, so the loop ends on broken text too.
long utf16Length(std::string_view text) {
    long length = 0;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while (at < end) {
        gunichar c = g_utf8_get_char_validated(at, end - at);
        if (c == gunichar(-1) || c == gunichar(-2)) {
            ++length;
            ++at;
            continue;
        }
        length += c > 0xFFFF ? 2 : 1;
        at = g_utf8_next_char(at);
    }
    return length;
}

struct HostAndPath {
    std::string host;
    std::string path;
};

std::optional<HostAndPath> hostAndPath(std::string_view address) {
    std::string text(address);
    // ENCODED leaves percent escapes as they are, so a "%2F" inside a path segment is not taken
    // for a slash by the path patterns.
    GUri* uri = g_uri_parse(text.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), nullptr);
    if (!uri) return std::nullopt;
    const char* host = g_uri_get_host(uri);
    std::optional<HostAndPath> out;
    // An address that parses but has no host, such as "about:blank", gives nothing, just like one
    // that does not parse.
    if (host && *host) out = HostAndPath{unicode::lowercased(host), g_uri_get_path(uri)};
    g_uri_unref(uri);
    return out;
}

// Matches anywhere in the path unless the pattern begins with "^". A malformed pattern throws
// std::regex_error.
bool search(const std::string& path, const char* pattern) {
    std::regex expression(pattern);
    return std::regex_search(path, expression);
}

// True for a real subdomain only: for "reddit.com", "old.reddit.com" passes, while "reddit.com"
// itself and "notreddit.com" do not. The size test comes first because the index of the dot would
// wrap below zero for a host no longer than the domain.
bool endsWithDomain(const std::string& host, std::string_view domain) {
    return host.size() > domain.size() + 1 && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

}  // namespace

std::string ThreadSite::rawValue(Unit unit) {
    switch (unit) {
    case Unit::comment: return "comment";
    case Unit::post: return "post";
    case Unit::answer: return "answer";
    }
    return "comment";
}

std::string ThreadSite::noun(Unit unit, long count) { return rawValue(unit) + (count == 1 ? "" : "s"); }

namespace thread_sites {

const std::vector<ThreadSite>& all() {
    using U = ThreadSite::Unit;
    // Order counts, since site takes the first match, and the GitLab and Discourse entries look at
    // the path alone, whatever the host. The table is built once and stays constant, so the
    // pointers site hands out remain valid.
    static const std::vector<ThreadSite> table = {
        {"GitHub", U::comment, "[id^=\"issuecomment-\"]", "id", ".author",
         [](const auto& host, const auto& path) { return host == "github.com" && search(path, "^/[^/]+/[^/]+/(issues|pull)/\\d+"); }},
        {"GitLab", U::comment, "li.note[id^=\"note_\"]", "id", ".note-header-author-name",
         [](const auto&, const auto& path) { return search(path, "/-/(issues|merge_requests)/\\d+"); }},
        {"Discourse", U::post, "article[data-post-id]", "data-post-id", ".names .username, .username",
         [](const auto&, const auto& path) { return path.starts_with("/t/"); }},
        {"Hacker News", U::comment, "tr.comtr[id]", "id", ".hnuser",
         [](const auto& host, const auto& path) { return host == "news.ycombinator.com" && path == "/item"; }},
        {"Reddit", U::comment, "shreddit-comment[thingid]", "thingid", "[author]",
         [](const auto& host, const auto& path) {
             return (host == "reddit.com" || endsWithDomain(host, "reddit.com")) && path.find("/comments/") != std::string::npos;
         }},
        {"Stack Exchange", U::answer, ".answer[data-answerid]", "data-answerid", ".user-details a",
         [](const auto& host, const auto& path) {
             static const std::set<std::string> hosts = {"stackoverflow.com", "superuser.com", "serverfault.com",
                                                         "askubuntu.com", "mathoverflow.net", "stackapps.com"};
             // "unix.stackexchange.com" and "meta.stackoverflow.com" pass as subdomains; bare
             // "stackexchange.com" does not, as it is not in the set.
             bool network = hosts.contains(host) || endsWithDomain(host, "stackexchange.com") ||
                            endsWithDomain(host, "stackoverflow.com");
             return network && search(path, "^/questions/\\d+");
         }},
        {"Lobsters", U::comment, ".comment[id^=\"c_\"]", "id", "a.u-author, .byline a[href^=\"/~\"]",
         [](const auto& host, const auto& path) { return host == "lobste.rs" && path.starts_with("/s/"); }},
    };
    return table;
}

const ThreadSite* site(std::string_view address) {
    auto parts = hostAndPath(address);
    if (!parts) return nullptr;
    std::string host = parts->host.starts_with("www.") ? parts->host.substr(4) : parts->host;
    std::string path = parts->path.empty() ? "/" : parts->path;
    for (const auto& entry : all()) {
        if (entry.matches(host, path)) return &entry;
    }
    return nullptr;
}

}  // namespace thread_sites

// Hashes are compared with those of saved versions, so any change to this formula makes every
// block and heading saved earlier count as new.
std::uint64_t PageScan::hash(std::string_view text) {
    guint8 digest[20];
    gsize length = sizeof digest;
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA1);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(text.data()), static_cast<gssize>(text.size()));
    g_checksum_get_digest(checksum, digest, &length);
    g_checksum_free(checksum);
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | digest[i];
    return value;
}

// Strict about blocks, lenient about the rest: one block that is not a string refuses the whole
// answer, while a bad heading is skipped and bad units are left out.
std::optional<PageScan> PageScan::fromScript(const Json& answer) {
    if (!answer.is_object()) return std::nullopt;
    const Json* blocks = json::member(answer, "blocks");
    if (!blocks || !blocks->is_array()) return std::nullopt;
    PageScan scan;
    for (const auto& block : *blocks) {
        if (!block.is_string()) return std::nullopt;
        const auto& text = block.get_ref<const std::string&>();
        // The two lists grow together: evaluate reads the length of block i at index i.
        scan.blocks.push_back(hash(text));
        scan.lengths.push_back(utf16Length(text));
    }
    for (const auto& heading : json::array(answer, "headings")) {
        auto n = json::optionalString(heading, "n");
        if (!n) continue;
        scan.headings.push_back({hash(*n), json::string(heading, "text")});
    }
    // Units are taken whole or not at all. An empty array is kept as an empty list, which evaluate
    // tells apart from no list: replies can then be compared with a page that had none.
    if (const Json* units = json::member(answer, "units"); units && units->is_array() &&
                                                           std::all_of(units->begin(), units->end(), [](const Json& u) { return u.is_string(); })) {
        scan.units = units->get<std::vector<std::string>>();
    }
    const Json* words = json::member(answer, "words");
    // A missing or unusable count becomes 0, which is under evaluate's minimum of 300 words and so
    // rules out the block comparison.
    scan.words = words ? json::wholeNumber(*words, std::numeric_limits<long>::min(), std::numeric_limits<long>::max()).value_or(0) : 0;
    scan.milliseconds = json::number(answer, "ms");
    return scan;
}

// Only hashes and ids go into the version; heading texts, block lengths and the word count are
// dropped, and seconds stays unset.
PageVersion PageScan::version(std::optional<std::string> visitID, Date at) const {
    PageVersion out;
    out.visitID = std::move(visitID);
    out.at = at;
    out.blocks = blocks;
    out.units = units;
    for (const auto& heading : headings) out.headings.push_back(heading.hash);
    return out;
}

std::optional<SinceChange> SinceChange::evaluate(const PageVersion& previous, const PageScan& current, const ThreadSite* site) {
    SinceChange change;
    change.previousAt = previous.at;
    change.previousVisitID = previous.visitID;
    change.previousSeconds = previous.seconds;
    std::set<std::uint64_t> oldHeadings(previous.headings.begin(), previous.headings.end());
    std::set<std::uint64_t> seenHeadings;
    for (const auto& heading : current.headings) {
        // The insert runs only for headings the old version lacks, and its result drops repeats
        // within the page. New headings alone never make a change; they only go along with one.
        if (oldHeadings.contains(heading.hash) || !seenHeadings.insert(heading.hash).second) continue;
        if (change.newHeadings.size() < 3) change.newHeadings.push_back(heading.text);
    }
    // Ids need a site and a list on both sides; two empty lists fall through to the blocks. With
    // old ids a, b and current ids b, c, d the count is 2. When no id is new the answer is
    // nothing, even if blocks differ.
    if (site && current.units && previous.units && (!current.units->empty() || !previous.units->empty())) {
        std::set<std::string> old(previous.units->begin(), previous.units->end());
        for (const auto& unit : *current.units) {
            if (!old.contains(unit)) change.newUnits.push_back(unit);
        }
        if (change.newUnits.empty()) return std::nullopt;
        change.unit = site->unit;
        change.count = static_cast<long>(change.newUnits.size());
        return change;
    }
    if (previous.blocks.empty() || current.blocks.empty() || current.words < 300) return std::nullopt;
    std::set<std::uint64_t> old(previous.blocks.begin(), previous.blocks.end());
    long newLength = 0;
    bool lastNew = false;
    // count is the number of runs of adjacent new blocks, not of blocks. With A, B, C saved and A,
    // X, Y, B, C, Z now, three blocks are new in two runs, so count is 2.
    for (std::size_t i = 0; i < current.blocks.size(); ++i) {
        bool isNew = !old.contains(current.blocks[i]);
        if (isNew) {
            change.newBlocks.push_back(current.blocks[i]);
            if (i < current.lengths.size()) newLength += current.lengths[i];
            if (!lastNew) ++change.count;
        }
        lastNew = isNew;
    }
    double share = static_cast<double>(change.newBlocks.size()) / static_cast<double>(current.blocks.size());
    // One new block of 450 units among ten is enough, one of 120 is not. When more than half of
    // the blocks are new the page is treated as having no change to report; three of six still
    // passes.
    if ((change.newBlocks.size() >= 2 || newLength >= 400) && share <= 0.5) return change;
    return std::nullopt;
}

namespace local_origins {

bool isLocal(std::string_view address) {
    auto parts = hostAndPath(address);
    if (!parts) return true;
    std::string host = parts->host;
    while (!host.empty() && (host.front() == '[')) host.erase(host.begin());
    while (!host.empty() && (host.back() == ']')) host.pop_back();
    if (host == "localhost" || host.ends_with(".localhost") || host.ends_with(".local") || host.ends_with(".internal")) {
        return true;
    }
    // A host name cannot hold a colon, so the "fc" and "fd" prefixes are tried on IPv6 addresses
    // only and do not catch a name like "fd.example.com".
    if (host.find(':') != std::string::npos) {
        return host == "::1" || host.starts_with("fe80:") || host.starts_with("fc") || host.starts_with("fd");
    }
    std::vector<long> numbers;
    std::size_t start = 0;
    while (start <= host.size()) {
        auto cut = host.find('.', start);
        std::string piece = host.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        if (!piece.empty()) {
            // The first piece that is not all digits settles it: "example.com" is not local. Nine
            // digits at most keeps std::stol in range even where long has 32 bits.
            if (piece.size() > 9 || !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
            numbers.push_back(std::stol(piece));
        }
        if (cut == std::string::npos) break;
        start = cut + 1;
    }
    if (numbers.size() != 4) return false;
    long a = numbers[0], b = numbers[1];
    return a == 0 || a == 10 || a == 127 || (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
}

}  // namespace local_origins
}  // namespace vesk
