/*
 * Pins down how text becomes a vector and how vectors become half-precision bytes. The byte tests
 * compare the encoding with known bit patterns and the fast product with a plain loop. The
 * embedder tests then show that a model key decides which model answers, that equal text under one
 * key gives equal vectors, and that a text without words or a foreign key gives none. Vectors of
 * unit length let the dot product serve as the measure of likeness.
 */
#include <cmath>
#include <numeric>

#include "core/embeddings/embedder.h"
#include "core/embeddings/embedding_index.h"
#include "core/embeddings/half_floats.h"
#include "support/testing.h"

namespace vesk {
namespace {

float dot(const Vector& a, const Vector& b) { return std::inner_product(a.begin(), a.end(), b.begin(), 0.0f); }

// Each byte takes two digits and a space, which with the terminator fills the four-byte buffer.
// Reading the bytes as unsigned keeps values from 80 up at two digits. The last space is dropped,
// and empty input stays empty.
std::string hex(std::string_view bytes) {
    std::string out;
    char buffer[4];
    for (unsigned char byte : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", byte);
        out += buffer;
    }
    if (!out.empty()) out.pop_back();
    return out;
}

TEST(HalfFloats, MatchesTheFileBytesOfTheFormat) {
    // The low byte comes first: 1.0 is 3C00 and is stored as 00 3C, and -0.5 is B800 and is stored
    // as 00 B8.
    EXPECT_EQ(hex(EmbeddingIndex::half(Vector{1.0f, -0.5f})), "00 3C 00 B8");
    EXPECT_EQ(hex(EmbeddingIndex::half(Vector{0.1f})), "66 2E");
    // 2E66 means (1 + 614/1024) / 16, which is 0.0999755859375, the nearest half to 0.1.
    EXPECT_EQ(EmbeddingIndex::floats("\x66\x2E"), Vector{0.0999755859375f});
    EXPECT_EQ(EmbeddingIndex::half(Vector{0.1f, 0.2f, 0.3f}).size(), 6u);
    // A half takes two bytes, so an odd byte at the end is dropped: five bytes give two values and
    // one byte gives none.
    EXPECT_EQ(EmbeddingIndex::floats(std::string(5, '\0')).size(), 2u);
    EXPECT_TRUE(EmbeddingIndex::floats("\x01").empty());
    // Rounding to nearest: the largest values, and a value halfway between two halves (ties to even).
    EXPECT_EQ(hex(EmbeddingIndex::half(Vector{65504.0f, 1.0f + 1.0f / 2048})), "FF 7B 00 3C");
}

TEST(HalfFloats, TheWideAndPlainProductsAgree) {
    Vector stored(512), mean(512), c(512);
    for (std::size_t i = 0; i < 512; ++i) {
        stored[i] = std::sin(float(i)) * 0.1f;
        mean[i] = std::cos(float(i)) * 0.01f;
        c[i] = std::sin(float(i) * 0.3f) * 0.05f;
    }
    std::string bytes = EmbeddingIndex::half(stored);
    auto* half = reinterpret_cast<const unsigned char*>(bytes.data());
    auto wide = half_floats::centredProducts(half, 512, mean, c);
    // A mean of another length leaves the stored vector uncentred: the plain path.
    Vector decoded = EmbeddingIndex::floats(bytes);
    // The reference sums start from the decoded values, not from the original floats, so that
    // rounding to half precision does not count as a difference between the two products.
    float cw = 0, ww = 0;
    for (std::size_t i = 0; i < 512; ++i) {
        float w = decoded[i] - mean[i];
        cw += c[i] * w;
        ww += w * w;
    }
    EXPECT_NEAR(wide.cw, cw, 1e-5);
    EXPECT_NEAR(wide.ww, ww, 1e-5);
    auto uncentred = half_floats::centredProducts(half, 512, Vector(3, 1.0f), c);
    EXPECT_NEAR(uncentred.ww, dot(decoded, decoded), 1e-5);
}

TEST(Embedder, ChoosesTheSentenceModelAndServesOnlyItsOwnKey) {
    Embedder automatic(EmbeddingModels::automatic);
    auto key = automatic.currentModelKey();
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->starts_with("sentence:en:"));
    EXPECT_TRUE(automatic.embed("a page about bicycles", *key));

    // This choice has no current model key, yet it still answers for a sentence key, so vectors
    // stored under that key stay comparable with new questions.
    Embedder contextualOnly(EmbeddingModels::contextualOnly);
    EXPECT_FALSE(contextualOnly.currentModelKey());
    EXPECT_TRUE(contextualOnly.embed("served by key", *key)) << "the key's family decides, not the choice";

    // The first 12 characters of the key are "sentence:en:", so the third entry changes nothing
    // but the language. Family, language and the rest of the key must all match.
    for (std::string other : std::vector<std::string>{"contextual:abc:1", "sentence:en:2", "sentence:fr:" + key->substr(12), "other"})
        EXPECT_FALSE(automatic.embed("text", other)) << other;
    EXPECT_FALSE(Embedder(EmbeddingModels::sentenceOnly).embed("text", "contextual:abc:1"));
}

TEST(Embedder, MakesDeterministicUnitVectorsThatFavourSharedWords) {
    Embedder embedder(EmbeddingModels::sentenceOnly);
    std::string key = Embedder::sentenceKey();
    auto bikes = embedder.embed("Repairing a bicycle chain at home", key);
    // A second embedder built with another choice must give the identical vector, since stored
    // vectors are compared with ones made later by other instances.
    auto again = Embedder(EmbeddingModels::automatic).embed("Repairing a bicycle chain at home", key);
    auto question = embedder.embed("bicycle chain repair", key);
    auto cooking = embedder.embed("A recipe for lemon cake with icing", key);
    ASSERT_TRUE(bikes && again && question && cooking);
    EXPECT_EQ(*bikes, *again);
    EXPECT_EQ(bikes->size(), HashedSentenceModel::kDimension);
    EXPECT_NEAR(dot(*bikes, *bikes), 1.0f, 1e-5);
    // The question shares "bicycle" and "chain" with the first text and no word with the recipe;
    // the margin of 0.2 demands a clear gap, not just the right order.
    EXPECT_GT(dot(*question, *bikes), dot(*question, *cooking) + 0.2f);
    // Words as common as "the" and "my" make no two texts alike.
    auto war = embedder.embed("The history of the war, as I read it", key);
    auto cake = embedder.embed("The recipe of the cake, as I read it", key);
    EXPECT_LT(dot(*war, *cake), 0.15f);
    EXPECT_TRUE(embedder.embed("the", key)) << "a text of common words alone still has a vector";
    // Case and diacritics do not matter.
    EXPECT_EQ(*embedder.embed("CAFÉ Crème", key), *embedder.embed("cafe creme", key));
    EXPECT_FALSE(embedder.embed(" … — ", key)) << "no word, no vector";
}

TEST(Embedder, NormalisesAndLeavesTheZeroVectorAlone) {
    // The length of (3, 4) is 5, which gives (0.6, 0.8). A zero vector has no direction, and
    // dividing by its length would give NaN, so it comes back unchanged.
    EXPECT_EQ(normalized(Vector{3, 4}), (Vector{0.6f, 0.8f}));
    EXPECT_EQ(normalized(Vector{0, 0}), (Vector{0, 0}));
    Vector notANumber{std::nanf(""), 1};
    // NaN equals nothing, itself included, so the check needs isnan rather than a comparison.
    EXPECT_TRUE(std::isnan(normalized(notANumber)[0]));
}

// Indexing returns the key together with the vector, and a question must be asked under that same
// key to be comparable. The same text then gives the same vector either way, and a foreign key
// gives no answer. Neither kind of question may remain counted as waiting.
TEST(SharedEmbedder, IndexesWithTheCurrentKeyAndAnswersQuestionsUnderTheirKey) {
    SharedEmbedder shared(EmbeddingModels::automatic);
    auto indexed = shared.embedForIndex("title\nexcerpt words");
    ASSERT_TRUE(indexed);
    EXPECT_EQ(indexed->first, Embedder::sentenceKey());
    EXPECT_EQ(shared.embedQuestion("title\nexcerpt words", indexed->first), indexed->second);
    EXPECT_FALSE(shared.embedQuestion("title", "sentence:en:2"));
    EXPECT_EQ(shared.waitingQuestions(), 0);
}

}  // namespace
}  // namespace vesk
