/*
 * Keeps visited web addresses in memory and answers the address bar's searches and inline
 * completions from them. Each row given to add() finds or creates an entry, files its words
 * through addWords() and passes its score on to its site through updateAuthority(). Entries, words
 * and sites are known by their position in vectors that only grow, so postings and sorted lists
 * can hold plain numbers. A search goes from queryWords() through rarestFirst() and the two
 * narrowing steps, which share a Tally, to best(). Completions instead binary search sorted lists,
 * which the bulk constructor sorts once at its end and later additions keep in order by insertion.
 */
#include "core/addressbar/address_history_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <glib.h>
#include <unicode/uchar.h>

#include "core/addressbar/address_memo.h"
#include "core/grouping/tab_clustering.h"
#include "core/text/folding.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

constexpr std::uint8_t kHidden = 1;
constexpr std::uint8_t kRoot = 2;
// A visit's weight doubles for every 14 days it is later: 14 * 86,400 = 1,209,600.
constexpr double kHalfLife = 1'209'600;  // 14 days in seconds
// Counted in folded characters. A longer run is dropped whole by splitWords(), not cut short.
constexpr std::size_t kLongestWord = 40;
// Percent escapes stay as written in paths and queries, so shown addresses keep them and words()
// has to decode paths itself.
constexpr GUriFlags kParseFlags = GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS);

struct UriDeleter {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

// Null when the text does not parse. The copy supplies the terminating zero that GLib needs and a
// string_view does not promise.
UriPtr parse(std::string_view text) { return UriPtr(g_uri_parse(std::string(text).c_str(), kParseFlags, nullptr)); }

// Checks with GLib's default flags rather than kParseFlags, so an address that got into the index
// must still pass this before it is offered as a completion.
bool parsesAsURL(const std::string& text) { return g_uri_is_valid(text.c_str(), G_URI_FLAGS_NONE, nullptr); }

// A visit without a transition counts like a followed link. The return after the switch covers
// values outside the enumeration.
double weight(const std::optional<VisitTransition>& transition) {
    if (!transition) return 1.0;
    switch (*transition) {
        case VisitTransition::typed: return 2.5;
        case VisitTransition::link: return 1.0;
        case VisitTransition::form: return 0.8;
        case VisitTransition::backForward: return 0.5;
        case VisitTransition::restored: return 0.4;
        case VisitTransition::reload: return 0.3;
        case VisitTransition::agent: return 0;
    }
    return 1.0;
}

// Indexed by the numeric value of Field, so the order of that enumeration and of these weights
// must change together.
constexpr float kFieldWeights[] = {1.0f, 1.4f, 1.8f, 3.2f};

// The field takes the low two bits, so its value must stay below 4. Number 5 with field value 2
// packs to 22; 22 >> 2 gives back 5 and 22 & 3 gives back 2.
std::uint32_t pack(std::uint32_t number, AddressHistoryIndex::Field field) {
    return number << 2 | static_cast<std::uint32_t>(field);
}

// ASCII is decided without a Unicode lookup. Beyond it only letters and numbers count, so a
// combining mark left in the text ends a word.
bool isWordCharacter(char32_t c) {
    if (c < 128) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

void appendUTF8(std::string& out, char32_t c) {
    if (c < 128) {
        out.push_back(static_cast<char>(c));
        return;
    }
    // GLib writes at most six bytes and no terminator, hence the append by length.
    char buffer[8];
    int length = g_unichar_to_utf8(static_cast<gunichar>(c), buffer);
    out.append(buffer, static_cast<std::size_t>(length));
}

// Counts code points, not bytes, the same unit droppingCharacters() takes.
std::size_t characterCount(const std::string& text) { return static_cast<std::size_t>(g_utf8_strlen(text.c_str(), -1)); }

// The text without its first `count` characters.
std::string droppingCharacters(const std::string& text, std::size_t count) {
    // GLib does not stop at the end of the text, so `count` must not exceed its length. The
    // completion code ensures this by dropping only a stem that the text was found to start with.
    const char* at = g_utf8_offset_to_pointer(text.c_str(), static_cast<glong>(count));
    return std::string(at);
}

// Removes the prefix at most once. The result points into the caller's text and must not outlive
// it.
std::string_view withoutPrefix(std::string_view text, std::string_view prefix) {
    if (text.starts_with(prefix)) text.remove_prefix(prefix.size());
    return text;
}

bool hasWhiteSpace(std::string_view text) { return unicode::anyCodePoint(text, unicode::isWhiteSpace); }

}  // namespace

AddressHistoryIndex::AddressHistoryIndex() : epoch_(now()) {}

// While bulkLoading_ is set, add() leaves the three sorted lists alone. Inserting row by row would
// shift their tails each time; here they are filled and sorted once after the last row. Nothing
// may search the index before that.
AddressHistoryIndex::AddressHistoryIndex(const std::vector<AddressIndexRow>& rows, Date epoch) : epoch_(epoch) {
    bulkLoading_ = true;
    for (const AddressIndexRow& row : rows) add(row, false);
    bulkLoading_ = false;
    sortedWords_.resize(wordStrings_.size());
    for (std::size_t i = 0; i < sortedWords_.size(); ++i) sortedWords_[i] = static_cast<std::int32_t>(i);
    std::sort(sortedWords_.begin(), sortedWords_.end(),
              [this](std::int32_t a, std::int32_t b) { return wordStrings_[a] < wordStrings_[b]; });
    sortedAuthorities_.resize(authorities_.size());
    for (std::size_t i = 0; i < sortedAuthorities_.size(); ++i) sortedAuthorities_[i] = static_cast<std::int32_t>(i);
    std::sort(sortedAuthorities_.begin(), sortedAuthorities_.end(),
              [this](std::int32_t a, std::int32_t b) { return authorities_[a].name < authorities_[b].name; });
    typedDisplays_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].typed > 0) typedDisplays_.emplace_back(entries_[i].displayLower, static_cast<std::int32_t>(i));
    }
    // Different entries can share a display text. The stable sort leaves them in entry order,
    // which agrees with add(), where a new pair goes after its equals.
    std::stable_sort(typedDisplays_.begin(), typedDisplays_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The memo pays off for addresses repeated among the loaded rows; dropping it frees those
    // strings, and add() refills it as needed.
    keyForRawURL_.clear();
}

// Hidden entries are returned too, so callers have to look at `hidden`. The pointer goes into a
// vector and can dangle once a new entry is added.
const AddressHistoryIndex::Entry* AddressHistoryIndex::entry(const std::string& key) const {
    auto found = byKey_.find(key);
    return found == byKey_.end() ? nullptr : &entries_[static_cast<std::size_t>(found->second)];
}

const AddressHistoryIndex::Authority* AddressHistoryIndex::authority(const std::string& name) const {
    auto found = authorityNumbers_.find(name);
    return found == authorityNumbers_.end() ? nullptr : &authorities_[static_cast<std::size_t>(found->second)];
}

// MARK: Helpers

std::optional<AddressHistoryIndex::Parts> AddressHistoryIndex::parts(std::string_view url) {
    UriPtr uri = parse(url);
    if (!uri) return std::nullopt;
    std::string scheme = unicode::lowercased(g_uri_get_scheme(uri.get()));
    const char* hostText = g_uri_get_host(uri.get());
    if ((scheme != "http" && scheme != "https") || !hostText || !*hostText) return std::nullopt;
    Parts parts;
    // The view points into the temporary lowercased string, so it has to be copied within this
    // same expression.
    parts.host = std::string(withoutPrefix(unicode::lowercased(hostText), "www."));
    if (int port = g_uri_get_port(uri.get()); port >= 0) parts.port = port;
    parts.authority = parts.host + (parts.port ? ":" + std::to_string(*parts.port) : "");
    std::string path = g_uri_get_path(uri.get());
    const char* query = g_uri_get_query(uri.get());
    bool hasQuery = query && *query;
    parts.pathWithQuery = path == "/" ? "" : path;
    if (hasQuery) parts.pathWithQuery += std::string("?") + query;
    parts.display = parts.authority + parts.pathWithQuery;
    parts.isRoot = (path.empty() || path == "/") && !hasQuery;
    return parts;
}

std::optional<std::string> AddressHistoryIndex::rootAddress(std::string_view url) {
    UriPtr uri = parse(url);
    const char* host = uri ? g_uri_get_host(uri.get()) : nullptr;
    if (!host || !*host) return std::nullopt;
    UriPtr root(g_uri_build(kParseFlags, g_uri_get_scheme(uri.get()), nullptr, host, g_uri_get_port(uri.get()), "/",
                            nullptr, nullptr));
    gchar* text = g_uri_to_string(root.get());
    std::string result = text ? text : "";
    g_free(text);
    if (result.empty()) return std::nullopt;
    return result;
}

// Returns distinct words in the order they first appear, so "foo-bar foo" gives "foo" and "bar".
// The limit counts words kept; repeats and overlong runs do not use it up.
std::vector<std::string> AddressHistoryIndex::splitWords(std::string_view text, int limit) {
    std::vector<std::string> out;
    if (limit < 1) return out;
    std::u32string folded = folding::folded(text);
    std::size_t at = 0;
    while (at < folded.size() && static_cast<int>(out.size()) < limit) {
        while (at < folded.size() && !isWordCharacter(folded[at])) ++at;
        std::size_t start = at;
        while (at < folded.size() && isWordCharacter(folded[at])) ++at;
        std::size_t length = at - start;
        // The length is zero when only separators were left; `at` has then reached the end and the
        // loop stops.
        if (length == 0 || length > kLongestWord) continue;
        std::string word;
        word.reserve(length);
        for (std::size_t i = start; i < at; ++i) appendUTF8(word, folded[i]);
        if (std::find(out.begin(), out.end(), word) == out.end()) out.push_back(std::move(word));
    }
    return out;
}

// The first word gets its own field so that a match at the start of a host can weigh differently:
// "mail.example.com" gives "mail" as hostStart, then "example" and "com" as host. The port is
// added after the limit of eight, so a long host cannot push it out.
std::vector<std::pair<std::string, AddressHistoryIndex::Field>> AddressHistoryIndex::hostWords(std::string_view host,
                                                                                            std::optional<int> port) {
    std::vector<std::pair<std::string, Field>> out;
    for (std::string& word : splitWords(host, 8)) out.emplace_back(std::move(word), out.empty() ? Field::hostStart : Field::host);
    if (port) out.emplace_back(std::to_string(*port), Field::host);
    return out;
}

std::vector<std::pair<std::string, AddressHistoryIndex::Field>> AddressHistoryIndex::words(std::string_view text,
                                                                                        Field field) {
    std::string source(text);
    // Without decoding, "caf%C3%A9" would split into "caf", "c3" and "a9". If the escapes cannot
    // be decoded, the raw path is split instead.
    if (field == Field::path) {
        if (gchar* decoded = g_uri_unescape_string(source.c_str(), nullptr)) {
            source = decoded;
            g_free(decoded);
        }
    }
    std::vector<std::pair<std::string, Field>> out;
    for (std::string& word : splitWords(source, 24)) out.emplace_back(std::move(word), field);
    return out;
}

std::vector<std::string> AddressHistoryIndex::queryWords(std::string_view query) {
    std::vector<std::string> out;
    std::string piece;
    auto takePiece = [&] {
        if (piece.empty()) return;
        std::string lower = unicode::lowercased(piece);
        piece.clear();
        std::string_view rest = lower;
        bool hadScheme = rest.starts_with("https://") || rest.starts_with("http://");
        rest = withoutPrefix(withoutPrefix(rest, "https://"), "http://");
        rest = withoutPrefix(rest, "www.");
        if (rest == "www" || rest == "ww" || (hadScheme && rest == "w")) return;
        for (std::string& word : splitWords(rest, 8)) {
            if (std::find(out.begin(), out.end(), word) == out.end()) out.push_back(std::move(word));
        }
    };
    for (char32_t c : folding::scalars(query)) {
        if (unicode::isWhiteSpace(c)) {
            takePiece();
        } else {
            appendUTF8(piece, c);
        }
    }
    takePiece();
    // The limit inside takePiece holds for one piece; this one holds for the whole query and keeps
    // the word count well within the Tally's 8-bit marks.
    if (out.size() > 8) out.resize(8);
    return out;
}

std::optional<std::string> AddressHistoryIndex::completionStem(std::string_view text) {
    if (text.empty() || hasWhiteSpace(text)) return std::nullopt;
    std::string lower = unicode::lowercased(text);
    std::string_view rest = withoutPrefix(withoutPrefix(lower, "https://"), "http://");
    rest = withoutPrefix(rest, "www.");
    if (rest.empty() || rest.front() == '/' || rest.front() == '?') return std::nullopt;
    return std::string(rest);
}

// The values must be sorted bytewise, which puts those sharing a prefix next to each other. The
// first search finds where they begin and the second where they end. For "apple", "map", "maple",
// "nap" and the prefix "map" the result is {1, 3}, end excluded.
std::pair<std::size_t, std::size_t> AddressHistoryIndex::prefixRange(
    std::string_view prefix, std::size_t count, const std::function<std::string_view(std::size_t)>& value) {
    std::size_t low = 0, high = count;
    while (low < high) {
        std::size_t middle = low + (high - low) / 2;
        if (value(middle) < prefix) low = middle + 1; else high = middle;
    }
    std::size_t first = low;
    high = count;
    while (low < high) {
        std::size_t middle = low + (high - low) / 2;
        if (value(middle).starts_with(prefix)) low = middle + 1; else high = middle;
    }
    return {first, low};
}

// MARK: Changes

void AddressHistoryIndex::add(const AddressIndexRow& row, bool folded) {
    // Agent visits leave no trace: no entry, no words and no score for the site.
    if (row.transition == VisitTransition::agent) return;
    auto memo = keyForRawURL_.find(row.url);
    if (memo == keyForRawURL_.end()) memo = keyForRawURL_.emplace(row.url, tab_clustering::normalizeURL(row.url)).first;
    const std::string& key = memo->second;

    std::int32_t number;
    if (auto found = byKey_.find(key); found != byKey_.end()) {
        number = found->second;
        Entry& existing = entries_[static_cast<std::size_t>(number)];
        // A new visit brings a hidden entry back with its counts and score at zero. hide() has
        // already taken the old amounts off the site, so keeping them here would make the two
        // disagree. Its words and postings were never removed and need no new filing.
        if (existing.hidden) {
            existing.hidden = false;
            existing.rows = existing.visits = existing.typed = 0;
            existing.frecency = 0;
            existing.lastVisit.reset();
            flags_[static_cast<std::size_t>(number)] &= static_cast<std::uint8_t>(~kHidden);
            frecencies_[static_cast<std::size_t>(number)] = 0;
            recencies_[static_cast<std::size_t>(number)] = -std::numeric_limits<double>::infinity();
        }
    } else {
        // Addresses without parts, such as those of other schemes, are ignored.
        std::optional<Parts> made = parts(row.url);
        if (!made) return;
        // The entry and its slots in frecencies_, flags_ and recencies_ must be appended together,
        // as this one number indexes all four.
        number = static_cast<std::int32_t>(entries_.size());
        Entry fresh;
        fresh.url = row.url;
        fresh.key = key;
        fresh.title = row.title;
        fresh.authority = made->authority;
        fresh.display = made->display;
        fresh.displayLower = unicode::lowercased(made->display);
        entries_.push_back(std::move(fresh));
        frecencies_.push_back(0);
        flags_.push_back(made->isRoot ? kRoot : 0);
        recencies_.push_back(-std::numeric_limits<double>::infinity());
        byKey_.emplace(key, number);
        // Needs the entry in place already. Host words go before path and title words, because
        // addWords() skips a word the entry holds under an equal or higher field, and a skipped
        // host word would have no host posting for single-character queries.
        addWords(hostWords(made->host, made->port), number);
        addWords(words(made->pathWithQuery, Field::path), number);
    }

    // Taken only now, since the push_back above may have moved the entries.
    Entry& entry = entries_[static_cast<std::size_t>(number)];
    double base = weight(row.transition);
    // Visits are scaled up with time instead of old scores being decayed, so stored scores stay
    // comparable without being revisited. A visit 14 days before the epoch counts 0.5, one at the
    // epoch 1 and one 14 days after it 2.
    double time = std::exp2(std::chrono::duration<double>(row.lastVisitedAt - epoch_).count() / kHalfLife);
    bool typed = !folded && row.transition == VisitTransition::typed;
    double contribution;
    // A folded visit adds to the visits but not to rows or typed. Its 0.3 share equals one extra
    // count in a row: a link row with count 1 plus one folded visit at the epoch gives 1 + 0.3,
    // the same as a row with count 2.
    if (folded) {
        entry.visits += 1;
        contribution = 0.3 * base * time;
    } else {
        // A count of zero or less is taken as one visit. A typed row with count 4 at the epoch
        // contributes 2.5 * (1 + 0.3 * 3) = 4.75.
        std::int64_t count = std::max<std::int64_t>(row.visitCount, 1);
        entry.rows += 1;
        entry.visits += count;
        contribution = base * (1 + 0.3 * static_cast<double>(count - 1)) * time;
        // The order of the conditions matters: the increment has to run during bulk loading too,
        // because the constructor picks the typed displays by that count.
        if (typed && ++entry.typed == 1 && !bulkLoading_) {
            std::string display = entry.displayLower;
            auto at = std::upper_bound(typedDisplays_.begin(), typedDisplays_.end(), display,
                                       [](const std::string& value, const auto& pair) { return value < pair.first; });
            typedDisplays_.emplace(at, std::move(display), number);
        }
    }
    entry.frecency += contribution;
    frecencies_[static_cast<std::size_t>(number)] = entry.frecency;
    // An older row arriving late still adds score but does not replace the address or title. With
    // equal times the later call wins, and an empty title never erases a known one.
    if (!entry.lastVisit || row.lastVisitedAt >= *entry.lastVisit) {
        entry.lastVisit = row.lastVisitedAt;
        recencies_[static_cast<std::size_t>(number)] = secondsSince2001(row.lastVisitedAt);
        entry.url = row.url;
        if (!row.title.empty() && row.title != entry.title) entry.title = row.title;
    }
    // Words of earlier titles are kept, so a page can still be found by a title it no longer has.
    if (!row.title.empty()) addWords(words(row.title, Field::title), number);
    updateAuthority(number, contribution, !folded, typed);
}

void AddressHistoryIndex::addWords(const std::vector<std::pair<std::string, Field>>& found, std::int32_t number) {
    Entry& entry = entries_[static_cast<std::size_t>(number)];
    for (const auto& [word, field] : found) {
        std::int32_t id;
        if (auto known = wordIDs_.find(word); known != wordIDs_.end()) {
            id = known->second;
        } else {
            // The new id is the word's position in wordStrings_, hostPostings_ and textPostings_,
            // so all three must grow together.
            id = static_cast<std::int32_t>(wordStrings_.size());
            wordIDs_.emplace(word, id);
            wordStrings_.push_back(word);
            hostPostings_.emplace_back();
            textPostings_.emplace_back();
            if (!bulkLoading_) {
                auto at = std::lower_bound(sortedWords_.begin(), sortedWords_.end(), word,
                                           [this](std::int32_t other, const std::string& value) {
                                               return wordStrings_[static_cast<std::size_t>(other)] < value;
                                           });
                sortedWords_.insert(at, id);
            }
        }
        auto uid = static_cast<std::uint32_t>(id);
        // An entry holds each word once, packed with its highest field so far. A higher field
        // replaces it and adds a posting; the earlier posting stays, so an entry can appear more
        // than once for a word and narrowByPostings() has to allow for that.
        auto own = std::find_if(entry.words.begin(), entry.words.end(), [uid](std::uint32_t packed) { return packed >> 2 == uid; });
        if (own == entry.words.end()) {
            entry.words.push_back(pack(uid, field));
        } else if ((*own & 3) < static_cast<std::uint32_t>(field)) {
            *own = pack(uid, field);
        } else {
            continue;
        }
        auto posting = pack(static_cast<std::uint32_t>(number), field);
        // Host postings are kept apart so that a single-character query can walk them alone.
        if (field == Field::host || field == Field::hostStart) {
            hostPostings_[static_cast<std::size_t>(id)].push_back(posting);
        } else {
            textPostings_[static_cast<std::size_t>(id)].push_back(posting);
        }
    }
}

void AddressHistoryIndex::updateAuthority(std::int32_t number, double delta, bool rowAdded, bool typed) {
    const Entry& entry = entries_[static_cast<std::size_t>(number)];
    auto found = authorityNumbers_.find(entry.authority);
    if (found == authorityNumbers_.end()) {
        auto made = static_cast<std::int32_t>(authorities_.size());
        Authority site;
        site.name = entry.authority;
        site.openURL = rootAddress(entry.url).value_or(entry.url);
        authorities_.push_back(std::move(site));
        if (!bulkLoading_) {
            auto place = std::lower_bound(sortedAuthorities_.begin(), sortedAuthorities_.end(), entry.authority,
                                          [this](std::int32_t a, const std::string& name) { return authorities_[a].name < name; });
            sortedAuthorities_.insert(place, made);
        }
        found = authorityNumbers_.emplace(entry.authority, made).first;
        Authority& fresh = authorities_.back();
        fresh.score = delta;
        fresh.rows = rowAdded ? 1 : 0;
        fresh.typed = typed ? 1 : 0;
    } else {
        Authority& known = authorities_[static_cast<std::size_t>(found->second)];
        known.score += delta;
        if (rowAdded) known.rows += 1;
        if (typed) known.typed += 1;
    }
    Authority& site = authorities_[static_cast<std::size_t>(found->second)];
    // The first visited root replaces the derived address. Later roots of the same site, say with
    // another scheme, do not displace it until hide() clears openIsRoot.
    if (flags_[static_cast<std::size_t>(number)] & kRoot) {
        if (!site.openIsRoot || site.openURL == entry.url) site.openURL = entry.url;
        site.openIsRoot = true;
    }
}

// Takes the normalized key, not the raw address. Nothing is erased, because postings refer to
// entries by position and removal would shift the others.
void AddressHistoryIndex::hide(const std::string& key) {
    auto found = byKey_.find(key);
    if (found == byKey_.end()) return;
    auto number = static_cast<std::size_t>(found->second);
    Entry& entry = entries_[number];
    // A second call must not subtract the entry's share from the site again.
    if (entry.hidden) return;
    if (auto site = authorityNumbers_.find(entry.authority); site != authorityNumbers_.end()) {
        Authority& a = authorities_[static_cast<std::size_t>(site->second)];
        // Subtracting floating-point sums can end slightly below zero, hence the clamp.
        a.score = std::max(a.score - entry.frecency, 0.0);
        a.rows = std::max<std::int64_t>(a.rows - entry.rows, 0);
        a.typed = std::max<std::int64_t>(a.typed - entry.typed, 0);
        if (a.openURL == entry.url && (flags_[number] & kRoot)) a.openIsRoot = false;
    }
    entry.hidden = true;
    flags_[number] |= kHidden;
}

// MARK: Matching

std::pair<std::size_t, std::size_t> AddressHistoryIndex::wordRange(std::string_view prefix) const {
    // The range counts positions in sortedWords_; word ids have to be read from there.
    return prefixRange(prefix, sortedWords_.size(), [this](std::size_t i) -> std::string_view {
        return wordStrings_[static_cast<std::size_t>(sortedWords_[i])];
    });
}

// A query word with the sorted words it starts and how many postings those hold.
struct AddressHistoryIndex::QueryWord {
    // Position among the query's words, needed because rarestFirst() reorders them.
    std::size_t index;
    std::pair<std::size_t, std::size_t> range;
    // An upper bound on the entries matched, as an entry can have several postings in the range.
    std::size_t postings = 0;
};

// The entries every word so far starts a word of, with their summed field weights. `mark` is
// the number of words an entry matched, `best` its best field for the word in hand.
struct AddressHistoryIndex::Tally {
    // One slot for each entry, addressed by entry number, so `count` has to be the size of
    // entries_.
    explicit Tally(std::size_t count) : mark(count, 0), best(count, 0), score(count, 0) {}
    std::vector<std::uint8_t> mark, best;
    std::vector<float> score;
    std::vector<std::uint32_t> candidates, next;
};

std::vector<AddressHistoryIndex::Match> AddressHistoryIndex::matches(std::string_view query, int limit) const {
    std::vector<std::string> words = queryWords(query);
    if (words.empty() || limit < 1 || entries_.empty()) return {};
    // One letter starts a great many words, so such a query looks at hosts only.
    bool singleCharacter = words.size() == 1 && characterCount(words[0]) == 1;
    std::vector<QueryWord> order = rarestFirst(words, singleCharacter);
    if (order.empty()) return {};

    Tally tally(entries_.size());
    // The first pass can find no more candidates than it has postings, nor more than there are
    // entries.
    tally.candidates.reserve(std::min(order.front().postings, entries_.size()));
    for (std::size_t pass = 0; pass < order.size(); ++pass) {
        const QueryWord& word = order[pass];
        auto r = static_cast<std::uint8_t>(pass);
        // Few candidates left: reading their own words is cheaper than walking the postings.
        if (pass > 0 && tally.candidates.size() * 24 < word.postings) {
            // With 10 candidates this way is taken once the word has more than 240 postings. It
            // reads all fields, which does not clash with singleCharacter: such a query has one
            // word and so no second pass.
            narrowByEntryWords(tally, words[word.index], r);
        } else {
            narrowByPostings(tally, word, r, singleCharacter);
        }
        if (tally.candidates.empty()) return {};
    }
    return best(tally, query, words.size(), static_cast<std::size_t>(limit));
}

std::vector<AddressHistoryIndex::QueryWord> AddressHistoryIndex::rarestFirst(const std::vector<std::string>& words,
                                                                             bool singleCharacter) const {
    std::vector<QueryWord> order;
    for (std::size_t i = 0; i < words.size(); ++i) {
        QueryWord word{i, wordRange(words[i])};
        // A word that starts no indexed word rules out every entry, so the empty result ends the
        // search.
        if (word.range.first == word.range.second) return {};
        for (std::size_t at = word.range.first; at < word.range.second; ++at) {
            auto id = static_cast<std::size_t>(sortedWords_[at]);
            word.postings += hostPostings_[id].size();
            if (!singleCharacter) word.postings += textPostings_[id].size();
        }
        order.push_back(word);
    }
    // Starting with the fewest postings keeps the candidate list short for the words that follow.
    std::stable_sort(order.begin(), order.end(),
                     [](const QueryWord& a, const QueryWord& b) { return a.postings < b.postings; });
    return order;
}

void AddressHistoryIndex::narrowByEntryWords(Tally& tally, const std::string& prefix, std::uint8_t pass) const {
    tally.next.clear();
    for (std::uint32_t e : tally.candidates) {
        // Highest matching field plus one, so that zero can mean no match.
        std::uint32_t top = 0;
        for (std::uint32_t packed : entries_[e].words) {
            if (wordStrings_[packed >> 2].starts_with(prefix)) top = std::max(top, (packed & 3) + 1);
        }
        if (top == 0) continue;
        // The marks are kept up here as well, because a later pass may walk postings and
        // recognizes candidates only by them.
        tally.mark[e] = static_cast<std::uint8_t>(pass + 1);
        tally.score[e] += kFieldWeights[top - 1];
        tally.next.push_back(e);
    }
    tally.candidates.swap(tally.next);
}

void AddressHistoryIndex::narrowByPostings(Tally& tally, const QueryWord& word, std::uint8_t pass,
                                           bool singleCharacter) const {
    tally.candidates.clear();
    auto walk = [&](const std::vector<std::uint32_t>& postings) {
        for (std::uint32_t posting : postings) {
            std::uint32_t e = posting >> 2;
            auto value = static_cast<std::uint8_t>((posting & 3) + 1);
            // A mark equal to `pass` means the entry matched all earlier words and is met for the
            // first time now. A mark of pass + 1 means it was already taken in this pass, so only
            // its best field may rise. A lower mark means it missed an earlier word.
            if (tally.mark[e] == pass) {
                tally.mark[e] = static_cast<std::uint8_t>(pass + 1);
                tally.best[e] = value;
                tally.candidates.push_back(e);
            } else if (tally.mark[e] == pass + 1 && value > tally.best[e]) {
                tally.best[e] = value;
            }
        }
    };
    for (std::size_t at = word.range.first; at < word.range.second; ++at) {
        auto id = static_cast<std::size_t>(sortedWords_[at]);
        walk(hostPostings_[id]);
        if (!singleCharacter) walk(textPostings_[id]);
    }
    // Scores are added only after the walk, when the best field is settled; adding them during it
    // would count an entry once per posting.
    for (std::uint32_t e : tally.candidates) tally.score[e] += kFieldWeights[tally.best[e] - 1];
}

std::vector<AddressHistoryIndex::Match> AddressHistoryIndex::best(const Tally& tally, std::string_view query,
                                                                  std::size_t wordCount, std::size_t limit) const {
    std::optional<std::string> stem = completionStem(query);
    // Only text that looks like an address earns the boost for matching the start of a display:
    // "example.com" does, "example" does not.
    if (stem && stem->find_first_of(".:/") == std::string::npos) stem.reset();

    struct Kept {
        std::uint32_t entry;
        double relevance;
        double recency;
    };
    std::vector<Kept> kept;
    kept.reserve(limit + 1);
    for (std::uint32_t e : tally.candidates) {
        // Postings still list hidden entries, so this is where they are filtered out of the
        // results.
        if (flags_[e] & kHidden) continue;
        // Frecency times the average field weight. With frecency 2 and weights 1.8 and 3.2 that is
        // 2 * 2.5 = 5; a root raises it to 6.5, and a matching stem then to 19.5.
        double relevance = frecencies_[e] * static_cast<double>(tally.score[e] / static_cast<float>(wordCount));
        if (flags_[e] & kRoot) relevance *= 1.3;
        if (stem && entries_[e].displayLower.starts_with(*stem)) relevance *= 3;
        double recency = recencies_[e];
        auto beats = [&](const Kept& other) {
            return relevance > other.relevance || (relevance == other.relevance && recency > other.recency);
        };
        // `kept` is sorted best first and holds at most `limit` items, so the last is the one to
        // beat. matches() rejects limits below 1, so back() is not called on an empty list. On a
        // full tie the earlier candidate stays ahead.
        if (kept.size() >= limit && !beats(kept.back())) continue;
        auto at = std::find_if(kept.begin(), kept.end(), beats);
        kept.insert(at, Kept{e, relevance, recency});
        if (kept.size() > limit) kept.pop_back();
    }

    std::vector<Match> out;
    out.reserve(kept.size());
    for (const Kept& k : kept) {
        const Entry& entry = entries_[k.entry];
        out.push_back(Match{entry.url, entry.title, k.relevance, entry.visits, entry.typed, entry.lastVisit});
    }
    return out;
}

// MARK: Inline completion

std::optional<InlineCompletion> AddressHistoryIndex::inlineCompletion(std::string_view typed) const {
    std::optional<std::string> stem = completionStem(typed);
    if (!stem) return std::nullopt;
    // A slash means the site part is finished: "example.com/do" completes to a typed address,
    // "exam" to a site.
    return stem->find('/') != std::string::npos ? completeAddress(*stem) : completeSite(*stem);
}

std::optional<InlineCompletion> AddressHistoryIndex::completeAddress(const std::string& stem) const {
    auto [low, high] = prefixRange(stem, typedDisplays_.size(),
                                   [this](std::size_t i) -> std::string_view { return typedDisplays_[i].first; });
    const Entry* chosen = nullptr;
    for (std::size_t at = low; at < high; ++at) {
        const Entry& entry = entries_[static_cast<std::size_t>(typedDisplays_[at].second)];
        // A display no longer than the stem has nothing left to complete.
        if (entry.hidden || entry.typed <= 0 || entry.displayLower.size() <= stem.size()) continue;
        // The stem matched the lowercased text but is cut from the original one. If lowercasing
        // changed the number of characters, the cut could fall in the wrong place.
        if (characterCount(entry.display) != characterCount(entry.displayLower)) continue;
        if (!chosen || entry.frecency > chosen->frecency) chosen = &entry;
    }
    if (!chosen || !parsesAsURL(chosen->url)) return std::nullopt;
    // The rest keeps its original case: the stem "example.com/d" with the display
    // "example.com/Docs" gives "ocs".
    return InlineCompletion{droppingCharacters(chosen->display, characterCount(stem)), chosen->url};
}

std::optional<InlineCompletion> AddressHistoryIndex::completeSite(const std::string& stem) const {
    auto [low, high] = prefixRange(stem, sortedAuthorities_.size(),
                                   [this](std::size_t i) -> std::string_view { return authorities_[sortedAuthorities_[i]].name; });
    const Authority* chosen = nullptr;
    std::size_t chosenLength = 0;
    for (std::size_t at = low; at < high; ++at) {
        const Authority& site = authorities_[static_cast<std::size_t>(sortedAuthorities_[at])];
        // A site must have been typed once or have two rows, so one followed link is not enough.
        // hide() lowers both counts, which takes a site out once all its entries are hidden.
        if (site.name.size() <= stem.size() || (site.typed <= 0 && site.rows < 2)) continue;
        if (chosen && site.score < chosen->score) continue;
        std::size_t length = characterCount(site.name);
        // The highest score wins, and among equal scores the shorter name.
        if (!chosen || site.score > chosen->score || length < chosenLength) {
            chosen = &site;
            chosenLength = length;
        }
    }
    if (!chosen || !parsesAsURL(chosen->openURL)) return std::nullopt;
    return InlineCompletion{droppingCharacters(chosen->name, characterCount(stem)), chosen->openURL};
}

std::optional<InlineCompletion> InlineCompletion::make(std::string_view typed, const AddressHistoryIndex& index,
                                                       const std::vector<std::string>& bookmarks,
                                                       const std::vector<std::string>& tabs) {
    // History comes first, then bookmarks, then tabs. Within the last two the first fitting
    // address in the caller's order wins, without ranking.
    if (auto fromHistory = index.inlineCompletion(typed)) return fromHistory;
    std::optional<std::string> stem = AddressHistoryIndex::completionStem(typed);
    if (!stem) return std::nullopt;
    bool addressMode = stem->find('/') != std::string::npos;
    std::size_t stemLength = characterCount(*stem);
    // Bookmarks can complete full addresses and site names, tabs only site names.
    auto complete = [&](const std::string& address, bool bookmarked) -> std::optional<InlineCompletion> {
        const auto& parts = memoized(address, [](const std::string& url) { return AddressHistoryIndex::parts(url); });
        if (!parts) return std::nullopt;
        if (addressMode) {
            std::string lower = unicode::lowercased(parts->display);
            if (!bookmarked || characterCount(parts->display) != characterCount(lower)) return std::nullopt;
            if (!lower.starts_with(*stem) || lower.size() <= stem->size() || !parsesAsURL(address)) return std::nullopt;
            return InlineCompletion{droppingCharacters(parts->display, stemLength), address};
        }
        if (!parts->authority.starts_with(*stem) || parts->authority.size() <= stem->size()) return std::nullopt;
        // A completed site name opens the site's root, not the bookmarked or open page it came
        // from.
        auto root = AddressHistoryIndex::rootAddress(address);
        if (!root || !parsesAsURL(*root)) return std::nullopt;
        return InlineCompletion{droppingCharacters(parts->authority, stemLength), *root};
    };
    for (const std::string& address : bookmarks) {
        if (auto found = complete(address, true)) return found;
    }
    for (const std::string& address : tabs) {
        if (auto found = complete(address, false)) return found;
    }
    return std::nullopt;
}

}  // namespace vesk
