// Scoring a question against stored vectors: the cosine between (question - mean) and
// (stored - mean) under the same model key.

#include <algorithm>
#include <cmath>

#include "core/base/identifiers.h"
#include "core/embeddings/embedding_index.h"
#include "core/embeddings/half_floats.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

// A model key takes part only once this many vectors were stored under it.
constexpr std::int64_t kMinimumStored = 24;

bool isCanonicalUUID(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < 36; ++i) {
        char c = text[i];
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

}  // namespace

std::map<std::string, EmbeddingIndex::CandidateGroup> EmbeddingIndex::candidates(
    std::span<const std::string> ids, const std::optional<std::set<std::string>>& months) {
    std::lock_guard guard(actor_);
    std::map<std::string, CandidateGroup> groups;
    try {
        loadStats();
    } catch (const std::exception&) {
        return groups;
    }
    if (!stats_) return groups;
    std::vector<std::string> searched;
    if (months) {
        searched.assign(months->begin(), months->end());
    } else {
        try {
            searched = listMonths();
        } catch (const std::exception&) {
        }
    }
    for (const std::string& key : searched) {
        MonthIndex* index = nullptr;
        try {
            index = &loadIndex(key);
        } catch (const std::exception&) {
            continue;
        }
        std::shared_ptr<const std::string> bytes;
        std::set<std::string> modelsHere;
        CandidateGroup* last = nullptr;
        const std::string* lastModel = nullptr;
        for (const std::string& id : ids) {
            auto found = index->refs.find(id);
            if (found == index->refs.end()) continue;
            if (!bytes) bytes = vectors(key, index->generation);
            const Ref& ref = found->second;
            if (!EmbeddingIndex::vectorFits(ref.offset, ref.row.dimension, std::int64_t(bytes->size()))) continue;
            if (!lastModel || *lastModel != ref.row.model) {
                last = &groups[ref.row.model];
                lastModel = &ref.row.model;
                if (modelsHere.insert(ref.row.model).second) last->months.push_back(bytes);
            }
            auto* vector = reinterpret_cast<const unsigned char*>(bytes->data()) + ref.offset;
            last->rows.push_back(Candidate{id, vector, ref.row.dimension});
        }
    }
    for (auto it = groups.begin(); it != groups.end();) {
        auto stats = stats_->find(it->first);
        if (stats == stats_->end() || stats->second.count < kMinimumStored) {
            it = groups.erase(it);
            continue;
        }
        Vector& mean = it->second.mean;
        mean.resize(stats->second.sum.size());
        for (std::size_t i = 0; i < mean.size(); ++i) mean[i] = float(stats->second.sum[i] / double(stats->second.count));
        ++it;
    }
    return groups;
}

EmbeddingIndex::Scores EmbeddingIndex::score(std::string_view question, const std::vector<std::string>& ids,
                                             const std::optional<std::set<std::string>>& months) {
    Scores scores;
    std::string trimmed(unicode::trimmed(question));
    if (trimmed.empty() || ids.empty()) return scores;
    // Ids in canonical form go as they are; others are converted (or dropped when no UUID).
    std::vector<std::string> converted;
    bool canonical = std::all_of(ids.begin(), ids.end(), [](const std::string& id) { return isCanonicalUUID(id); });
    if (!canonical) {
        for (const auto& id : ids)
            if (auto uuid = normalizedUUID(id)) converted.push_back(*uuid);
    }
    auto groups = candidates(canonical ? std::span<const std::string>(ids) : std::span<const std::string>(converted), months);
    for (const auto& [model, group] : groups) {
        auto vector = embedder_.embedQuestion(trimmed, model);
        if (!vector || vector->size() != group.mean.size()) continue;
        for (std::size_t i = 0; i < vector->size(); ++i) (*vector)[i] -= group.mean[i];
        Vector c = normalized(std::move(*vector));
        scores.similarities.reserve(scores.similarities.size() + group.rows.size());
        for (const Candidate& row : group.rows) {
            auto products = half_floats::centredProducts(row.vector, std::size_t(row.dimension), group.mean, c);
            float n = std::sqrt(products.ww);
            if (!(n > 0)) continue;
            scores.similarities.insert_or_assign(std::string(row.id), double(products.cw / n));
        }
    }
    return scores;
}

}  // namespace vesk
