/*
 * Keeps a running sum and count per model key, so that a mean costs one division instead of a pass
 * over the stored vectors. load fills stats_, from the file or by decoding the vectors of the
 * months; remember and forget then adjust it in memory, and only save writes it out. Until load or
 * removeAll has set stats_, the other methods do nothing or answer nothing.
 */
#include "core/embeddings/model_statistics.h"

#include "core/base/json.h"
#include "core/embeddings/half_floats.h"
#include "core/files/private_files.h"

namespace vesk {
namespace {

// A file with another number is refused by decodeStats, which makes load add up the vectors again.
constexpr std::int64_t kStatsVersion = 1;

// All or nothing: one malformed entry refuses the whole file, because load can rebuild every sum
// but has no way to complete a partly read set.
std::optional<ModelStatistics::Stats> decodeStats(std::string_view bytes) {
    auto parsed = json::parse(bytes);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    auto version = MonthFiles::integer(json::member(*parsed, "version"));
    const Json* models = json::member(*parsed, "models");
    if (!version || *version != kStatsVersion || !models || !models->is_object()) return std::nullopt;
    ModelStatistics::Stats stats;
    for (const auto& [key, entry] : models->items()) {
        auto count = MonthFiles::integer(json::member(entry, "count"));
        const Json* sum = json::member(entry, "sum");
        if (!count || !sum || !sum->is_array()) return std::nullopt;
        ModelStatistics::Model model{*count, {}};
        model.sum.reserve(sum->size());
        for (const Json& component : *sum) {
            if (!component.is_number()) return std::nullopt;
            model.sum.push_back(component.get<double>());
        }
        stats[key] = std::move(model);
    }
    return stats;
}

}  // namespace

ModelStatistics::ModelStatistics(fs::path file, const MonthFiles::WriteWhole& writeWhole)
    : file_(std::move(file)), writeWhole_(writeWhole) {}

void ModelStatistics::load(MonthFiles& months) {
    if (stats_) return;
    if (auto bytes = private_files::read(file_)) {
        if (auto decoded = decodeStats(*bytes)) {
            stats_ = std::move(decoded);
            return;
        }
    }
    Stats rebuilt;
    // The sums gather in a local map, so an exception on the way leaves stats_ empty and a later
    // load starts afresh.
    for (const std::string& month : months.list()) {
        MonthFiles::MonthIndex& index = months.load(month);
        auto bytes = months.vectors(month, index.generation);
        for (const auto& [id, ref] : index.refs) {
            if (!MonthFiles::vectorFits(ref.offset, ref.row.dimension, std::int64_t(bytes->size()))) continue;
            Vector vector = half_floats::decode(
                std::string_view(*bytes).substr(std::size_t(ref.offset), std::size_t(2 * ref.row.dimension)));
            Model& entry = rebuilt[ref.row.model];
            // The first vector met under a model fixes the length of its sum; vectors of another
            // length are left out of both sum and count.
            if (entry.count == 0 && entry.sum.empty()) entry.sum.assign(vector.size(), 0.0);
            if (entry.sum.size() != vector.size()) continue;
            for (std::size_t i = 0; i < vector.size(); ++i) entry.sum[i] += vector[i];
            entry.count += 1;
        }
    }
    std::erase_if(rebuilt, [](const auto& entry) { return entry.second.count == 0; });
    stats_ = std::move(rebuilt);
}

void ModelStatistics::save() {
    if (!stats_) return;
    Json models = Json::object();
    for (const auto& [key, entry] : *stats_) models[key] = {{"count", entry.count}, {"sum", entry.sum}};
    Json file = {{"version", kStatsVersion}, {"models", models}};
    private_files::createFolder(file_.parent_path());
    writeWhole_(json::dump(file), file_);
}

void ModelStatistics::remember(const Vector& vector, const std::string& model) {
    if (!stats_) return;
    auto found = stats_->find(model);
    // Works on a copy that is stored only at the end; an unknown model starts from zeros of this
    // vector's length.
    Model entry = found != stats_->end() ? found->second : Model{0, std::vector<double>(vector.size(), 0.0)};
    if (entry.sum.size() != vector.size()) return;
    for (std::size_t i = 0; i < vector.size(); ++i) entry.sum[i] += vector[i];
    entry.count += 1;
    (*stats_)[model] = std::move(entry);
}

void ModelStatistics::forget(const Vector& vector, const std::string& model) {
    if (!stats_) return;
    auto found = stats_->find(model);
    if (found == stats_->end() || found->second.sum.size() != vector.size() || found->second.count <= 0) return;
    for (std::size_t i = 0; i < vector.size(); ++i) found->second.sum[i] -= vector[i];
    // Dropping the entry with its last vector also drops any rounding residue in the sum, and lets
    // the model start again with another length.
    if (found->second.count == 1) stats_->erase(found);
    else found->second.count -= 1;
}

std::optional<Vector> ModelStatistics::mean(const std::string& model) const {
    if (!stats_) return std::nullopt;
    auto found = stats_->find(model);
    // With 23 vectors there is no mean yet; with 24 and a component sum of 12.0 the mean component
    // is 0.5.
    if (found == stats_->end() || found->second.count < kMinimumStored) return std::nullopt;
    const Model& entry = found->second;
    Vector mean(entry.sum.size());
    for (std::size_t i = 0; i < mean.size(); ++i) mean[i] = float(entry.sum[i] / double(entry.count));
    return mean;
}

void ModelStatistics::removeAll() {
    // Empty but present counts as loaded: load returns at once and remember counts from zero.
    stats_ = Stats{};
    std::error_code ignored;
    fs::remove(file_, ignored);
}

}  // namespace vesk
