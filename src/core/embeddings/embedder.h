#pragma once
// Text to unit-length vectors on the device, named by a model key so that vectors of different
// models are never compared. One SharedEmbedder serialises all embedding and lets questions go
// ahead of indexing work.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk {

using Vector = std::vector<float>;

// Which model families the embedder may use.
enum class EmbeddingModels { automatic, contextualOnly, sentenceOnly };

// The vector scaled to length 1; a vector of length 0 (or not a number) is answered unchanged.
Vector normalized(Vector vector);

// The sentence model: hashed word, word-pair and character n-gram features folded into a fixed
// number of dimensions. Deterministic, so vectors made in any run compare with each other.
class HashedSentenceModel {
public:
    static constexpr std::size_t kDimension = 512;
    // Changes whenever the features or their weights change: the old vectors then stop matching.
    static constexpr std::string_view kRevision = "vesk-ngram-2";

    // Not normalised; nothing when the text holds no letter or digit.
    std::optional<Vector> vector(std::string_view text) const;
};

class Embedder {
public:
    explicit Embedder(EmbeddingModels models) : models_(models) {}

    EmbeddingModels models() const { return models_; }

    // The key under which new vectors are made now; nothing when no model is available.
    std::optional<std::string> currentModelKey();
    // The normalised vector of the text, or nothing when the key is not the installed model's.
    std::optional<Vector> embed(std::string_view text, std::string_view modelKey);

    static std::string sentenceKey();

private:
    // No contextual (per-token) model exists on this platform, so this family is never ready.
    static constexpr bool contextualReady() { return false; }
    const HashedSentenceModel* sentence();

    EmbeddingModels models_;
    HashedSentenceModel sentenceModel_;
    bool sentenceLoaded_ = false;
    bool sentenceAvailable_ = false;
};

class SharedEmbedder {
public:
    explicit SharedEmbedder(EmbeddingModels models) : embedder_(models) {}

    // Blocking; call from a worker thread. Waits while questions wait.
    std::optional<std::pair<std::string, Vector>> embedForIndex(std::string_view text);
    // Blocking; call from a worker thread. Goes ahead of indexing that has not started.
    std::optional<Vector> embedQuestion(std::string_view text, std::string_view modelKey);

    std::int64_t waitingQuestions();

private:
    std::mutex lock_;   // held for every use of the embedder
    std::mutex state_;  // guards waitingQuestions_ only
    std::int64_t waitingQuestions_ = 0;
    Embedder embedder_;
};

}  // namespace vesk
