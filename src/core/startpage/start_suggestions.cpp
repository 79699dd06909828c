#include "core/startpage/start_suggestions.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <map>
#include <memory>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "core/agents/anywhere_workspace.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

const std::set<std::string>& questionWords() {
    static const std::set<std::string> words{
        "what", "what's", "whats", "why",   "how",   "how's",  "when",   "where",   "who",       "whom",
        "whose", "which", "is",    "are",   "was",   "were",   "can",    "could",   "should",    "would",
        "will", "does",   "do",    "did",   "has",   "have",   "explain", "compare", "summarize", "summarise"};
    return words;
}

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

int nameScore(const AgentProject& project, const std::vector<std::string>& words, const std::string& phrase) {
    const auto name = StartSuggestions::tokens(project.name);
    if (name.empty() || (name.size() == 1 && stopWords().contains(name.front()))) return 0;
    if ((" " + phrase + " ").find(" " + joined(name, " ") + " ") != std::string::npos) return 3;
    if (name.size() >= 2) {
        std::string squeezed = phrase;
        std::erase(squeezed, ' ');
        if (squeezed.find(joined(name, "")) != std::string::npos) return 3;
    }
    for (const auto& word : name)
        if (significant(word) && std::ranges::find(words, word) != words.end()) return 2;
    return 0;
}

int describedScore(const AgentProject& project, const std::vector<std::string>& words) {
    std::vector<std::string> parts;
    if (project.metadata && project.metadata->readme) parts.push_back(*project.metadata->readme);
    if (project.metadata && project.metadata->description) parts.push_back(*project.metadata->description);
    const auto described = joined(parts, " ");
    if (described.empty() || words.empty()) return 0;
    // One pass over the described words: each typed word of four or more characters counts once,
    // by an equal word or, from five characters on, a word that starts with it or that it starts with.
    std::vector<std::size_t> lengths;
    for (const auto& word : words) lengths.push_back(characters(word));
    std::vector<bool> found(words.size(), false);
    for (const auto& token : StartSuggestions::tokens(described)) {
        const auto tokenLength = characters(token);
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (found[i] || lengths[i] < 4) continue;
            const auto& word = words[i];
            found[i] = token == word || (lengths[i] >= 5 && tokenLength >= 5 &&
                                         (token.starts_with(word) || word.starts_with(token)));
        }
    }
    const int score = static_cast<int>(std::ranges::count(found, true));
    return score;
}

}  // namespace

std::string StartSendRow::id() const { return project ? "send:" + project->path : "ask"; }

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
                current.clear();
            }
        }
        if (!current.empty()) words.push_back(std::move(current));
        return words;
    }
    UErrorCode status = U_ZERO_ERROR;
    const auto* nfd = icu::Normalizer2::getNFDInstance(status);
    auto lowered = icu::UnicodeString::fromUTF8(unicode::lowercased(text));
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
        if (mask & U_GC_MN_MASK) continue;  // accents fold away
        if (mask & (U_GC_L_MASK | U_GC_N_MASK))
            current.append(c);
        else
            flush();
    }
    flush();
    return words;
}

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
    AgentProvider task = ready.contains(preferred)                ? preferred
                         : ready.contains(AgentProvider::claude) ? AgentProvider::claude
                                                                  : AgentProvider::codex;
    return Agents{task, AnywhereWorkspace::provider(task, ready)};
}

std::vector<AgentProject> StartSuggestions::matchingProjects(std::string_view text,
                                                             const std::vector<AgentProject>& recent,
                                                             const std::vector<AgentProject>& projects, int limit) {
    const auto words = significantWords(text);
    const auto phrase = joined(tokens(text), " ");

    std::vector<const AgentProject*> candidates;
    std::set<std::string> seen;
    for (const auto* list : {&projects, &recent})
        for (const auto& project : *list)
            if (seen.insert(project.path).second) candidates.push_back(&project);
    std::map<std::string, std::size_t> rank;
    for (std::size_t i = 0; i < recent.size(); ++i) rank.try_emplace(recent[i].path, i);
    std::ranges::stable_sort(candidates, [&](const AgentProject* a, const AgentProject* b) {
        auto ra = rank.find(a->path), rb = rank.find(b->path);
        if ((ra != rank.end()) != (rb != rank.end())) return ra != rank.end();
        if (ra != rank.end()) return ra->second < rb->second;
        if (a->modifiedAt != b->modifiedAt) return a->modifiedAt > b->modifiedAt;
        return a->path < b->path;
    });

    using Scored = std::pair<int, const AgentProject*>;
    std::vector<Scored> named, described;
    for (const auto* project : candidates) {
        if (int score = nameScore(*project, words, phrase); score > 0)
            named.emplace_back(score, project);
        else if (int d = describedScore(*project, words); d > 0)
            described.emplace_back(d, project);
    }
    std::ranges::stable_sort(named, std::ranges::greater{}, &Scored::first);
    std::ranges::stable_sort(described, std::ranges::greater{}, &Scored::first);

    std::map<std::string, const AgentProject*> byPath;
    for (const auto* project : candidates) byPath.try_emplace(project->path, project);
    std::vector<const AgentProject*> order;
    for (const auto& [score, project] : named) order.push_back(project);
    for (const auto& [score, project] : described) order.push_back(project);
    for (const auto& project : recent) order.push_back(byPath.at(project.path));

    std::vector<AgentProject> result;
    std::set<std::string> taken;
    for (const auto* project : order) {
        if (static_cast<int>(result.size()) >= limit) break;
        if (taken.insert(project->path).second) result.push_back(*project);
    }
    return result;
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
    if (isQuestion(text)) rows.push_back({std::nullopt, chosen->task});
    auto withoutAnywhere = [&](const std::vector<AgentProject>& list) {
        std::vector<AgentProject> kept;
        for (const auto& project : list)
            if (!anywhere || project.path != anywhere->path) kept.push_back(project);
        return kept;
    };
    for (auto& project : matchingProjects(text, withoutAnywhere(recent), withoutAnywhere(projects), 3))
        rows.push_back({std::move(project), chosen->task});
    if (anywhere) rows.push_back({*anywhere, chosen->anywhere});
    return rows;
}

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
    const int room = std::max(limit - static_cast<int>(send.size()), 1);
    if (sendAfterTopHit && !address.empty()) {
        addAddress(0, 1);
        addSend();
        addAddress(1, static_cast<std::size_t>(std::min(room, 5) - 1));
        return rows;
    }
    addAddress(0, static_cast<std::size_t>(room));
    addSend();
    return rows;
}

}  // namespace vesk
