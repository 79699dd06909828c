#pragma once
// The in-memory index of visited addresses the address field searches on every keystroke: one
// entry per normalised address with a frecency score, word posting lists, per-site statistics
// for completing host names, and the address and word helpers the address bar shares.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/dates.h"
#include "core/history/address_feed.h"

namespace vesk {

struct InlineCompletion;

class AddressHistoryIndex {
public:
    // Where a word was found; also its rank.
    enum class Field : std::uint32_t { path = 0, title = 1, host = 2, hostStart = 3 };

    struct Parts {
        std::string host;  // lower case, without a leading "www."
        std::optional<int> port;
        std::string authority;      // host[:port]
        std::string pathWithQuery;  // encoded path ("" for "/") and "?query"
        std::string display;        // authority + pathWithQuery
        bool isRoot = false;
        bool operator==(const Parts&) const = default;
    };

    struct Entry {
        std::string url;
        std::string key;
        std::string title;
        std::string authority;
        std::string display;
        std::string displayLower;
        std::int64_t rows = 0;
        std::int64_t visits = 0;
        std::int64_t typed = 0;
        std::optional<Date> lastVisit;  // none while no visit counts
        double frecency = 0;
        std::vector<std::uint32_t> words;  // word id << 2 | field
        bool hidden = false;
    };

    struct Authority {
        std::string name;
        double score = 0;
        std::int64_t rows = 0;
        std::int64_t typed = 0;
        std::string openURL;
        bool openIsRoot = false;
    };

    struct Match {
        std::string url;
        std::string title;
        double score = 0;
        std::int64_t visits = 0;
        std::int64_t typed = 0;
        std::optional<Date> lastVisit;
        bool operator==(const Match&) const = default;
    };

    // An empty index whose frecency scale starts now.
    AddressHistoryIndex();
    // Every row added in order, as first visits; the sorted lists are built once at the end.
    AddressHistoryIndex(const std::vector<AddressIndexRow>& rows, Date epoch);

    // Adds one visit; `folded` marks a revisit the store folded into an existing record.
    void add(const AddressIndexRow& row, bool folded);
    // Hides the entry of a normalised address; an unknown key is ignored.
    void hide(const std::string& key);

    // At most `limit` entries in which every query word starts some word, best first.
    std::vector<Match> matches(std::string_view query, int limit) const;
    // The rest of a site name or a typed address for typed text, from history alone.
    std::optional<InlineCompletion> inlineCompletion(std::string_view typed) const;

    Date epoch() const { return epoch_; }
    const std::vector<Entry>& entries() const { return entries_; }
    const Entry* entry(const std::string& key) const;
    const Authority* authority(const std::string& name) const;

    // Helpers shared by the address bar; pure.
    static std::optional<Parts> parts(std::string_view url);
    static std::optional<std::string> rootAddress(std::string_view url);
    static std::vector<std::string> splitWords(std::string_view text, int limit);
    static std::vector<std::pair<std::string, Field>> hostWords(std::string_view host, std::optional<int> port);
    static std::vector<std::pair<std::string, Field>> words(std::string_view text, Field field);
    static std::vector<std::string> queryWords(std::string_view query);
    // Lower-cased typed text without "https://", "http://" and "www."; none for text with white
    // space, or empty or starting with "/" or "?" once stripped.
    static std::optional<std::string> completionStem(std::string_view text);
    // [low, high) of the positions of a sorted list whose strings start with `prefix`.
    static std::pair<std::size_t, std::size_t> prefixRange(std::string_view prefix, std::size_t count,
                                                           const std::function<std::string_view(std::size_t)>& value);

private:
    void addWords(const std::vector<std::pair<std::string, Field>>& words, std::int32_t entry);
    void updateAuthority(std::int32_t entry, double delta, bool rowAdded, bool typed);
    std::pair<std::size_t, std::size_t> wordRange(std::string_view prefix) const;
    struct QueryWord;
    struct Tally;
    // The query's words, fewest postings first; none when a word starts no known word.
    std::vector<QueryWord> rarestFirst(const std::vector<std::string>& words, bool singleCharacter) const;
    void narrowByEntryWords(Tally& tally, const std::string& prefix, std::uint8_t pass) const;
    void narrowByPostings(Tally& tally, const QueryWord& word, std::uint8_t pass, bool singleCharacter) const;
    std::vector<Match> best(const Tally& tally, std::string_view query, std::size_t wordCount, std::size_t limit) const;
    std::optional<InlineCompletion> completeAddress(const std::string& stem) const;
    std::optional<InlineCompletion> completeSite(const std::string& stem) const;

    Date epoch_;
    std::vector<Entry> entries_;
    std::vector<double> frecencies_;
    std::vector<std::uint8_t> flags_;  // 1 hidden, 2 root address
    std::vector<double> recencies_;    // seconds since 2001; -inf while none
    std::unordered_map<std::string, std::int32_t> byKey_;
    std::unordered_map<std::string, std::string> keyForRawURL_;
    std::unordered_map<std::string, std::int32_t> wordIDs_;
    std::vector<std::string> wordStrings_;
    std::vector<std::vector<std::uint32_t>> hostPostings_;
    std::vector<std::vector<std::uint32_t>> textPostings_;
    std::vector<std::int32_t> sortedWords_;
    // Sites by number; the name lookup and the sorted order refer to them by that number.
    std::vector<Authority> authorities_;
    std::unordered_map<std::string, std::int32_t> authorityNumbers_;
    std::vector<std::int32_t> sortedAuthorities_;
    std::vector<std::pair<std::string, std::int32_t>> typedDisplays_;
    bool bulkLoading_ = false;
};

// The rest of an address shown after typed text, and the address it opens.
struct InlineCompletion {
    std::string suffix;
    std::string url;
    bool operator==(const InlineCompletion&) const = default;

    // From history, else the first bookmark, then open-tab address, that completes the text.
    static std::optional<InlineCompletion> make(std::string_view typed, const AddressHistoryIndex& index,
                                                const std::vector<std::string>& bookmarks,
                                                const std::vector<std::string>& tabs);
};

}  // namespace vesk
