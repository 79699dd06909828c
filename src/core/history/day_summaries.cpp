/*
 * Keeps one JSON file per local day in a folder and replaces or deletes such files whole. read
 * turns a Date into the file's key through a Calendar, while saving takes the key from the
 * summary's own day field. saveTimelinePart, saveHeadline and prune read the stored file before
 * they write, so two of them running at once could undo each other's change.
 */
#include "core/history/day_summaries.h"

#include <algorithm>
#include <system_error>

#include "core/files/private_files.h"
#include "core/history/day_headlines.h"

namespace vesk {

std::optional<DaySummary> DaySummaries::read(Date day, const Calendar& calendar) const {
    auto bytes = private_files::read(path(calendar.dayKey(day)));
    return bytes ? DaySummary::decode(*bytes) : std::nullopt;
}

void DaySummaries::save(const DaySummary& summary) { private_files::write(summary.encoded(), path(summary.day)); }

void DaySummaries::saveTimelinePart(DaySummary summary) {
    // A headline on disk wins over the one passed in; with no readable file the passed summary is
    // saved as it came.
    if (auto bytes = private_files::read(path(summary.day))) {
        if (auto stored = DaySummary::decode(*bytes); stored && stored->headline) summary.headline = stored->headline;
    }
    save(summary);
}

bool DaySummaries::saveHeadline(Date day, const Calendar& calendar, const DayHeadline& headline) {
    auto summary = read(day, calendar);
    if (!summary || day_headlines::signature(summary->episodes) != headline.signature) return false;
    summary->headline = headline;
    save(*summary);
    return true;
}

std::vector<std::string> DaySummaries::keys() const {
    std::vector<std::string> keys;
    // With an error code, a missing folder gives an empty listing instead of an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        auto name = entry.path().filename().string();
        // Ten characters of day key and five of ".json": 2024-05-01.json has 15 and yields
        // 2024-05-01.
        if (name.size() == 15 && name.ends_with(".json")) keys.push_back(name.substr(0, 10));
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

int DaySummaries::prune(const std::set<std::string>& removing, const Where& where) {
    if (removing.empty()) return 0;
    int changed = 0;
    for (const auto& key : keys()) {
        if (!where(key)) continue;
        auto bytes = private_files::read(path(key));
        if (!bytes) continue;
        auto summary = DaySummary::decode(*bytes);
        std::error_code error;
        if (!summary) {
            bool mentions = std::any_of(removing.begin(), removing.end(),
                                        [&](const std::string& id) { return bytes->find(id) != std::string::npos; });
            if (mentions && std::filesystem::remove(path(key), error)) ++changed;
            continue;
        }
        // An episode keeps the pages that stay; one left with none goes.
        bool pruned = false;
        // The |= still runs the erase for the episodes after a first hit, where || would stop.
        for (auto& episode : summary->episodes)
            pruned |=
                std::erase_if(episode.visitIDs, [&](const std::string& id) { return removing.count(id) > 0; }) > 0;
        if (!pruned) continue;
        std::erase_if(summary->episodes, [](const TimelineEpisode& episode) { return episode.visitIDs.empty(); });
        // A day that fails to write stays uncounted, and the loop goes on to the next.
        try {
            if (summary->episodes.empty()) {
                if (std::filesystem::remove(path(key), error)) ++changed;
            } else {
                private_files::write(summary->encoded(), path(key));
                ++changed;
            }
        } catch (const std::exception&) {}
    }
    return changed;
}

int DaySummaries::remove(const Where& where) {
    int deleted = 0;
    for (const auto& key : keys()) {
        std::error_code error;
        if (where(key) && std::filesystem::remove(path(key), error)) ++deleted;
    }
    return deleted;
}

}  // namespace vesk
