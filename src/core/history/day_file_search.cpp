#include "core/history/day_file_search.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>

#include "core/history/history_store_common.h"
#include "core/history/history_text.h"

namespace vesk {

using namespace history_store_common;

std::vector<HistoryVisit> DayFileSearch::words(const std::string& query, int limit, const Cancelled& cancelled) {
    auto words = history_text::words(query);
    if (words.empty() || limit < 1) return {};
    history_text::Matcher matcher(std::move(words));
    // Ties keep the earlier file's hits ahead, and within a file the earlier visit's: the order one
    // search file after file would give, whichever file is merged first.
    struct Hit {
        HistoryVisit visit;
        int score;
        std::size_t file;
        std::size_t place;  // among the file's hits
    };
    auto ranksBefore = [](const Hit& a, const Hit& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.visit.visitedAt != b.visit.visitedAt) return a.visit.visitedAt > b.visit.visitedAt;
        return a.file != b.file ? a.file < b.file : a.place < b.place;
    };
    // Read buffers, one for each thread reading at once, kept for the files after.
    std::mutex buffersMutex;
    std::vector<std::string> buffers;
    auto borrow = [&] {
        std::lock_guard lock(buffersMutex);
        if (buffers.empty()) return std::string();
        std::string buffer = std::move(buffers.back());
        buffers.pop_back();
        return buffer;
    };
    auto giveBack = [&](std::string buffer) {
        std::lock_guard lock(buffersMutex);
        buffers.push_back(std::move(buffer));
    };
    // One file's best hits, in the order they rank. The caller's `cancelled` is asked once for each
    // file, by one thread at a time, and not again once it said yes.
    std::mutex askMutex;
    bool gaveUp = false;
    auto search = [&](const std::string& name, std::size_t file) {
        std::vector<Hit> found;
        if (cancelled) {
            std::lock_guard lock(askMutex);
            if (gaveUp || cancelled()) {
                gaveUp = true;
                throw HistoryCancelled();
            }
        }
        std::vector<HistoryVisit> day;
        auto current = files_.stamp(name);
        if (!current) return found;
        if (const DayFiles::Shard* shard = files_.cached(name, current)) {
            day = matcher.matching(shard->visits);
        } else {
            std::string buffer = borrow();
            day = matcher.matching(readInto(files_.path(name), buffer));
            giveBack(std::move(buffer));
        }
        sortByVisit(day);
        for (auto& visit : day) {
            int score = matcher.score(visit);
            std::size_t place = found.size();
            if (score > 0) found.push_back({std::move(visit), score, file, place});
        }
        std::sort(found.begin(), found.end(), ranksBefore);
        if (found.size() > std::size_t(limit)) found.resize(std::size_t(limit));
        return found;
    };
    // Files are searched side by side, each file's hits merged into the best ones as soon as it is
    // done: no more than the limit is held for each thread.
    auto names = files_.names();
    std::vector<Hit> hits;
    std::mutex mergeMutex;
    std::atomic<bool> stopped = false;  // by a file that threw
    pool_.forEach(names.size(), [&](std::size_t i) {
        if (stopped) return;
        std::vector<Hit> found;
        try {
            found = search(names[i], i);
        } catch (...) {
            stopped = true;
            throw;
        }
        if (found.empty()) return;
        std::vector<Hit> both;
        std::lock_guard lock(mergeMutex);
        both.reserve(hits.size() + found.size());
        std::merge(std::make_move_iterator(hits.begin()), std::make_move_iterator(hits.end()),
                   std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()),
                   std::back_inserter(both), ranksBefore);
        if (both.size() > std::size_t(limit)) both.resize(std::size_t(limit));
        hits = std::move(both);
    });
    std::vector<HistoryVisit> result;
    for (auto& hit : hits) result.push_back(std::move(hit.visit));
    return result;
}

std::vector<AddressIndexRow> DayFileSearch::addressRows(const Cancelled& cancelled) {
    std::vector<AddressIndexRow> rows;
    // Rows an import kept are most of a fresh library's: room for them at once.
    rows.reserve(files_.keptRows());
    for (const auto& name : files_.names()) {
        if (cancelled && cancelled()) throw HistoryCancelled();
        auto current = files_.stamp(name);
        if (auto written = files_.takeRows(name, current)) {
            rows.insert(rows.end(), std::make_move_iterator(written->begin()), std::make_move_iterator(written->end()));
            continue;
        }
        if (const DayFiles::Shard* shard = files_.cached(name, current)) {
            for (const auto& visit : shard->visits) rows.push_back(AddressIndexRow::of(visit));
            continue;
        }
        std::string bytes;
        try {
            bytes = readWhole(files_.path(name));
        } catch (const std::exception&) {
            continue;
        }
        std::size_t start = 0;
        while (start < bytes.size()) {
            std::size_t end = std::min(bytes.find('\n', start), bytes.size());
            if (end > start) {
                if (auto object =
                        json::parseMembers(std::string_view(bytes).substr(start, end - start), AddressIndexRow::keys)) {
                    if (auto row = AddressIndexRow::decode(*object)) rows.push_back(std::move(*row));
                }
            }
            start = end + 1;
        }
    }
    return rows;
}

}  // namespace vesk
