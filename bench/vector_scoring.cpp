// Scoring one question against 100,000 stored 512-dimension half-precision vectors, beside a
// plain memcpy of the same bytes (the memory bound).

#include <cstring>
#include <filesystem>
#include <random>

#include <benchmark/benchmark.h>

#include "core/base/json.h"
#include "core/embeddings/embedding_index.h"
#include "core/embeddings/half_floats.h"
#include "core/files/private_files.h"

namespace vesk {
namespace {

// Writes 100,000 unit vectors into a temporary index folder and times parts of answering a
// question over them. `fixture()` builds the index on first use, outside the timed loops, and
// three benchmarks share it: the whole question, the vector arithmetic, and the making of the
// answer. The fourth copies a buffer of the same size. All but the answer benchmark report the
// same byte count per iteration, so their rates compare directly.
constexpr int kVectors = 100'000;
constexpr std::size_t kDimension = 512;
constexpr std::size_t kBytes = std::size_t(kVectors) * kDimension * 2;

// Pads the number to 12 digits, so id(42) ends in 000000000042 and has a UUID's 36 characters.
// Different numbers give different ids, as `BM_AnswerAlone` needs for `ofDistinct`.
std::string id(int n) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "00000000-0000-4000-8000-%012d", n);
    return buffer;
}

// One month of stored vectors, written in the index's file formats.
struct Fixture {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("vesk-bench-vectors-" + std::to_string(::getpid()));
    std::vector<std::string> ids;
    std::unique_ptr<EmbeddingIndex> index;

    Fixture() {
        // A folder left by an earlier process with the same process number could mix old files in,
        // so it is cleared first.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::mt19937 random(7);
        std::normal_distribution<float> normal;
        std::string vectors, lines = EmbeddingIndex::headerLine(1);
        std::vector<double> sum(kDimension, 0.0);
        Date at = *parseISO8601("2025-03-04T05:06:07Z");
        for (int n = 0; n < kVectors; ++n) {
            Vector vector(kDimension);
            for (float& component : vector) component = normal(random);
            vector = normalized(std::move(vector));
            // The sum is taken from the normalised floats, before they are packed to half
            // precision, and goes into stats.json beside the count.
            for (std::size_t i = 0; i < kDimension; ++i) sum[i] += vector[i];
            // The offset is the length of `vectors` before this vector is added, so the reference
            // has to be made first. At 1,024 bytes a vector, number 3 starts at 3,072.
            EmbeddingIndex::Ref ref{{id(n), EmbeddingIndex::Kind::visit, Embedder::sentenceKey(), std::int64_t(kDimension), at},
                                    std::int64_t(vectors.size())};
            vectors += EmbeddingIndex::half(vector);
            lines += EmbeddingIndex::line(ref);
            ids.push_back(id(n));
        }
        private_files::write(vectors, folder / "2025-03.1.f16");
        private_files::write(lines, folder / "2025-03.ids.jsonl");
        Json stats = {{"version", 1}, {"models", {{Embedder::sentenceKey(), {{"count", kVectors}, {"sum", sum}}}}}};
        private_files::write(json::dump(stats), folder / "stats.json");
        index = std::make_unique<EmbeddingIndex>(folder, EmbeddingModels::automatic);
        index->score("warm up", ids);  // reads the month once, as the first question of a run does
    }
    ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture& fixture() {
    static Fixture shared;
    return shared;
}

void BM_ScoreQuestion(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto scores = f.index->score("bicycle repair shop opening hours", f.ids);
        benchmark::DoNotOptimize(scores);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
}

// The arithmetic alone: every stored vector against a centred question.
void BM_ScoreArithmetic(benchmark::State& state) {
    Fixture& f = fixture();
    auto groups = f.index->candidates(f.ids, std::nullopt);
    // A reference into `groups`, which therefore has to outlive the loop and hold at least one
    // group.
    const auto& group = groups.begin()->second;
    Vector c = normalized(Vector(kDimension, 1.0f));
    for (auto _ : state) {
        float total = 0;
        for (const auto& row : group.rows) {
            auto products = half_floats::centredProducts(row.vector, kDimension, group.mean, c);
            // `c` has length 1, so dividing by the root of `ww` alone is enough to scale the
            // product; no length of `c` is needed.
            total += products.cw / std::sqrt(products.ww);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
}

// The keys and entries of an answer of the same ids, made and dropped as a question makes them: the
// part of a question that is no vector work.
void BM_AnswerAlone(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        std::vector<Similarities::value_type> found(f.ids.size());
        // The optional from `of` is read unchecked, which rests on `id()` making well-formed ids.
        for (std::size_t i = 0; i < f.ids.size(); ++i) found[i] = {*UUIDKey::of(f.ids[i]), 0.5};
        EmbeddingIndex::Scores scores{Similarities::ofDistinct(std::move(found))};
        benchmark::DoNotOptimize(scores);
    }
}

void BM_MemcpySameBytes(benchmark::State& state) {
    // Both buffers are filled before the clock starts, so the first writes to their memory are not
    // part of the timed copy.
    std::vector<char> from(kBytes, 1), to(kBytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
}

BENCHMARK(BM_ScoreQuestion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScoreArithmetic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnswerAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vesk

BENCHMARK_MAIN();
