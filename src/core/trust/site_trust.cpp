/*
 * Decides which hosts must have a valid certificate and remembers which refused certificates the
 * user accepted. Strictness comes from the built-in lists, from unexpired entries learned through
 * `noteStrictTransportSecurity`, and from the parent, which `isStrict` asks last. The two sides
 * limit each other: `accept` refuses strict hosts, and a host with an accepted certificate can't
 * become strict through a header. Strict entries are loaded at construction and saved on change,
 * while accepted certificates stay in memory.
 */
#include "core/trust/site_trust.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include <glib.h>

#include "core/base/json.h"
#include "core/files/library_paths.h"
#include "core/files/private_files.h"
#include "core/text/join.h"
#include "core/text/split.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

// Labels that are strict as a whole.
const std::set<std::string, std::less<>> kPreloadedTopLevelDomains{
    "app",  "dev",  "page", "bank", "insurance", "foo",   "new",   "day",    "esq",
    "prof", "nexus", "gle", "how",  "soy",       "rsvp",  "meme",  "mov",    "zip",
    "phd",  "ing",  "boo",  "channel", "dad",    "fly",   "youtube"};

// Registrable domains that are strict with every host below them.
const std::set<std::string, std::less<>> kPreloadedDomains{
    "google.com",    "gmail.com",     "youtube.com",  "paypal.com",   "twitter.com",  "x.com",
    "facebook.com",  "github.com",    "dropbox.com",  "stripe.com",   "mozilla.org",  "wikipedia.org",
    "apple.com",     "icloud.com",    "microsoft.com", "live.com",    "linkedin.com", "amazon.com",
    "cloudflare.com", "torproject.org", "signal.org", "proton.me"};

// A colon marks an IPv6 address, and digits with dots an IPv4 one. An empty key also counts as an
// address, because `all_of` is true for an empty range.
bool isAddress(std::string_view key) {
    if (key.find(':') != std::string_view::npos) return true;
    return std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// Tab and the space separators (U+0020, U+00A0, U+2000 to U+200A, ...), not line breaks.
bool isBlank(const char* at, const char* end) {
    // Invalid or cut-off UTF-8 comes back as a value far above 0x10FFFF. The bound keeps it away
    // from the type lookup, so such bytes are not trimmed.
    gunichar c = g_utf8_get_char_validated(at, end - at);
    return c == '\t' || (c < 0x110000 && g_unichar_type(c) == G_UNICODE_SPACE_SEPARATOR);
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.data(), text.data() + text.size())) {
        text.remove_prefix(g_utf8_next_char(text.data()) - text.data());
    }
    while (!text.empty()) {
        // Steps back over a whole character, since separators such as U+00A0 take more than one
        // byte. Null means no character start was found, which ends the trimming.
        const char* last = g_utf8_find_prev_char(text.data(), text.data() + text.size());
        if (!last || !isBlank(last, text.data() + text.size())) break;
        text.remove_suffix(text.data() + text.size() - last);
    }
    return text;
}

// Longer lifetimes are cut to this, so every expiry stays a date the store can write.
constexpr std::int64_t kLongestMaxAge = 10LL * 365 * 24 * 60 * 60;

// A max-age value: digits only, optionally quoted; larger values saturate at kLongestMaxAge.
std::optional<std::int64_t> deltaSeconds(std::string_view text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Capping after each digit keeps the product far below the 64-bit limit however long the
        // input is: "99999999999" ends at 315360000. A sign is not a digit, so "-1" gives nothing.
        value = std::min(value * 10 + (c - '0'), kLongestMaxAge);
    }
    return value;
}

}  // namespace

SiteTrust::SiteTrust(std::shared_ptr<SiteTrust> parent, std::function<Date()> now,
                     std::optional<std::filesystem::path> storeFile)
    : parent_(std::move(parent)), now_(std::move(now)), storeFile_(std::move(storeFile)) {
    // Runs in the body because it needs `now_` and `storeFile_`, which the initializers have set
    // by then.
    load();
}

// Default destruction would nest one call for each parent. The loop moves each parent's own link
// out before that parent is freed, and stops at the first one somebody else still holds.
SiteTrust::~SiteTrust() {
    // Releases the chain of parents one link at a time.
    auto next = std::move(parent_);
    while (next && next.use_count() == 1) next = std::move(next->parent_);
}

// Built once, on the first call, and kept for the rest of the run. It has no parent, so it ends
// any chain that leads to it.
std::shared_ptr<SiteTrust> SiteTrust::shared() {
    static auto instance =
        std::make_shared<SiteTrust>(nullptr, vesk::now, library_paths::profileFolder() / "strict-transport.json");
    return instance;
}

bool SiteTrust::accept(const CertificateProblem& problem) {
    if (isStrict(problem.host)) return false;
    // Acceptance is tied to the exact DER bytes as well as the host, so a different certificate on
    // the same host has to be accepted anew. A host can hold several.
    accepted_[unicode::lowercasedASCII(problem.host)].insert(problem.leaf);
    return true;
}

bool SiteTrust::accepts(const std::string& host, GTlsCertificate* certificate) const {
    auto found = accepted_.find(unicode::lowercasedASCII(host));
    if (found == accepted_.end() || found->second.empty()) return false;
    std::string leaf = certificateBytes(certificate);
    // `certificateBytes` gives an empty string when there is nothing to compare, and that must
    // never count as a match.
    return !leaf.empty() && found->second.contains(leaf);
}

bool SiteTrust::hasAccepted(const std::string& host) const {
    auto found = accepted_.find(unicode::lowercasedASCII(host));
    return found != accepted_.end() && !found->second.empty();
}

// Expects a lower-case host, as the lists are compared exactly.
bool SiteTrust::isPreloaded(const std::string& lowerHost) {
    auto parts = text::nonEmptyPieces(lowerHost, ".");
    if (parts.empty()) return false;
    if (kPreloadedTopLevelDomains.contains(parts.back())) return true;
    // Tries the host and each shorter suffix: "mail.google.com" misses, then "google.com" matches.
    // The bound leaves out the last label alone, which was checked above.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (kPreloadedDomains.contains(text::join(std::span(parts).subspan(i), "."))) return true;
    }
    return false;
}

bool SiteTrust::isStrict(const std::string& host) const {
    std::string key = unicode::lowercasedASCII(host);
    // Outer dots are dropped so that "example.com." and "example.com" share one entry. A host made
    // only of dots becomes empty.
    size_t first = key.find_first_not_of('.');
    size_t last = key.find_last_not_of('.');
    key = first == std::string::npos ? std::string() : key.substr(first, last - first + 1);
    if (isPreloaded(key)) return true;
    auto parts = text::nonEmptyPieces(key, ".");
    Date now = now_();
    for (size_t i = 0; i < parts.size(); ++i) {
        auto entry = strictHosts_.find(text::join(std::span(parts).subspan(i), "."));
        if (entry == strictHosts_.end() || !(entry->second.until > now)) continue;
        // The first pass looks up the host itself, which always counts. Later passes look up its
        // parent domains, so an entry for "example.com" covers "a.example.com" only if it includes
        // subdomains.
        if (i == 0 || entry->second.subdomains) return true;
    }
    // The parent can add strictness but never lift it, since this is reached only when nothing
    // here matched.
    return parent_ ? parent_->isStrict(key) : false;
}

void SiteTrust::noteStrictTransportSecurity(const std::string& header, const std::string& host) {
    std::string key = unicode::lowercasedASCII(host);
    // Making an accepted host strict would cause `accept` to refuse it from then on, so its
    // headers are ignored. Addresses are ignored as well.
    if (hasAccepted(key) || isAddress(key)) return;
    std::optional<std::int64_t> maxAge;
    bool subdomains = false;
    std::string_view rest = header;
    // Directives may come in any order and letter case, and unknown ones are skipped.
    // "max-age=600; includeSubDomains" gives 600 seconds with subdomains.
    while (!rest.empty()) {
        size_t semicolon = rest.find(';');
        std::string_view directive = rest.substr(0, semicolon);
        rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
        // Split at the first "=", dropping empty pieces, then trim each piece.
        std::vector<std::string_view> parts;
        size_t equals = directive.find('=');
        for (std::string_view piece : {directive.substr(0, equals),
                                       equals == std::string_view::npos ? std::string_view() : directive.substr(equals + 1)}) {
            if (!piece.empty()) parts.push_back(trimmed(piece));
        }
        if (parts.empty()) continue;
        std::string name = unicode::lowercasedASCII(std::string(parts[0]));
        std::optional<std::string_view> value;
        if (parts.size() > 1) value = parts[1];
        if (name == "max-age") {
            // The last max-age wins, even a malformed one: it clears an earlier value, and the
            // header then changes nothing.
            maxAge = value ? deltaSeconds(*value) : std::nullopt;
        } else if (name == "includesubdomains") {
            subdomains = true;
        }
    }
    if (!maxAge) return;
    // A max-age of 0 is how a site withdraws its strictness. The file is written only if there was
    // an entry to remove.
    if (*maxAge <= 0) {
        if (strictHosts_.erase(key)) save();
        return;
    }
    // Replaces the whole entry, so a later header without includeSubDomains ends the cover for
    // subdomains, and each header restarts the lifetime from now.
    strictHosts_[key] = {subdomains, now_() + std::chrono::seconds(*maxAge)};
    save();
}

void SiteTrust::load() {
    if (!storeFile_) return;
    private_files::removeStaleTemporaries({*storeFile_});
    auto text = private_files::read(*storeFile_);
    if (!text) return;
    auto parsed = json::parse(*text);
    if (!parsed || !parsed->is_object()) {
        // Setting this also stops `save()`, so an unreadable file is never overwritten. Entries
        // learned later then last only for this run.
        storageProblem_ = storeFile_->filename().string() + " could not be read; it was left as it is.";
        return;
    }
    Date now = now_();
    for (const auto& item : json::array(*parsed, "hosts")) {
        if (!item.is_object()) continue;
        std::string host = unicode::lowercasedASCII(json::string(item, "host"));
        auto until = parseISO8601(json::string(item, "until"));
        // Bad or expired entries are skipped one by one, so a single damaged item doesn't cost the
        // others.
        if (host.empty() || !until || !(*until > now)) continue;
        strictHosts_[host] = {json::boolean(item, "includeSubdomains"), *until};
    }
}

void SiteTrust::save() {
    if (!storeFile_ || storageProblem_) return;
    Json hosts = Json::array();
    Date now = now_();
    for (const auto& [host, entry] : strictHosts_) {
        // Expired entries are left out of the file here, though they stay in memory, where
        // `isStrict` passes over them.
        if (!(entry.until > now)) continue;
        hosts.push_back({{"host", host}, {"includeSubdomains", entry.subdomains}, {"until", iso8601(entry.until)}});
    }
    try {
        private_files::writeIfChanged(json::dump(Json{{"hosts", hosts}}, 2) + "\n", *storeFile_);
    } catch (const FileError&) {
        // The previous file stays; the entries still hold for this run.
    }
}

}  // namespace vesk
