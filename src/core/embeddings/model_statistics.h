#pragma once
// The count and the sum of the vectors stored under each model key, kept in stats.json beside the
// months and rebuilt from them when the file cannot be read; a model's mean takes part in a question
// once enough vectors were stored under it. Not locked: its owner runs one operation at a time.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/embeddings/embedder.h"
#include "core/embeddings/month_files.h"

namespace vesk {

class ModelStatistics {
public:
    struct Model {
        std::int64_t count = 0;
        std::vector<double> sum;
        bool operator==(const Model&) const = default;
    };
    using Stats = std::map<std::string, Model>;

    // A model key takes part in questions only once this many vectors were stored under it.
    static constexpr std::int64_t kMinimumStored = 24;

    // `writeWhole` writes the file, read at each use.
    ModelStatistics(std::filesystem::path file, const MonthFiles::WriteWhole& writeWhole);

    // Reads the file once, else adds up every vector of `months`; throws when the months cannot be
    // listed, and stays unloaded.
    void load(MonthFiles& months);
    bool loaded() const { return stats_.has_value(); }
    const std::optional<Stats>& value() const { return stats_; }
    // Writes the file when loaded.
    void save();
    // Counts in or out one stored vector; nothing before the statistics are loaded.
    void remember(const Vector& vector, const std::string& model);
    void forget(const Vector& vector, const std::string& model);
    // The model's mean once it takes part in questions.
    std::optional<Vector> mean(const std::string& model) const;
    // No vector counted, and no file.
    void removeAll();

private:
    std::filesystem::path file_;
    const MonthFiles::WriteWhole& writeWhole_;
    std::optional<Stats> stats_;
};

}  // namespace vesk
