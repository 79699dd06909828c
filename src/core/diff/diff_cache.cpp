/*
 * Keeps plain and emphasised diffs in two maps and lets an emphasised entry win over the plain one
 * for the same key. Missing emphasis is computed on a serial queue, and its result is stored from
 * the guarded callback.
 */
#include "core/diff/diff_cache.h"

#include "core/diff/word_diff.h"

namespace vesk {

DiffCache::DiffCache() : worker_(std::make_unique<SerialQueue>("diff words")) {}

DiffCache::~DiffCache() {
    life_.end();
}

DiffCache& DiffCache::shared() {
    // Never destroyed: a comparison may still be running when the process exits.
    static DiffCache* cache = new DiffCache();
    return *cache;
}

// The returned reference holds until its map is emptied or the entry replaced. Emptying comes
// before the insertion, so the new entry survives it.
const FileDiff& DiffCache::plain(const std::string& key, const std::function<FileDiff()>& parse) {
    if (auto found = emphasized_.find(key); found != emphasized_.end()) return found->second;
    if (auto found = plain_.find(key); found != plain_.end()) return found->second;
    FileDiff parsed = parse();
    if (plain_.size() > kLimit) plain_.clear();
    return plain_.insert_or_assign(key, std::move(parsed)).first->second;
}

// A cached answer runs before the token is returned, so it cannot be cancelled. Two requests for
// an uncached key both queue a comparison, and the later result replaces the earlier.
CancelToken DiffCache::emphasized(const std::string& key, FileDiff plain,
                                  std::function<void(const FileDiff&)> done) {
    CancelToken token;
    if (auto found = emphasized_.find(key); found != emphasized_.end()) {
        done(found->second);
        return token;
    }
    worker_->async([plain = std::move(plain)]() mutable { return WordDiff::emphasize(std::move(plain)); },
                   life_.guard([this, key, token, done = std::move(done)](FileDiff result) {
                       if (emphasized_.size() > kLimit) emphasized_.clear();
                       const FileDiff& stored = emphasized_.insert_or_assign(key, std::move(result)).first->second;
                       if (!token.isCancelled()) done(stored);
                   }));
    return token;
}

}  // namespace vesk
