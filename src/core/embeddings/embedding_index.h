#pragma once
// The on-device vector index of history visits: per UTC month an id file (JSON Lines) and a file
// of half-precision vectors, plus per-model statistics. Every operation runs under one lock, one at
// a time; embedding and the scoring arithmetic run outside it. Operations block: call them from a
// worker thread, never from the main loop.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/dates.h"
#include "core/base/work_pool.h"
#include "core/embeddings/embedder.h"
#include "core/embeddings/row_table.h"
#include "core/embeddings/similarities.h"
#include "core/records/history_visit.h"

namespace vesk {

class EmbeddingIndex {
public:
    using Models = EmbeddingModels;
    enum class Kind { visit, mark };

    struct Row {
        std::string id;  // upper-case UUID
        Kind kind = Kind::visit;
        std::string model;
        std::int64_t dimension = 0;
        Date at;
    };
    struct Ref {
        Row row;
        std::int64_t offset = 0;
    };
    struct MonthIndex {
        std::int64_t generation = 0;  // 0: the month has no usable files
        std::unordered_map<std::string, Ref> refs;
        std::int64_t superseded = 0;
    };
    struct ModelStats {
        std::int64_t count = 0;
        std::vector<double> sum;
        bool operator==(const ModelStats&) const = default;
    };
    using Stats = std::map<std::string, ModelStats>;

    struct Scores {
        Similarities similarities;  // visit id -> cosine
    };

    // Stored vectors of the asked ids under one model key, with the model's mean. A row's
    // half-precision vector lies inside `months`, unchanging copies of the vector files it came from.
    struct Candidate {
        UUIDKey id;
        const unsigned char* vector = nullptr;
        std::int64_t dimension = 0;
    };
    struct CandidateGroup {
        Vector mean;
        std::vector<Candidate> rows;
        std::vector<std::shared_ptr<const std::string>> months;
    };

    // Rows of more dimensions are refused as damaged.
    static constexpr std::int64_t kMaxDimension = 65536;

    EmbeddingIndex(std::filesystem::path directory, Models models);

    // Whether a vector of `dimension` half floats at `offset` lies inside `available` bytes.
    static bool vectorFits(std::int64_t offset, std::int64_t dimension, std::int64_t available);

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
    // `ids` are upper-case UUIDs; others are left out.
    std::map<std::string, CandidateGroup> candidates(std::span<const std::string> ids,
                                                     const std::optional<std::set<std::string>>& months);
    std::map<std::string, CandidateGroup> candidates(std::span<const UUIDKey> ids,
                                                     const std::optional<std::set<std::string>>& months);

    // Stores one vector under a model key; what `add` does after embedding.
    bool store(const std::string& id, Kind kind, const std::string& model, const Vector& vector, Date at,
               std::optional<std::int64_t> generation);

    // --- File formats ---
    static std::string month(Date date);  // "YYYY-MM" in UTC
    static std::string text(const HistoryVisit& visit);
    static std::string headerLine(std::int64_t generation);
    static std::string line(const Ref& ref);
    static std::string half(std::span<const float> vector);
    static Vector floats(std::string_view halfBytes);
    // Appends to the file (created 0600) and answers the offset at which `bytes` begin; with
    // `line`, a line feed goes first when the file does not end with one. Throws FileError.
    static std::int64_t append(std::string_view bytes, const std::filesystem::path& file, bool line);
    static std::int64_t size(const std::filesystem::path& file);
    static Vector normalized(Vector vector) { return vesk::normalized(std::move(vector)); }

    // The month keys on disk and in memory, ascending; throws when the folder cannot be listed.
    std::vector<std::string> storedMonths();

    // --- Inspection, for tests and diagnostics ---
    std::optional<MonthIndex> monthIndex(const std::string& month);
    std::vector<std::string> cachedMonths();
    std::optional<Stats> stats();

    // Every whole-file write goes through this; tests replace it to make writes fail.
    std::function<void(std::string_view bytes, const std::filesystem::path& target)> writeWhole;

private:
    std::filesystem::path idFile(const std::string& month) const;
    std::filesystem::path vectorFile(const std::string& month, std::int64_t generation) const;

    // What a question reads, taken under the lock to be read outside it: the searched months that
    // hold asked ids, and the means of the models stored often enough to take part.
    struct QuestionMonth {
        std::shared_ptr<const RowTable> table;
        std::shared_ptr<const std::string> bytes;
    };
    struct QuestionPlan {
        std::vector<QuestionMonth> months;
        std::map<std::string, Vector> means;
    };
    QuestionPlan questionPlan(const std::vector<std::string>& ids, const std::optional<std::set<std::string>>& months);

    std::vector<std::string> listMonths();
    // The months a question reads (the asked ones, else every stored one); none when no stats load.
    std::vector<std::string> monthsToSearch(const std::optional<std::set<std::string>>& months);
    MonthIndex& loadIndex(const std::string& month);
    // The month's index, or nothing when it cannot be read.
    MonthIndex* readableIndex(const std::string& month);
    // Built on first use; dropped whenever the month's rows change, while a question may still hold it.
    std::shared_ptr<const RowTable> rowTable(const std::string& month, const MonthIndex& index);
    MonthIndex readMonth(const std::string& month);
    MonthIndex migrateLegacy(const std::string& month);
    std::shared_ptr<std::string> vectors(const std::string& month, std::int64_t generation);
    std::optional<Vector> readVector(const std::string& month, const Ref& ref, std::int64_t generation);
    void compact(const std::string& month, const std::set<std::string>& removing);
    void writeGeneration(const std::string& month, const MonthIndex& index, std::string data,
                         std::int64_t generation);
    void removeGenerations(const std::string& month, std::optional<std::int64_t> except);
    void startMonth(const std::string& month, MonthIndex& index);
    void forgetCached(const std::string& month);

    void loadStats();
    void saveStats();
    void remember(const Vector& vector, const std::string& model);
    void forget(const Vector& vector, const std::string& model);

    std::filesystem::path directory_;
    SharedEmbedder embedder_;

    std::mutex actor_;  // one operation at a time
    std::map<std::string, MonthIndex> indexes_;
    std::map<std::string, std::shared_ptr<const RowTable>> rowTables_;
    std::vector<std::pair<std::string, std::shared_ptr<std::string>>> vectorCache_;  // most recent last
    std::optional<Stats> stats_;
    std::set<std::string> removedIDs_;
    std::int64_t generation_ = 0;
    // Splits the lookups and the arithmetic of a question; used inside and outside the lock. A
    // question mostly waits on memory (each row's slot at random, then its vector): more lanes
    // overlap more of those waits.
    WorkPool pool_{WorkPool::fittingHelpers(9)};
};

}  // namespace vesk
