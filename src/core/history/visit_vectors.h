#pragma once
// The vectors of this machine's visits in the embedding index: each visit's is planned a short
// delay after it is recorded, so a quick revisit plans it once, and removed visits leave the index.
// The index's own queue does the work, in the order it was asked for. Main loop only.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/base/lifetime.h"
#include "core/base/serial_queue.h"
#include "core/base/timer.h"
#include "core/embeddings/embedding_index.h"
#include "core/records/page_visit.h"

namespace vesk {

class VisitVectors {
public:
    explicit VisitVectors(std::shared_ptr<EmbeddingIndex> index);
    VisitVectors(const VisitVectors&) = delete;
    VisitVectors& operator=(const VisitVectors&) = delete;

    // Seconds from a visit to its vector.
    double delay = 1.7;

    // Plans the visit's vector, in place of one planned before; none for sensitive or imported visits.
    void add(const HistoryVisit& visit);
    void remove(const std::set<std::string>& ids);
    void removeAll();
    // Drops the vectors planned and not yet asked for.
    void stop();

private:
    std::shared_ptr<EmbeddingIndex> index_;
    SerialQueue queue_{"history vectors"};
    std::map<std::string, std::shared_ptr<OwnedTimer>> planned_;
    Lifetime life_;
};

}  // namespace vesk
