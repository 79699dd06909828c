#pragma once
// The on-device vector index of history visits: its months' files (MonthFiles), the per-model
// statistics (ModelStatistics) and the arithmetic of a question (QuestionScoring). Every operation
// runs under one lock, one at a time; embedding and the scoring arithmetic run outside it.
// Operations block: call them from a worker thread, never from the main loop.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/dates.h"
#include "core/embeddings/embedder.h"
#include "core/embeddings/half_floats.h"
#include "core/embeddings/model_statistics.h"
#include "core/embeddings/month_files.h"
#include "core/embeddings/question_scoring.h"
#include "core/embeddings/similarities.h"
#include "core/records/history_visit.h"

namespace vesk {

class EmbeddingIndex {
public:
    using Models = EmbeddingModels;
    using Kind = MonthFiles::Kind;
    using Row = MonthFiles::Row;
    using Ref = MonthFiles::Ref;
    using MonthIndex = MonthFiles::MonthIndex;
    using ModelStats = ModelStatistics::Model;
    using Stats = ModelStatistics::Stats;
    using Candidate = QuestionScoring::Candidate;
    using CandidateGroup = QuestionScoring::CandidateGroup;

    struct Scores {
        Similarities similarities;  // visit id -> cosine
    };

    static constexpr std::int64_t kMaxDimension = MonthFiles::kMaxDimension;

    EmbeddingIndex(std::filesystem::path directory, Models models);

    static bool vectorFits(std::int64_t offset, std::int64_t dimension, std::int64_t available) {
        return MonthFiles::vectorFits(offset, dimension, available);
    }

    // --- Used by history ---
    // Embeds and stores a finished visit; whether it was stored.
    bool add(const HistoryVisit& visit, std::optional<std::int64_t> generation);
    // Drops the vectors of these visit ids and refuses them for the rest of the run.
    void remove(const std::set<std::string>& ids);
    // Deletes every vector file and the statistics; raises the generation.
    void removeAll();
    std::int64_t generation();

    // --- Questions ---
    Scores score(std::string_view question, const std::vector<std::string>& ids,
                 const std::optional<std::set<std::string>>& months = std::nullopt);
    // Stored vectors of the asked ids under one model key, with the model's mean; `ids` are
    // upper-case UUIDs, others are left out.
    std::map<std::string, CandidateGroup> candidates(std::span<const std::string> ids,
                                                     const std::optional<std::set<std::string>>& months);
    std::map<std::string, CandidateGroup> candidates(std::span<const UUIDKey> ids,
                                                     const std::optional<std::set<std::string>>& months);

    // Stores one vector under a model key; what `add` does after embedding.
    bool store(const std::string& id, Kind kind, const std::string& model, const Vector& vector, Date at,
               std::optional<std::int64_t> generation);

    // --- File formats ---
    static std::string month(Date date) { return MonthFiles::month(date); }
    static std::string text(const HistoryVisit& visit);
    static std::string headerLine(std::int64_t generation) { return MonthFiles::headerLine(generation); }
    static std::string line(const Ref& ref) { return MonthFiles::line(ref); }
    static std::string half(std::span<const float> vector) { return half_floats::encode(vector); }
    static Vector floats(std::string_view halfBytes) { return half_floats::decode(halfBytes); }
    static std::int64_t append(std::string_view bytes, const std::filesystem::path& file, bool line) {
        return MonthFiles::append(bytes, file, line);
    }
    static std::int64_t size(const std::filesystem::path& file) { return MonthFiles::size(file); }
    static Vector normalized(Vector vector) { return vesk::normalized(std::move(vector)); }

    // The month keys on disk and in memory, ascending; throws when the folder cannot be listed.
    std::vector<std::string> storedMonths();

    // --- Inspection, for tests and diagnostics ---
    std::optional<MonthIndex> monthIndex(const std::string& month);
    std::vector<std::string> cachedMonths();
    std::optional<Stats> stats();

    // Every whole-file write goes through this; tests replace it to make writes fail.
    MonthFiles::WriteWhole writeWhole;

private:
    // What a question reads, taken under the lock to be read outside it: the searched months that
    // hold asked ids, and the means of the models stored often enough to take part.
    struct QuestionPlan {
        std::vector<QuestionScoring::Month> months;
        std::map<std::string, Vector> means;
    };
    QuestionPlan questionPlan(const std::vector<std::string>& ids, const std::optional<std::set<std::string>>& months);
    // The months a question reads (the asked ones, else every stored one); none when no stats load.
    std::vector<std::string> monthsToSearch(const std::optional<std::set<std::string>>& months);

    SharedEmbedder embedder_;
    std::mutex actor_;  // one operation at a time
    MonthFiles months_;
    ModelStatistics stats_;
    std::int64_t generation_ = 0;
    // Used inside and outside the lock.
    QuestionScoring scoring_;
};

}  // namespace vesk
