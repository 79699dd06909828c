/*
 * Turns the text typed on the start page into rows: places to send it as a task, merged with
 * address suggestions. sendRows trims the text, picks the agents, then asks matching for projects,
 * which scores each one by name and, failing that, by its readme and description. Typed text and
 * project texts go through the same tokens function, so both sides are lower-cased and stripped of
 * accents before they are compared. rows then fits the send rows and the addresses into the limit
 * that rowLimit can supply. Nothing is kept between calls except the two constant word sets.
 */
#include "core/startpage/start_suggestions.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <memory>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "core/agents/anywhere_workspace.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

// isQuestion looks up a lower-cased first word whose outer punctuation is gone but whose inner
// apostrophe remains, hence "what's" beside "whats". Entries must be lower case to be found.
const std::set<std::string>& questionWords() {
    static const std::set<std::string> words{
        "what", "what's", "whats", "why",   "how",   "how's",  "when",   "where",   "who",       "whom",
        "whose", "which", "is",    "are",   "was",   "were",   "can",    "could",   "should",    "would",
        "will", "does",   "do",    "did",   "has",   "have",   "explain", "compare", "summarize", "summarise"};
    return words;
}

// Words too common to tie a text to a project. significant refuses them, and a project named by
// just one of them scores nothing by name, though a longer name such as "new app" can still match
// as a phrase.
const std::set<std::string>& stopWords() {
    static const std::set<std::string> words{
        "the",     "and",      "for",       "with",  "that",  "this",   "these", "those", "from",  "into",
        "onto",    "about",    "over",      "under", "what",  "when",   "where", "which", "while", "who",
        "why",     "how",      "are",       "was",   "were",  "been",   "being", "have",  "has",   "had",
        "can",     "could",    "would",     "should", "will", "does",   "did",   "not",   "but",   "all",
        "any",     "some",     "more",      "less",  "our",   "your",   "you",   "they",  "them",  "their",
        "its",     "it's",     "his",       "her",   "him",   "she",    "one",   "two",   "please", "make",
        "add",     "fix",      "update",    "change", "use",  "using",  "get",   "set",   "new",   "just",
        "like",    "want",     "need",      "show",  "find",  "look",   "check", "run",   "let",   "put",
        "see",     "try",      "write",     "read",  "take",  "give",   "tell",  "also",  "then",  "than",
        "there",   "here",     "now",       "today", "tomorrow", "yesterday", "again", "each", "every", "project",
        "app",     "code",     "file",      "files", "page",  "thing",  "things", "stuff", "way",  "ask",
        "send"};
    return words;
}

bool isASCII(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Counts code points, so that length rules treat scripts alike: a three-letter Cyrillic word takes
// six bytes but counts as 3 and passes the minimum in significant.
std::size_t characters(const std::string& word) {
    if (isASCII(word)) return word.size();
    return static_cast<std::size_t>(icu::UnicodeString::fromUTF8(word).countChar32());
}

std::string joined(const std::vector<std::string>& words, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) text += separator;
        text += words[i];
    }
    return text;
}

bool significant(const std::string& word) { return characters(word) >= 3 && !stopWords().contains(word); }

// The typed text as the scores read it, worked out once per keystroke.
struct Typed {
    std::vector<std::string> words;
    std::string paddedPhrase;    // " " + all words joined by spaces + " "
    std::string squeezedPhrase;  // all words joined without spaces
    std::vector<std::size_t> described;  // indexes of the words of four or more characters
    std::vector<std::size_t> lengths;    // characters of each word

    // "Fix the web shop" gives words {web, shop}, lengths {3, 4}, described {1}, the padded phrase
    // " fix the web shop " and the squeezed "fixthewebshop". lengths runs parallel to words, and
    // described holds indexes into both, so words must not be reordered afterwards.
    explicit Typed(std::string_view text) : words(StartSuggestions::significantWords(text)) {
        const auto all = StartSuggestions::tokens(text);
        paddedPhrase = " " + joined(all, " ") + " ";
        squeezedPhrase = joined(all, "");
        for (std::size_t i = 0; i < words.size(); ++i) {
            lengths.push_back(characters(words[i]));
            if (lengths.back() >= 4) described.push_back(i);
        }
    }
};

int nameScore(const AgentProject& project, const Typed& typed) {
    const auto name = StartSuggestions::tokens(project.name);
    if (name.empty() || (name.size() == 1 && stopWords().contains(name.front()))) return 0;
    // The spaces on both sides force whole words: a project "art" is found in " modern art " but
    // not in " start ".
    if (typed.paddedPhrase.find(" " + joined(name, " ") + " ") != std::string::npos) return 3;
    // Finds a name of several words typed as one: "web shop" in "fix the webshop". Single-word
    // names are kept out because this search ignores word boundaries and would find "art" in
    // "start".
    if (name.size() >= 2 && typed.squeezedPhrase.find(joined(name, "")) != std::string::npos) return 3;
    for (const auto& word : name)
        if (significant(word) && std::ranges::find(typed.words, word) != typed.words.end()) return 2;
    return 0;
}

// Calls `each` with every word of an ASCII text, lower-cased, until it returns false; no copies.
template <typename Each>
bool eachASCIIWord(std::string_view text, std::string& current, Each&& each) {
    // The caller's buffer is reused from word to word, so the view handed to `each` holds only
    // during that call.
    current.clear();
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            current += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!current.empty()) {
            if (!each(std::string_view(current), current.size())) return false;
            current.clear();
        }
    }
    // The last word has no separator after it to trigger the call in the loop.
    return current.empty() || each(std::string_view(current), current.size());
}

// How many typed words of four or more characters the readme and description mention: by an equal
// word or, from five characters on, a word that starts with it or that it starts with.
int describedScore(const AgentProject& project, const Typed& typed) {
    if (typed.described.empty() || !project.metadata) return 0;
    // Marks typed words already counted, so that one repeated throughout a readme still adds 1.
    std::vector<bool> found(typed.words.size(), false);
    std::size_t left = typed.described.size();
    auto match = [&](std::string_view token, std::size_t tokenLength) {
        for (std::size_t i : typed.described) {
            if (found[i]) continue;
            const std::string& word = typed.words[i];
            const std::size_t length = typed.lengths[i];
            // Both lengths must reach five, which keeps short beginnings from matching by chance:
            // "invoice" meets "invoices", while "port" does not meet "portal". Either side may be
            // the longer one.
            const bool prefix = length >= 5 && tokenLength >= 5 && (token.starts_with(word) || word.starts_with(token));
            if (token != word && !prefix) continue;
            found[i] = true;
            // Once every described word is found the score cannot rise, and false stops the scan
            // of what may be a long readme.
            if (--left == 0) return false;
        }
        return true;
    };
    std::string current;
    for (const auto* part : {&project.metadata->readme, &project.metadata->description}) {
        if (!*part) continue;
        const std::string_view text = **part;
        if (isASCII(text)) {
            if (!eachASCIIWord(text, current, match)) break;
            continue;
        }
        bool more = true;
        for (const auto& token : StartSuggestions::tokens(text))
            if (!(more = match(token, characters(token)))) break;
        // Leaves the outer loop too, so the description is not read after the readme has settled
        // the score.
        if (!more) break;
    }
    return static_cast<int>(typed.described.size() - left);
}

std::vector<AgentProject> matching(std::string_view text, const std::vector<AgentProject>& recent,
                                   const std::vector<AgentProject>& projects, int limit,
                                   std::optional<std::string_view> excluded) {
    const Typed typed(text);

    // Known projects then recent ones, one record a path; ranked recent first, then newest.
    struct Candidate {
        const AgentProject* project;
        std::size_t rank;
    };
    constexpr std::size_t unranked = static_cast<std::size_t>(-1);
    std::unordered_map<std::string_view, std::size_t> rank;
    // try_emplace keeps the first position when a path occurs twice in recent. The views used as
    // keys here and below point into the callers' lists, which must stay unchanged until the
    // result is copied.
    for (std::size_t i = 0; i < recent.size(); ++i) rank.try_emplace(recent[i].path, i);
    std::vector<Candidate> candidates;
    std::unordered_set<std::string_view> seen;
    for (const auto* list : {&projects, &recent})
        for (const auto& project : *list) {
            if (excluded && project.path == *excluded) continue;
            // projects is walked first, so for a path in both lists its record wins over the one
            // in recent; only the rank comes from recent.
            if (!seen.insert(project.path).second) continue;
            auto found = rank.find(project.path);
            candidates.push_back({&project, found == rank.end() ? unranked : found->second});
        }
    // Unranked projects carry the largest possible rank and so follow the recent ones, newest
    // first; the path settles equal times and makes the order repeatable.
    std::ranges::stable_sort(candidates, [](const Candidate& a, const Candidate& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.project->modifiedAt != b.project->modifiedAt) return a.project->modifiedAt > b.project->modifiedAt;
        return a.project->path < b.project->path;
    });

    using Scored = std::pair<int, const AgentProject*>;
    std::vector<Scored> named, described;
    for (const auto& candidate : candidates) {
        // A project lands in one list at most: the description is read only when the name scores
        // 0, which also spares scanning the readme of a project matched by name.
        if (int score = nameScore(*candidate.project, typed); score > 0)
            named.emplace_back(score, candidate.project);
        else if (int d = describedScore(*candidate.project, typed); d > 0)
            described.emplace_back(d, candidate.project);
    }
    // Stable sorting keeps the candidates' order among equal scores, so of two projects scoring 3
    // the more recent comes first.
    std::ranges::stable_sort(named, std::ranges::greater{}, &Scored::first);
    std::ranges::stable_sort(described, std::ranges::greater{}, &Scored::first);

    std::unordered_map<std::string_view, const AgentProject*> byPath;
    for (const auto& candidate : candidates) byPath.try_emplace(candidate.project->path, candidate.project);
    std::vector<const AgentProject*> order;
    for (const auto& [score, project] : named) order.push_back(project);
    for (const auto& [score, project] : described) order.push_back(project);
    // Recent projects fill the places left by matches, so text that matches nothing still offers
    // them. Looking them up in byPath keeps the excluded path out, since it never became a
    // candidate.
    for (const auto& project : recent)
        if (auto found = byPath.find(project.path); found != byPath.end()) order.push_back(found->second);

    std::vector<AgentProject> result;
    std::unordered_set<std::string_view> taken;
    for (const auto* project : order) {
        if (static_cast<int>(result.size()) >= limit) break;
        // A recent project that also matched is in order twice; its first, better place counts.
        if (taken.insert(project->path).second) result.push_back(*project);
    }
    return result;
}

}  // namespace

std::string StartSendRow::id() const { return project ? "send:" + project->path : "ask"; }

// A row holds either an address suggestion or a send row, so send() is dereferenced only once
// address() has returned null.
std::string StartFieldRow::id() const {
    if (const auto* suggestion = address()) return suggestion->id();
    return send()->id();
}

std::vector<std::string> StartSuggestions::tokens(std::string_view text) {
    // Plain ASCII, the usual case for READMEs, needs no folding.
    if (isASCII(text)) {
        std::vector<std::string> words;
        std::string current;
        for (char c : text) {
            if (std::isalnum(static_cast<unsigned char>(c))) {
                current += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            } else if (!current.empty()) {
                words.push_back(std::move(current));
                // A moved-from string has an unspecified value, so it is cleared before the next
                // word is gathered.
                current.clear();
            }
        }
        if (!current.empty()) words.push_back(std::move(current));
        return words;
    }
    UErrorCode status = U_ZERO_ERROR;
    const auto* nfd = icu::Normalizer2::getNFDInstance(status);
    auto lowered = icu::UnicodeString::fromUTF8(unicode::lowercased(text));
    // Decomposing splits "é" into "e" and a combining accent, which the loop below can then drop:
    // "Café" becomes "cafe". If normalizing fails, the lower-cased text is used as it is and
    // composed letters keep their accents.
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
        at += U16_LENGTH(c);
        const auto mask = U_GET_GC_MASK(c);
        // Skipped before the letter test, because a mark reaching flush would cut the word in two.
        if (mask & U_GC_MN_MASK) continue;  // accents fold away
        if (mask & (U_GC_L_MASK | U_GC_N_MASK))
            current.append(c);
        else
            flush();
    }
    flush();
    return words;
}

// Keeps the order of first appearance: "Fix the invoice export, Invoice!" gives {invoice, export}.
// The linear search for duplicates suits short typed text.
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
    // Strips punctuation from both ends of the first word, so "(How" and "why," are recognized.
    // Indexes count UTF-16 units, hence the steps of U16_LENGTH. A word of punctuation alone ends
    // up empty, which is in no set.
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
    // The preferred agent is taken only when it is ready; otherwise the choice follows a fixed
    // order. The empty set was turned away above.
    AgentProvider task = ready.contains(preferred)                ? preferred
                         : ready.contains(AgentProvider::claude) ? AgentProvider::claude
                                                                  : AgentProvider::codex;
    return Agents{task, AnywhereWorkspace::provider(task, ready)};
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
    const auto text = unicode::trimmed(query);
    if (text.empty() || privateWindow) return {};
    const auto chosen = agents(preferred, ready);
    if (!chosen) return {};
    std::vector<StartSendRow> rows;
    // A question can be asked without a project, so this row comes first and has none.
    if (isQuestion(text)) rows.push_back({std::nullopt, chosen->task});
    // The anywhere project gets its own row at the end; excluding its path here keeps it from also
    // taking one of the three matching places.
    const auto excluded = anywhere ? std::optional<std::string_view>(anywhere->path) : std::nullopt;
    for (auto& project : matching(text, recent, projects, 3, excluded)) rows.push_back({std::move(project), chosen->task});
    // Uses the agent picked for the anywhere workspace, which may differ from the task's.
    if (anywhere) rows.push_back({*anywhere, chosen->anywhere});
    return rows;
}

// Room for whole rows of 36 after 18 is set aside, never below three: 234 gives 216 / 36 = 6,
// while 100 gives 2 and is raised to 3.
int StartSuggestions::rowLimit(double listRoom) {
    const int fits = static_cast<int>(std::floor((listRoom - 18) / 36));
    return fits < 4 ? 3 : fits;
}

std::vector<StartFieldRow> StartSuggestions::rows(const std::vector<AddressSuggestion>& address,
                                                  const std::vector<StartSendRow>& send, bool showsSend,
                                                  bool sendAfterTopHit, int limit) {
    std::vector<StartFieldRow> rows;
    auto addAddress = [&](std::size_t from, std::size_t count) {
        for (std::size_t i = from; i < address.size() && i < from + count; ++i) rows.push_back({address[i]});
    };
    auto addSend = [&] {
        for (const auto& row : send) rows.push_back({row});
    };
    if (!showsSend || send.empty()) {
        addAddress(0, static_cast<std::size_t>(std::max(limit, 1)));
        return rows;
    }
    // At least one address keeps its place even when the send rows alone fill the limit, so the
    // total can exceed it: limit 3 with four send rows gives room 1 and five rows.
    const int room = std::max(limit - static_cast<int>(send.size()), 1);
    if (sendAfterTopHit && !address.empty()) {
        addAddress(0, 1);
        addSend();
        // The top hit is already placed, so one is subtracted, and addresses stop at five in all.
        // With limit 10 and two send rows, room is 8 and four more follow; with room 1 none do.
        addAddress(1, static_cast<std::size_t>(std::min(room, 5) - 1));
        return rows;
    }
    addAddress(0, static_cast<std::size_t>(room));
    addSend();
    return rows;
}

}  // namespace vesk
