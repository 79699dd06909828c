#pragma once
// The arithmetic of a question, split over a pool of threads: the rows of many asked ids found in a
// month's table, gathered by model key, and the cosine between (question - mean) and
// (stored - mean) of each row under the same model key. Reads only what it is handed.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/base/work_pool.h"
#include "core/embeddings/embedder.h"
#include "core/embeddings/row_table.h"
#include "core/embeddings/similarities.h"

namespace vesk {

class QuestionScoring {
public:
    // Stored vectors of asked ids under one model key, with the model's mean. A row's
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
    using Groups = std::map<std::string, CandidateGroup>;

    // The month's row of each asked id, or none.
    struct Found {
        std::vector<std::optional<RowTable::Row>> rows;
        std::size_t count = 0;
    };

    // A month a question reads: its rows and its vector file.
    struct Month {
        std::shared_ptr<const RowTable> table;
        std::shared_ptr<const std::string> bytes;
    };
    // A model taking part in a question: its mean, and the question less the mean, normalized.
    struct Model {
        Vector mean;
        Vector c;
    };
    // By model key; only the months' rows under these keys are scored.
    using Models = std::map<std::string, Model>;

    // Whether the table holds any of the ids, upper-case UUIDs or others that normalize to one.
    static bool holdsAny(const RowTable& table, const std::vector<std::string>& ids);

    Found find(const RowTable& table, std::span<const UUIDKey> ids);
    // Adds the rows `find` found in `month` whose vectors lie in its file to the groups of their
    // model keys, in id order after the rows already there.
    void gather(std::span<const UUIDKey> ids, const Found& found, const Month& month, Groups& groups);
    // The scores of the asked ids: a later month's row of an id wins over an earlier one's.
    Similarities score(const std::vector<std::string>& ids, const std::vector<Month>& months, const Models& models);

private:
    // A question mostly waits on memory (each row's slot at random, then its vector): more lanes
    // overlap more of those waits.
    WorkPool pool_{WorkPool::fittingHelpers(9)};
};

}  // namespace vesk
