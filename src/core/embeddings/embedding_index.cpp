/*
 * Stores one vector per visit in month files, keeps per-model statistics in step with them, and
 * scores visits against a question. Adding embeds the text with actor_ released, then store()
 * takes the lock, checks again and updates files and statistics together. A question collects its
 * tables, vectors and means under the lock, then embeds and scores without it. The generation
 * number ties the two halves of an add together: removeAll() raises it, and an add begun under an
 * older number is dropped.
 */
#include "core/embeddings/embedding_index.h"

#include <algorithm>

#include <unicode/utf8.h>

#include "core/base/identifiers.h"
#include "core/files/private_files.h"
#include "core/text/graphemes.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

// The words of the text (split at Unicode white space) joined with single spaces.
std::string joinedWords(std::string_view text) {
    std::string out;
    bool pendingSpace = false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    auto length = int32_t(text.size());
    for (int32_t i = 0; i < length;) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && unicode::isWhiteSpace(char32_t(c))) {
            // The space is only noted here and written before the next character, so white space
            // at either end leaves nothing: "  a \n b " becomes "a b". Malformed bytes have a
            // negative c and are copied as they stand.
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out += ' ';
        pendingSpace = false;
        out.append(text.substr(std::size_t(start), std::size_t(i - start)));
    }
    return out;
}

}  // namespace

EmbeddingIndex::EmbeddingIndex(fs::path directory, Models models)
    : writeWhole([](std::string_view bytes, const fs::path& target) { private_files::write(bytes, target); }),
      embedder_(models),
      months_(directory, writeWhole),
      stats_(directory / "stats.json", writeWhole) {
    private_files::removeStaleTemporariesIn(directory);
}

std::string EmbeddingIndex::text(const HistoryVisit& visit) {
    std::string title(unicode::trimmed(visit.title));
    std::string words = joinedWords(visit.textExcerpt);
    // The cut comes after joining, so long runs of white space do not use up the 1000.
    std::string excerpt(graphemes::prefix(words, 1000));
    if (title.empty()) return excerpt;
    if (excerpt.empty()) return title;
    return title + "\n" + excerpt;
}

// ---------------------------------------------------------------- changes

bool EmbeddingIndex::add(const HistoryVisit& visit, std::optional<std::int64_t> generation) {
    // A visit with no sensitive flag counts as not sensitive, while one with any source set is
    // turned away.
    if (visit.sensitive.value_or(false) || visit.source) return false;
    auto id = normalizedUUID(visit.id);
    if (!id) return false;
    std::string embedded = text(visit);
    {
        std::lock_guard guard(actor_);
        // These checks spare the cost of embedding. They cannot replace those in store(), because
        // the lock is free during embedding and a removal may come in between. Without a
        // generation the first check is skipped.
        if (generation && *generation != generation_) return false;
        if (months_.refused(*id)) return false;
    }
    if (unicode::trimmed(embedded).empty()) return false;
    auto result = embedder_.embedForIndex(embedded);
    if (!result) return false;
    return store(*id, Kind::visit, result->first, result->second, visit.visitedAt, generation);
}

bool EmbeddingIndex::store(const std::string& rawID, Kind kind, const std::string& model, const Vector& vector,
                           Date at, std::optional<std::int64_t> generation) {
    std::lock_guard guard(actor_);
    auto id = normalizedUUID(rawID);
    if (!id) return false;
    if (generation && *generation != generation_) return false;
    if (months_.refused(*id) || vector.empty()) return false;
    try {
        stats_.load(months_);
        std::string key = month(at);
        MonthIndex& index = months_.load(key);
        months_.start(key, index);
        // A visit stored again in this month replaces its row, so the old vector is first taken
        // out of the statistics of the model it was made with; otherwise the visit would count
        // twice in the mean. An old vector that cannot be read is not counted out.
        if (auto old = index.refs.find(*id); old != index.refs.end()) {
            if (auto previous = months_.readVector(key, old->second, index.generation))
                stats_.forget(*previous, old->second.row.model);
        }
        months_.add(key, index, Row{*id, kind, model, std::int64_t(vector.size()), at}, half(vector));
        stats_.remember(vector, model);
        stats_.save();
        if (MonthFiles::dueForCompaction(index)) months_.compact(key, {});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void EmbeddingIndex::remove(const std::set<std::string>& rawIDs) {
    if (rawIDs.empty()) return;
    std::lock_guard guard(actor_);
    std::set<std::string> ids;
    for (const auto& raw : rawIDs)
        if (auto id = normalizedUUID(raw)) ids.insert(*id);
    // Refusal comes before anything that can fail below, so even when the statistics or the month
    // list cannot be read, an add still embedding one of these visits is turned away by store().
    months_.refuse(ids);
    std::vector<std::string> months;
    try {
        stats_.load(months_);
        months = months_.list();
    } catch (const std::exception&) {
        return;
    }
    for (const std::string& key : months) {
        try {
            // Read without the refusal of load, so the rows are found and counted out.
            MonthIndex& index = months_.loadWithRefused(key);
            bool holds = std::any_of(ids.begin(), ids.end(), [&](const auto& id) { return index.refs.contains(id); });
            // A month with none of the ids is neither read for its vectors nor compacted.
            if (!holds) continue;
            auto bytes = months_.vectors(key, index.generation);
            for (const std::string& id : ids) {
                auto found = index.refs.find(id);
                if (found == index.refs.end()) continue;
                const Ref& ref = found->second;
                // A row whose range does not fit in the file has no vector to count out, but its
                // id still goes to compact below.
                if (!vectorFits(ref.offset, ref.row.dimension, std::int64_t(bytes->size()))) continue;
                // Each value takes two bytes, so a vector of 512 dimensions spans 1024 bytes from
                // its offset.
                stats_.forget(floats(std::string_view(*bytes).substr(std::size_t(ref.offset),
                                                                     std::size_t(2 * ref.row.dimension))),
                              ref.row.model);
            }
            // Compaction follows the counting, which needs the rows and bytes that are about to be
            // dropped.
            months_.compact(key, ids);
        } catch (const std::exception&) {
            // A failure in one month leaves the others to be handled.
            continue;
        }
    }
    try {
        stats_.save();
    } catch (const std::exception&) {
    }
}

void EmbeddingIndex::removeAll() {
    std::lock_guard guard(actor_);
    // An add that began at generation 3 finds 4 when it reaches store() and stores nothing, so it
    // cannot bring back a vector after the deletion.
    generation_ += 1;
    months_.removeAll();
    stats_.removeAll();
}

std::vector<std::string> EmbeddingIndex::storedMonths() {
    std::lock_guard guard(actor_);
    return months_.list();
}

std::int64_t EmbeddingIndex::generation() {
    std::lock_guard guard(actor_);
    return generation_;
}

// ---------------------------------------------------------------- questions

std::vector<std::string> EmbeddingIndex::monthsToSearch(const std::optional<std::set<std::string>>& months) {
    try {
        // The caller must hold actor_, as this reads and may load shared state without locking.
        stats_.load(months_);
    } catch (const std::exception&) {
        return {};
    }
    if (!stats_.loaded()) return {};
    // Asked months are passed on without checking that they exist; callers skip those with no
    // readable index. An empty set searches nothing, while an absent one searches every stored
    // month.
    if (months) return {months->begin(), months->end()};
    try {
        return months_.list();
    } catch (const std::exception&) {
        return {};
    }
}

std::map<std::string, EmbeddingIndex::CandidateGroup> EmbeddingIndex::candidates(
    std::span<const std::string> ids, const std::optional<std::set<std::string>>& months) {
    std::vector<UUIDKey> keys;
    keys.reserve(ids.size());
    for (const std::string& id : ids)
        if (auto key = UUIDKey::of(id)) keys.push_back(*key);
    return candidates(keys, months);
}

std::map<std::string, EmbeddingIndex::CandidateGroup> EmbeddingIndex::candidates(
    std::span<const UUIDKey> ids, const std::optional<std::set<std::string>>& months) {
    std::lock_guard guard(actor_);
    QuestionScoring::Groups groups;
    for (const std::string& key : monthsToSearch(months)) {
        MonthIndex* index = months_.readable(key);
        if (!index) continue;
        std::shared_ptr<const RowTable> table = months_.rowTable(key, *index);
        if (table->empty()) continue;
        auto found = scoring_.find(*table, ids);
        if (found.count == 0) continue;  // its file is read only for the rows it holds
        scoring_.gather(ids, found, {table, months_.vectors(key, index->generation)}, groups);
    }
    for (auto it = groups.begin(); it != groups.end();) {
        auto mean = stats_.mean(it->first);
        // Without a mean the group's vectors cannot be centred, so the group is dropped; erase
        // returns the next position to keep the loop valid.
        if (!mean) {
            it = groups.erase(it);
            continue;
        }
        it->second.mean = std::move(*mean);
        ++it;
    }
    return groups;
}

EmbeddingIndex::QuestionPlan EmbeddingIndex::questionPlan(const std::vector<std::string>& ids,
                                                          const std::optional<std::set<std::string>>& months) {
    std::lock_guard guard(actor_);
    QuestionPlan plan;
    for (const std::string& key : monthsToSearch(months)) {
        MonthIndex* index = months_.readable(key);
        if (!index) continue;
        std::shared_ptr<const RowTable> table = months_.rowTable(key, *index);
        if (table->empty()) continue;
        // Its file is read only for a question it answers.
        if (!months_.cached(key) && !QuestionScoring::holdsAny(*table, ids)) continue;
        // The plan shares ownership of the table, so scoring can read it after the lock is
        // released.
        plan.months.push_back({table, months_.vectors(key, index->generation)});
        for (std::size_t model = 0; model < table->modelCount(); ++model) {
            const std::string& name = table->model(std::uint32_t(model));
            // Several months can hold the same model; its mean is fetched once. A model without a
            // mean gets no entry, and score() then never embeds the question for it.
            if (plan.means.contains(name)) continue;
            if (auto mean = stats_.mean(name)) plan.means[name] = std::move(*mean);
        }
    }
    return plan;
}

EmbeddingIndex::Scores EmbeddingIndex::score(std::string_view question, const std::vector<std::string>& ids,
                                             const std::optional<std::set<std::string>>& months) {
    Scores scores;
    std::string trimmed(unicode::trimmed(question));
    if (trimmed.empty() || ids.empty()) return scores;
    QuestionPlan plan = questionPlan(ids, months);
    QuestionScoring::Models models;
    for (auto& [model, mean] : plan.means) {
        auto vector = embedder_.embedQuestion(trimmed, model);
        // A model the embedder cannot answer for, or whose length differs from the mean's, is left
        // out of the comparison.
        if (!vector || vector->size() != mean.size()) continue;
        // The question is shifted by the same mean as the stored vectors and only then scaled to
        // length 1. This must come before the mean is moved away below.
        for (std::size_t i = 0; i < vector->size(); ++i) (*vector)[i] -= mean[i];
        models[model] = {std::move(mean), normalized(std::move(*vector))};
    }
    scores.similarities = scoring_.score(ids, plan.months, models);
    return scores;
}

// ---------------------------------------------------------------- inspection

std::optional<EmbeddingIndex::MonthIndex> EmbeddingIndex::monthIndex(const std::string& month) {
    std::lock_guard guard(actor_);
    try {
        // The index is copied into the result, so the caller can read it once the lock is gone.
        return months_.load(month);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<std::string> EmbeddingIndex::cachedMonths() {
    std::lock_guard guard(actor_);
    return months_.cachedMonths();
}

std::optional<EmbeddingIndex::Stats> EmbeddingIndex::stats() {
    std::lock_guard guard(actor_);
    try {
        stats_.load(months_);
    } catch (const std::exception&) {
    }
    // After a failed load this answers with whatever the statistics hold, instead of passing the
    // error on.
    return stats_.value();
}

}  // namespace vesk
