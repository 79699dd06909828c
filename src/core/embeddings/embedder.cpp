/*
 * Turns text into vectors by hashing its words, word pairs and letter trigrams into a fixed number
 * of signed buckets. The text is folded and split first, common words are dropped where others
 * remain, and the summed buckets are scaled to length 1 on the way out of embed(). A model key
 * travels with the vectors, and embed() answers only for the exact current key. SharedEmbedder
 * puts one mutex around all this, and a count of waiting questions makes indexing hold back before
 * it takes that mutex.
 */
#include "core/embeddings/embedder.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <set>
#include <cmath>
#include <thread>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace vesk {
namespace {

constexpr std::string_view kSentencePrefix = "sentence:en:";
constexpr std::string_view kContextualPrefix = "contextual:";

// The kind is hashed straight before the text with no separator. That is enough while every kind
// is a single letter, since features of two kinds then differ in their first byte.
std::uint64_t featureHash(std::string_view kind, std::string_view text) {
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    auto mix = [&hash](std::string_view bytes) {
        for (unsigned char byte : bytes) {
            hash ^= byte;
            hash *= 1099511628211ull;
        }
    };
    mix(kind);
    mix(text);
    // Final avalanche so that neighbouring buckets and the sign bit are independent.
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    return hash;
}

// Case-folded words without diacritics, each as UTF-32 code points.
std::vector<std::u32string> words(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    // Malformed UTF-8 becomes U+FFFD here, which is neither letter nor digit and so ends a word.
    icu::UnicodeString folded = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    folded.foldCase();
    // When the normalizer is unavailable or fails, the folded text is used as it is: words still
    // come out, but precomposed letters keep their accents.
    if (U_SUCCESS(status)) {
        icu::UnicodeString decomposed = nfkd->normalize(folded, status);
        if (U_SUCCESS(status)) folded = decomposed;
    }
    std::vector<std::u32string> result;
    std::u32string current;
    for (int32_t i = 0; i < folded.length(); i = folded.moveIndex32(i, 1)) {
        UChar32 c = folded.char32At(i);
        // Marks are skipped without ending the word: a decomposed "é" is "e" plus a mark, so
        // "café" gives the one word "cafe".
        if (u_getCombiningClass(c) != 0 || u_charType(c) == U_NON_SPACING_MARK) continue;
        if (u_isalnum(c)) {
            current.push_back(char32_t(c));
        } else if (!current.empty()) {
            result.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) result.push_back(std::move(current));
    return result;
}

// Words too common to tell pages apart; left out when a text has any other word.
bool isCommonWord(const std::u32string& word) {
    static const std::set<std::u32string> common = {
        U"a",     U"about", U"all",   U"an",    U"and",   U"any",   U"are",   U"as",    U"at",    U"be",
        U"been",  U"but",   U"by",    U"can",   U"did",   U"do",    U"does",  U"for",   U"from",  U"had",
        U"has",   U"have",  U"he",    U"her",   U"here",  U"his",   U"how",   U"i",     U"if",    U"in",
        U"into",  U"is",    U"it",    U"its",   U"just",  U"me",    U"my",    U"no",    U"not",   U"of",
        U"on",    U"or",    U"our",   U"out",   U"over",  U"read",  U"she",   U"so",    U"some",  U"than",
        U"that",  U"the",   U"their", U"them",  U"then",  U"there", U"these", U"they",  U"this",  U"those",
        U"to",    U"up",    U"was",   U"we",    U"were",  U"what",  U"when",  U"where", U"which", U"who",
        U"why",   U"will",  U"with",  U"you",   U"your",
    };
    return common.contains(word);
}

// The view borrows the string's memory, so it must be used before that string goes; a temporary
// lasts until the end of the call it is passed to.
std::string_view bytesOf(const std::u32string& text) {
    return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char32_t)};
}

// The top bit picks the sign and the remainder picks the bucket, so features that collide may
// cancel instead of always piling up. The vector must not be empty, as its size is the divisor.
void add(Vector& vector, std::string_view kind, std::string_view feature, float weight) {
    std::uint64_t hash = featureHash(kind, feature);
    float sign = (hash >> 63) ? -1.0f : 1.0f;
    vector[hash % vector.size()] += sign * weight;
}

}  // namespace

Vector normalized(Vector vector) {
    float sum = 0;
    for (float component : vector) sum += component * component;
    float length = std::sqrt(sum);
    if (length > 0)
        for (float& component : vector) component /= length;
    return vector;
}

std::optional<Vector> HashedSentenceModel::vector(std::string_view text) const {
    auto list = words(text);
    if (list.empty()) return std::nullopt;
    std::vector<std::u32string> telling;
    std::copy_if(list.begin(), list.end(), std::back_inserter(telling), [](const auto& word) { return !isCommonWord(word); });
    // A text such as "who are you" has only common words and keeps them all. Otherwise the
    // filtered list replaces the full one, so "price of bread" yields the pair "price bread".
    if (!telling.empty()) list = std::move(telling);
    Vector vector(kDimension, 0.0f);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::u32string& word = list[i];
        add(vector, "w", bytesOf(word), 1.0f);
        if (i + 1 < list.size()) add(vector, "b", bytesOf(word + U' ' + list[i + 1]), 0.5f);
        // Character trigrams of the word with its boundaries, so that forms of a word
        // ("price", "prices", "pricing") share most of their features.
        std::u32string padded = U"^" + word + U"$";
        if (padded.size() < 3) continue;
        // A padded word of n characters has n - 2 trigrams, and this weight makes their squares
        // add up to 1, so long words do not outweigh short ones. "^price$" has 7 characters, hence
        // 5 trigrams of about 0.447 each.
        float weight = 1.0f / std::sqrt(float(padded.size() - 2));
        for (std::size_t j = 0; j + 3 <= padded.size(); ++j)
            add(vector, "t", bytesOf(padded.substr(j, 3)), weight);
    }
    return vector;
}

std::string Embedder::sentenceKey() { return std::string(kSentencePrefix) + std::string(HashedSentenceModel::kRevision); }

// The flags are changed without a lock here, so callers on several threads must go through
// SharedEmbedder. The pointer is into this object and lives as long as it does.
const HashedSentenceModel* Embedder::sentence() {
    if (!sentenceLoaded_) {
        sentenceLoaded_ = true;
        sentenceAvailable_ = true;
    }
    return sentenceAvailable_ ? &sentenceModel_ : nullptr;
}

std::optional<std::string> Embedder::currentModelKey() {
    if (models_ != EmbeddingModels::sentenceOnly) {
        if (contextualReady()) return std::nullopt;  // unreachable: no contextual model here
        if (models_ == EmbeddingModels::contextualOnly) return std::nullopt;
    }
    if (!sentence()) return std::nullopt;
    return sentenceKey();
}

std::optional<Vector> Embedder::embed(std::string_view text, std::string_view modelKey) {
    if (modelKey.starts_with(kContextualPrefix)) return std::nullopt;  // never ready here
    if (!modelKey.starts_with(kSentencePrefix)) return std::nullopt;
    const HashedSentenceModel* model = sentence();
    // The whole key is compared, revision included, so a key from another revision gets no vector
    // rather than one that cannot be compared.
    if (!model || modelKey != sentenceKey()) return std::nullopt;
    auto vector = model->vector(text);
    if (!vector) return std::nullopt;
    return normalized(std::move(*vector));
}

std::optional<std::pair<std::string, Vector>> SharedEmbedder::embedForIndex(std::string_view text) {
    while (waitingQuestions() >= 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The key and the vector are made under one hold of the lock, so they belong together. A
    // question arriving after the loop above may still have to wait for this text.
    std::lock_guard guard(lock_);
    auto key = embedder_.currentModelKey();
    if (!key) return std::nullopt;
    auto vector = embedder_.embed(text, *key);
    if (!vector) return std::nullopt;
    return std::pair{std::move(*key), std::move(*vector)};
}

std::optional<Vector> SharedEmbedder::embedQuestion(std::string_view text, std::string_view modelKey) {
    {
        // Counted before queueing for the embedder, so that indexing threads see the question
        // while it waits. This lock is released before lock_ is taken; the only nesting is state_
        // inside lock_, which rules out a deadlock between the two.
        std::lock_guard guard(state_);
        ++waitingQuestions_;
    }
    std::lock_guard guard(lock_);
    {
        std::lock_guard stateGuard(state_);
        // The question holds the embedder now and no longer waits, so indexing may leave its loop
        // and queue behind it.
        --waitingQuestions_;
    }
    return embedder_.embed(text, modelKey);
}

std::int64_t SharedEmbedder::waitingQuestions() {
    std::lock_guard guard(state_);
    return waitingQuestions_;
}

}  // namespace vesk
