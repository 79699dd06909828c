#include "core/history/visit_vectors.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace vesk {

VisitVectors::VisitVectors(std::shared_ptr<EmbeddingIndex> index) : index_(std::move(index)) {}

void VisitVectors::add(const HistoryVisit& visit) {
    if (visit.isSensitive() || visit.source || !index_) return;
    if (auto pending = planned_.find(visit.id); pending != planned_.end()) pending->second->cancel();
    auto timer = std::make_shared<OwnedTimer>();
    planned_[visit.id] = timer;
    // The generation is read now, so a vector planned before the index was emptied is not stored.
    auto generation = std::make_shared<std::optional<std::int64_t>>();
    queue_.async([index = index_, generation] { *generation = index->generation(); });
    auto life = life_.watch();
    auto wait = std::chrono::milliseconds(std::int64_t(std::max(0.0, delay) * 1000));
    timer->once(wait, life.guard([this, life, visit, generation, plan = std::weak_ptr<OwnedTimer>(timer)] {
        queue_.async([index = index_, visit, generation] { return index->add(visit, *generation); },
                     life.guard([this, id = visit.id, plan](bool) {
                         auto entry = planned_.find(id);
                         if (entry != planned_.end() && entry->second == plan.lock()) planned_.erase(entry);
                     }));
    }));
}

void VisitVectors::remove(const std::set<std::string>& ids) {
    if (ids.empty()) return;
    for (const auto& id : ids) {
        if (auto task = planned_.find(id); task != planned_.end()) {
            task->second->cancel();
            planned_.erase(task);
        }
    }
    queue_.async([index = index_, ids] { index->remove(ids); });
}

void VisitVectors::removeAll() {
    stop();
    queue_.async([index = index_] { index->removeAll(); });
}

void VisitVectors::stop() {
    for (auto& [id, task] : planned_) task->cancel();
    planned_.clear();
}

}  // namespace vesk
