/*
 * Decides what the start page's field offers for the typed text: which projects it could be sent
 * to, with which agent, and how those rows mix with the address suggestions. Text is cut into
 * folded words by tokens, and Typed keeps the forms the scores need. matching ranks projects by
 * name, then by readme and description, then by recent use; sendRows turns the result into rows
 * and rows places them among the addresses. offersSend separately judges whether the text deserves
 * send rows. No state is kept between calls apart from constant tables.
 */
#include "core/startpagescreen/start_suggestions.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "core/agents/anywhere_workspace.h"
#include "core/search/typed_address.h"
#include "core/text/join.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

// Compared with the lower-cased first word after its outer punctuation is stripped, so entries are
// lower case and may hold an inner apostrophe.
const std::set<std::string>& questionWords() {
    static const std::set<std::string> words{
        "what",  "what's", "whats", "why", "how", "how's", "when",    "where",   "who",       "whom",
        "whose", "which",  "is",    "are", "was", "were",  "can",     "could",   "should",    "would",
        "will",  "does",   "do",    "did", "has", "have",  "explain", "compare", "summarize", "summarise"};
    return words;
}

// Words too common to tell projects apart. They are compared with the output of tokens, so entries
// must be lower case and without accents; words under three characters need no entry, as
// significant drops them anyway.
const std::set<std::string>& stopWords() {
    static const std::set<std::string> words{
        "the",     "and",  "for",   "with",   "that",  "this",  "these",    "those",     "from",   "into",  "onto",
        "about",   "over", "under", "what",   "when",  "where", "which",    "while",     "who",    "why",   "how",
        "are",     "was",  "were",  "been",   "being", "have",  "has",      "had",       "can",    "could", "would",
        "should",  "will", "does",  "did",    "not",   "but",   "all",      "any",       "some",   "more",  "less",
        "our",     "your", "you",   "they",   "them",  "their", "its",      "it's",      "his",    "her",   "him",
        "she",     "one",  "two",   "please", "make",  "add",   "fix",      "update",    "change", "use",   "using",
        "get",     "set",  "new",   "just",   "like",  "want",  "need",     "show",      "find",   "look",  "check",
        "run",     "let",  "put",   "see",    "try",   "write", "read",     "take",      "give",   "tell",  "also",
        "then",    "than", "there", "here",   "now",   "today", "tomorrow", "yesterday", "again",  "each",  "every",
        "project", "app",  "code",  "file",   "files", "page",  "thing",    "things",    "stuff",  "way",   "ask",
        "send"};
    return words;
}

// Counts code points, not bytes, so the length limits mean the same in every script: "мир" is 3
// characters but 6 bytes.
std::size_t characters(const std::string& word) {
    if (unicode::isASCII(word)) return word.size();
    return static_cast<std::size_t>(icu::UnicodeString::fromUTF8(word).countChar32());
}

bool significant(const std::string& word) { return characters(word) >= 3 && !stopWords().contains(word); }

// The typed text as the scores read it, worked out once per keystroke.
struct Typed {
    std::vector<std::string> words;
    std::string paddedPhrase;            // " " + all words joined by spaces + " "
    std::string squeezedPhrase;          // all words joined without spaces
    std::vector<std::size_t> described;  // indexes of the words of four or more characters
    std::vector<std::size_t> lengths;    // characters of each word

    explicit Typed(std::string_view text) : words(StartSuggestions::significantWords(text)) {
        const auto all = StartSuggestions::tokens(text);
        // Built from all the words, stop words included, so a name such as "The App" can still
        // match as a phrase. The outer spaces make a find hit whole words only: " art " is not in
        // " start page ".
        paddedPhrase = " " + text::join(all, " ") + " ";
        squeezedPhrase = text::join(all, "");
        for (std::size_t i = 0; i < words.size(); ++i) {
            lengths.push_back(characters(words[i]));
            // Indexes into words, not copies. A three-character word can still match a project's
            // name but is not looked up in readmes.
            if (lengths.back() >= 4) described.push_back(i);
        }
    }
};

// Gives 3 for the whole name, 2 for one shared significant word and 0 otherwise. For a project
// "Red Kite", "open red kite" gives 3, "redkite bug" gives 3 through the squeezed form, and "kite
// colors" gives 2.
int nameScore(const AgentProject& project, const Typed& typed) {
    const auto name = StartSuggestions::tokens(project.name);
    // A project called just "App" would otherwise match any text that uses the word.
    if (name.empty() || (name.size() == 1 && stopWords().contains(name.front()))) return 0;
    if (typed.paddedPhrase.find(" " + text::join(name, " ") + " ") != std::string::npos) return 3;
    // Only for names of two or more words: the squeezed text has no word borders, so a one-word
    // name "art" would be found inside "start".
    if (name.size() >= 2 && typed.squeezedPhrase.find(text::join(name, "")) != std::string::npos) return 3;
    for (const auto& word : name)
        if (significant(word) && std::ranges::find(typed.words, word) != typed.words.end()) return 2;
    return 0;
}

// ASCII letters and digits; the rest splits words.
constexpr std::array<bool, 256> kWordByte = [] {
    std::array<bool, 256> table{};
    for (int c = '0'; c <= '9'; ++c) table[c] = true;
    for (int c = 'a'; c <= 'z'; ++c) table[c] = table[c - 'a' + 'A'] = true;
    return table;
}();

// Changes ASCII letters only and leaves other bytes alone, so it also works on the UTF-8 words
// from tokens, which are lower case already.
char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the first `length` bytes of `token` read as the lower-case `word` does.
bool sameStart(const char* token, const std::string& word, std::size_t length) {
    // Neither length is checked here; the caller keeps `length` within both the token and the
    // word.
    for (std::size_t i = 0; i < length; ++i)
        if (lowered(token[i]) != word[i]) return false;
    return true;
}

// How many of up to 64 typed words the readme and description mention: by an equal word or, from
// five characters on, a word that starts with it or that it starts with.
int mentioned(const ProjectMetadata& metadata, const Typed& typed, std::span<const std::size_t> indexes) {
    // Both kinds of match share the first byte, so most words are passed over on it.
    std::array<std::uint64_t, 256> byFirst{};
    // Bit n stands for the word at indexes[n]. Reading byte [0] needs a non-empty word, which
    // holds because described lists only words of four or more characters.
    for (std::size_t bit = 0; bit < indexes.size(); ++bit)
        byFirst[static_cast<unsigned char>(typed.words[indexes[bit]][0])] |= std::uint64_t{1} << bit;
    // The mask of all words: three words give (1 << 3) - 1 = 7. Shifting a 64-bit value by 64 is
    // undefined, so a full span gets its mask directly.
    const std::uint64_t wanted = indexes.size() == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << indexes.size()) - 1;
    std::uint64_t found = 0;
    auto match = [&](const char* token, std::size_t bytes, std::size_t count) {
        // Words already found are left out, so each counts once however often the text repeats it.
        std::uint64_t candidates = byFirst[static_cast<unsigned char>(lowered(token[0]))] & ~found;
        while (candidates) {
            const int bit = std::countr_zero(candidates);
            // Clears the lowest set bit, the one just taken: binary 0110 becomes 0100.
            candidates &= candidates - 1;
            const std::size_t i = indexes[static_cast<std::size_t>(bit)];
            const std::string& word = typed.words[i];
            const bool equal = bytes == word.size() && sameStart(token, word, bytes);
            // Comparing the shorter length lets either word begin the other: typed "deploy"
            // matches "deployment" on 6 bytes, and the reverse holds too. A typed "test" has 4
            // characters and matches only "test".
            const bool prefix =
                typed.lengths[i] >= 5 && count >= 5 && sameStart(token, word, std::min(bytes, word.size()));
            if (equal || prefix) found |= std::uint64_t{1} << bit;
        }
        // False once every word is found, which lets the caller stop reading.
        return found != wanted;
    };
    for (const auto* part : {&metadata.readme, &metadata.description}) {
        if (!*part) continue;
        const std::string& text = **part;
        if (!unicode::isASCII(text)) {
            // Text beyond ASCII needs the full folding, and its bytes and characters differ, so
            // both counts are passed on.
            for (const auto& token : StartSuggestions::tokens(text))
                if (!match(token.data(), token.size(), characters(token))) break;
            continue;
        }
        // ASCII text is scanned in place, without building a list of words, as a readme can be
        // long.
        const char* at = text.data();
        const char* end = at + text.size();
        while (at < end && found != wanted) {
            while (at < end && !kWordByte[static_cast<unsigned char>(*at)]) ++at;
            const char* start = at;
            while (at < end && kWordByte[static_cast<unsigned char>(*at)]) ++at;
            const auto length = static_cast<std::size_t>(at - start);
            // The length is 0 when the text ends in separators; match reads the first byte, so an
            // empty word must not reach it.
            if (length) match(start, length, length);
        }
    }
    return std::popcount(found);
}

// Counts the typed words that the project's texts mention. The bit mask holds 64, so 70 words go
// as slices of 64 and 6 and the counts are added; a word found in both readme and description
// counts once.
int describedScore(const AgentProject& project, const Typed& typed) {
    if (typed.described.empty() || !project.metadata) return 0;
    int score = 0;
    const std::span<const std::size_t> all(typed.described);
    for (std::size_t from = 0; from < all.size(); from += 64)
        score += mentioned(*project.metadata, typed, all.subspan(from, std::min<std::size_t>(64, all.size() - from)));
    return score;
}

// Returns at most `limit` projects: name matches first, then those matched by their texts, then
// recent ones whether they match or not. So text that matches nothing still yields the recent
// projects.
std::vector<AgentProject> matching(std::string_view text, const std::vector<AgentProject>& recent,
                                   const std::vector<AgentProject>& projects, int limit,
                                   std::optional<std::string_view> excluded) {
    const Typed typed(text);

    // Known projects then recent ones, one record a path; ranked recent first, then newest.
    struct Candidate {
        const AgentProject* project;
        std::size_t rank;
    };
    // The largest value, so projects that are not recent sort after all that are.
    constexpr std::size_t unranked = static_cast<std::size_t>(-1);
    // The views and pointers here refer to the caller's lists, which must stay unchanged until the
    // result is copied out. For a path listed twice, try_emplace keeps the earlier rank.
    std::unordered_map<std::string_view, std::size_t> rank;
    for (std::size_t i = 0; i < recent.size(); ++i) rank.try_emplace(recent[i].path, i);
    std::vector<Candidate> candidates;
    std::unordered_set<std::string_view> seen;
    // Known projects come first, so their record wins over a recent one with the same path, while
    // the rank still comes from the recent list.
    for (const auto* list : {&projects, &recent})
        for (const auto& project : *list) {
            if (excluded && project.path == *excluded) continue;
            if (!seen.insert(project.path).second) continue;
            auto found = rank.find(project.path);
            candidates.push_back({&project, found == rank.end() ? unranked : found->second});
        }
    std::ranges::stable_sort(candidates, [](const Candidate& a, const Candidate& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.project->modifiedAt != b.project->modifiedAt) return a.project->modifiedAt > b.project->modifiedAt;
        // Paths are unique among the candidates, so this settles every remaining tie.
        return a.project->path < b.project->path;
    });

    using Scored = std::pair<int, const AgentProject*>;
    std::vector<Scored> named, described;
    for (const auto& candidate : candidates) {
        // A name match is never scored on its texts: a name score of 2 goes ahead of a readme that
        // mentions ten of the words.
        if (int score = nameScore(*candidate.project, typed); score > 0) named.emplace_back(score, candidate.project);
        else if (int d = describedScore(*candidate.project, typed); d > 0) described.emplace_back(d, candidate.project);
    }
    // A stable sort keeps the candidate order, recent first, among equal scores.
    std::ranges::stable_sort(named, std::ranges::greater{}, &Scored::first);
    std::ranges::stable_sort(described, std::ranges::greater{}, &Scored::first);

    std::unordered_map<std::string_view, const AgentProject*> byPath;
    for (const auto& candidate : candidates) byPath.try_emplace(candidate.project->path, candidate.project);
    std::vector<const AgentProject*> order;
    for (const auto& [score, project] : named) order.push_back(project);
    for (const auto& [score, project] : described) order.push_back(project);
    // Looked up by path to use the record chosen above; an excluded project has no entry and is
    // skipped.
    for (const auto& project : recent)
        if (auto found = byPath.find(project.path); found != byPath.end()) order.push_back(found->second);

    std::vector<AgentProject> result;
    std::unordered_set<std::string_view> taken;
    for (const auto* project : order) {
        if (static_cast<int>(result.size()) >= limit) break;
        // A project can be in the order twice, as a match and as a recent one; its first, higher
        // place counts.
        if (taken.insert(project->path).second) result.push_back(*project);
    }
    return result;
}

}  // namespace

// Ids are distinct within one list from sendRows: it adds at most one row without a project, and
// matching returns each path once with the anywhere path excluded.
std::string StartSendRow::id() const { return project ? "send:" + project->path : "ask"; }

// A row holds either an address suggestion or a send row, so send() is dereferenced only after
// address() gave null.
std::string StartFieldRow::id() const {
    if (const auto* suggestion = address()) return suggestion->id();
    return send()->id();
}

// Gives the lower-case runs of letters and digits in text order, repeats included, with accents
// removed: "Café-2" gives "cafe" and "2".
std::vector<std::string> StartSuggestions::tokens(std::string_view text) {
    // Plain ASCII, the usual case for READMEs, needs no folding.
    if (unicode::isASCII(text)) {
        std::vector<std::string> words;
        std::string current;
        for (char c : text) {
            if (std::isalnum(static_cast<unsigned char>(c))) {
                current += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            } else if (!current.empty()) {
                words.push_back(std::move(current));
                // A moved-from string has no guaranteed content, so it is cleared before the next
                // word.
                current.clear();
            }
        }
        // The last word has no separator after it to push it.
        if (!current.empty()) words.push_back(std::move(current));
        return words;
    }
    UErrorCode status = U_ZERO_ERROR;
    const auto* nfd = icu::Normalizer2::getNFDInstance(status);
    auto lowered = icu::UnicodeString::fromUTF8(unicode::lowercased(text));
    // If the normalizer is missing or fails, the lower-cased text is used instead; words are still
    // split, but composed accents stay.
    icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(lowered, status) : lowered;
    if (U_FAILURE(status)) decomposed = lowered;

    std::vector<std::string> words;
    icu::UnicodeString current;
    auto flush = [&] {
        if (current.isEmpty()) return;
        std::string word;
        current.toUTF8String(word);
        words.push_back(std::move(word));
        current.remove();
    };
    for (int32_t at = 0; at < decomposed.length();) {
        const UChar32 c = decomposed.char32At(at);
        // Steps by one or two UTF-16 units, so a character outside the basic plane is read once
        // and whole.
        at += U16_LENGTH(c);
        const auto mask = U_GET_GC_MASK(c);
        // After decomposition an accent is a mark behind its letter; treated as a separator, it
        // would cut the word in two.
        if (mask & U_GC_MN_MASK) continue;  // accents fold away
        if (mask & (U_GC_L_MASK | U_GC_N_MASK)) current.append(c);
        else flush();
    }
    flush();
    return words;
}

// Keeps the first of each repeated word, in typed order: "Fix the parser, parser tests" gives
// "parser" and "tests".
std::vector<std::string> StartSuggestions::significantWords(std::string_view text) {
    std::vector<std::string> words;
    for (auto& word : tokens(text))
        if (significant(word) && std::ranges::find(words, word) == words.end()) words.push_back(std::move(word));
    return words;
}

bool StartSuggestions::isQuestion(std::string_view text) {
    const auto trimmed = unicode::trimmed(text);
    if (trimmed.ends_with('?')) return true;
    std::size_t end = 0;
    while (end < trimmed.size() && !unicode::isWhiteSpace(static_cast<unsigned char>(trimmed[end]))) ++end;
    auto word = icu::UnicodeString::fromUTF8(unicode::lowercased(trimmed.substr(0, end)));
    // Strips punctuation from both ends only: "what's," becomes "what's", which is in the list.
    int32_t first = 0, last = word.length();
    while (first < last && u_ispunct(word.char32At(first))) first += U16_LENGTH(word.char32At(first));
    while (last > first && u_ispunct(word.char32At(last - 1))) last -= U16_LENGTH(word.char32At(last - 1));
    std::string bare;
    word.tempSubStringBetween(first, last).toUTF8String(bare);
    return questionWords().contains(bare);
}

std::optional<StartSuggestions::Agents> StartSuggestions::agents(AgentProvider preferred,
                                                                 const std::set<AgentProvider>& ready) {
    if (ready.empty()) return std::nullopt;
    // Falls back when the preferred agent is not ready: claude if it is, else codex.
    AgentProvider task = ready.contains(preferred)               ? preferred
                         : ready.contains(AgentProvider::claude) ? AgentProvider::claude
                                                                 : AgentProvider::codex;
    return Agents{task, AnywhereWorkspace::provider(task, ready)};
}

AgentProvider StartSuggestions::projectAgent(const AgentProject& project, AgentProvider task,
                                             const std::set<AgentProvider>& ready) {
    // The project stays with the agent of its latest session if that one is ready. With no
    // sessions max_element returns end, which must be tested before it is read.
    const auto newest = std::ranges::max_element(project.sessions, {}, &AgentSession::modifiedAt);
    return newest != project.sessions.end() && ready.contains(newest->provider) ? newest->provider : task;
}

bool StartSuggestions::offersSend(std::string_view text, const std::vector<StartSendRow>& send) {
    // Text that reads as an address never offers send rows, even if it also names a project.
    if (send.empty() || Address::address(unicode::trimmed(text))) return false;
    if (AddressSuggestions::isTaskLike(text) || isQuestion(text)) return true;
    const Typed typed(text);
    // Only a name match counts here; a mention in a readme is too weak to bring up the rows.
    return std::ranges::any_of(
        send, [&](const StartSendRow& row) { return row.project && nameScore(*row.project, typed) > 0; });
}

std::vector<AgentProject> StartSuggestions::matchingProjects(std::string_view text,
                                                             const std::vector<AgentProject>& recent,
                                                             const std::vector<AgentProject>& projects, int limit) {
    return matching(text, recent, projects, limit, std::nullopt);
}

std::vector<StartSendRow> StartSuggestions::sendRows(std::string_view query, const std::vector<AgentProject>& recent,
                                                     const std::vector<AgentProject>& projects,
                                                     const std::optional<AgentProject>& anywhere,
                                                     AgentProvider preferred, const std::set<AgentProvider>& ready,
                                                     bool privateWindow) {
    // The order is the ask row for a question, up to three projects, then the anywhere workspace,
    // so at most five rows. Blank text, a private window or no ready agent gives none.
    const auto text = unicode::trimmed(query);
    if (text.empty() || privateWindow) return {};
    const auto chosen = agents(preferred, ready);
    if (!chosen) return {};
    std::vector<StartSendRow> rows;
    if (isQuestion(text)) rows.push_back({std::nullopt, chosen->task});
    // The anywhere project gets its own row at the end, so it is kept out of the matches to avoid
    // listing it twice.
    const auto excluded = anywhere ? std::optional<std::string_view>(anywhere->path) : std::nullopt;
    for (auto& project : matching(text, recent, projects, 3, excluded)) {
        // Picked before the project is moved into the row, since it reads the project's sessions.
        const AgentProvider agent = projectAgent(project, chosen->task, ready);
        rows.push_back({std::move(project), agent});
    }
    if (anywhere) rows.push_back({*anywhere, chosen->anywhere});
    return rows;
}

int StartSuggestions::rowLimit(double listRoom) {
    // For a room of 200, 182 / 36 is 5.06 and gives 5 rows; for 100 it is 2.28, and the floor of 3
    // applies.
    const int fits = static_cast<int>(std::floor((listRoom - 18) / 36));
    return fits < 4 ? 3 : fits;
}

std::vector<StartFieldRow> StartSuggestions::rows(const std::vector<AddressSuggestion>& address,
                                                  const std::vector<StartSendRow>& send, bool showsSend,
                                                  bool sendAfterTopHit, int limit) {
    std::vector<StartFieldRow> rows;
    auto addAddress = [&](std::size_t from, std::size_t count) {
        // Stops at the end of the list, so callers may ask for more rows than there are.
        for (std::size_t i = from; i < address.size() && i < from + count; ++i) rows.push_back({address[i]});
    };
    auto addSend = [&] {
        for (const auto& row : send) rows.push_back({row});
    };
    if (!showsSend || send.empty()) {
        // At least one address is asked for, even with a limit of zero or less.
        addAddress(0, static_cast<std::size_t>(std::max(limit, 1)));
        return rows;
    }
    // Send rows are never cut; addresses take what is left, but at least one. A limit of 3 with 5
    // send rows leaves room for 1, so the list can run past the limit.
    const int room = std::max(limit - static_cast<int>(send.size()), 1);
    if (sendAfterTopHit && !address.empty()) {
        addAddress(0, 1);
        addSend();
        // At most five addresses in this layout, the top hit included: with a limit of 8 and 2
        // send rows the room is 6, so 4 follow the send rows.
        addAddress(1, static_cast<std::size_t>(std::min(room, 5) - 1));
        return rows;
    }
    // Without a top hit to put first, the addresses fill all the room and the send rows close the
    // list.
    addAddress(0, static_cast<std::size_t>(room));
    addSend();
    return rows;
}

}  // namespace vesk
