#include "core/sync/history_changes.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>

#include "core/base/identifiers.h"
#include "core/base/lifetime.h"
#include "core/history/history_archive.h"
#include "core/site/site_key.h"

namespace vesk {

namespace {

constexpr std::string_view kVisit = "visit/";
constexpr std::string_view kClear = "clear/";
constexpr std::size_t kDayLength = 10;  // "YYYY-MM-DD"
constexpr std::size_t kMergeBatch = 2000;

std::string visitKey(const HistoryVisit& visit) {
    return std::string(kVisit) + history_archive::fileName(visit.visitedAt).substr(0, kDayLength) + "/" + visit.id;
}

struct KeyParts {
    std::string_view day;  // "YYYY-MM-DD"
    std::string_view id;
    std::chrono::sys_days start;
};

std::optional<KeyParts> keyParts(std::string_view key) {
    if (!key.starts_with(kVisit) || key.size() <= kVisit.size() + kDayLength + 1) return std::nullopt;
    std::string_view rest = key.substr(kVisit.size());
    std::string_view day = rest.substr(0, kDayLength);
    auto digitAt = [&](std::size_t index) { return day[index] >= '0' && day[index] <= '9'; };
    for (std::size_t index = 0; index < kDayLength; ++index)
        if (index == 4 || index == 7 ? day[index] != '-' : !digitAt(index)) return std::nullopt;
    if (rest[kDayLength] != '/') return std::nullopt;
    auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (char digit : day.substr(from, count)) value = value * 10 + (digit - '0');
        return value;
    };
    std::chrono::year_month_day date{std::chrono::year(number(0, 4)), std::chrono::month(unsigned(number(5, 2))),
                                     std::chrono::day(unsigned(number(8, 2)))};
    if (!date.ok()) return std::nullopt;
    return KeyParts{day, rest.substr(kDayLength + 1), std::chrono::sys_days(date)};
}

std::chrono::sys_days utcDay(Date date) {
    auto seconds = std::chrono::seconds(static_cast<std::int64_t>(std::floor(unixSeconds(date))));
    return std::chrono::floor<std::chrono::days>(std::chrono::sys_seconds(seconds));
}

std::optional<Date> dateMember(const Json& value, std::string_view key) {
    const Json* member = json::member(value, key);
    if (!member || !member->is_string()) return std::nullopt;
    return parseISO8601(member->get_ref<const std::string&>());
}

std::optional<HistoryVisit> visitOf(const SyncRecord& record) {
    if (record.deleted || !record.value.is_string()) return std::nullopt;
    return history_archive::decodeLine(record.value.get_ref<const std::string&>());
}

// A removal of history by another record: what it spans, and when it was made.
struct Clear {
    const SyncRecord* record;
    std::optional<Date> from;   // visits last made from then on
    std::optional<Date> until;  // visits first made before then
    std::string site;           // visits of this site or under it; empty for any
    bool spansAll() const { return !from && !until && site.empty(); }
};

std::vector<Clear> clearsOf(const SyncedRecords& merged) {
    std::vector<Clear> clears;
    for (const auto& [key, record] : merged)
        if (key.starts_with(kClear) && !record.deleted)
            clears.push_back({&record, dateMember(record.value, "from"), dateMember(record.value, "until"),
                              json::string(record.value, "site")});
    return clears;
}

bool covers(const Clear& clear, const SyncRecord& visit) {
    if (!clear.record->supersedes(visit)) return false;
    if (clear.spansAll()) return true;
    std::optional<HistoryVisit> visited = visitOf(visit);
    if (!visited) return false;
    if (clear.from && visited->lastVisitedAt < *clear.from) return false;
    if (clear.until && visited->visitedAt >= *clear.until) return false;
    if (clear.site.empty()) return true;
    return SiteKey::matchingRule(visited->url, std::array{clear.site}).has_value();
}

std::int64_t journalTime(Date date) { return static_cast<std::int64_t>(unixSeconds(date) * 1000); }

SyncRecord clearRecord(Json value, const std::string& device, std::int64_t at) {
    return {std::string(kClear) + newUUID(), at, device, false, std::move(value)};
}

class HistorySyncStore : public SyncedStore {
public:
    HistorySyncStore(HistoryModel& model, std::string device) : model_(model), device_(std::move(device)) {
        subscriptions_ += model_.recordedHere.connect([this](const std::vector<HistoryVisit>& visits) {
            for (const HistoryVisit& visit : visits) pending_.push_back(visitRecord(visit, device_, 0));
            changed_.emit();
        });
        subscriptions_ += model_.removedHere.connect([this](const std::vector<HistoryVisit>& visits) {
            for (const HistoryVisit& visit : visits) pending_.push_back(visitRemoval(visit, device_, 0));
            changed_.emit();
        });
        subscriptions_ += model_.purgedHere.connect([this](const HistoryPurge& purge) {
            if (std::optional<SyncRecord> record = purgeRecord(purge, device_, 0)) {
                pending_.push_back(std::move(*record));
                changed_.emit();
            }
        });
    }

    std::string name() const override { return "history"; }

    // What was made here since the last call, each once; a time of 0 is stamped `at`.
    std::vector<SyncRecord> changes(const SyncedRecords& known, const std::string& device,
                                    std::int64_t at) const override {
        std::vector<SyncRecord> changes;
        for (SyncRecord& record : std::exchange(pending_, {})) {
            auto found = known.find(record.key);
            bool same =
                found != known.end() && found->second.deleted == record.deleted && found->second.value == record.value;
            if (same) continue;
            record.device = device;
            if (record.changedAt == 0) record.changedAt = at;
            changes.push_back(std::move(record));
        }
        return changes;
    }

    // The visits held here are read on the history store's queue, and their records follow as changes.
    std::vector<SyncRecord> joining(const SyncedRecords& merged, const std::string& device,
                                    std::int64_t at) const override {
        model_.serial(
            [device](HistoryStore& store) {
                std::vector<SyncRecord> records;
                for (const std::string& name : store.archiveNames()) {
                    try {
                        for (const HistoryVisit& visit : store.records(name))
                            records.push_back(visitRecord(visit, device, journalTime(visit.lastVisitedAt)));
                    } catch (const std::exception&) {}  // the store reports its unreadable files itself
                }
                return records;
            },
            life_.guard([this](std::vector<SyncRecord> records) {
                std::move(records.begin(), records.end(), std::back_inserter(pending_));
                changed_.emit();
            }));
        return changes(merged, device, at);
    }

    // `apply` finds what differs itself, off the records last merged.
    bool holds(const SyncedRecords&) const override { return false; }

    void apply(const SyncedRecords& merged) override {
        VisitWork work = plannedVisits(merged, done_, device_);
        std::move(work.putting.begin(), work.putting.end(), std::back_inserter(putting_));
        std::move(work.removing.begin(), work.removing.end(), std::back_inserter(removing_));
        if (merging_ || (putting_.empty() && removing_.empty())) return;
        merging_ = true;
        model_.mergeSynced(life_.guard([this]() -> std::optional<SyncedVisits> { return nextBatch(); }));
    }

    std::vector<sigc::signal<void()>*> changedSignals() override { return {&changed_}; }

private:
    std::optional<SyncedVisits> nextBatch() {
        if (putting_.empty() && removing_.empty()) {
            merging_ = false;
            return std::nullopt;
        }
        std::size_t puts = std::min(putting_.size(), kMergeBatch);
        std::size_t removals = std::min(removing_.size(), kMergeBatch - puts);
        SyncedVisits batch = syncedVisits(std::span(putting_).first(puts), std::span(removing_).first(removals));
        putting_.erase(putting_.begin(), putting_.begin() + static_cast<std::ptrdiff_t>(puts));
        removing_.erase(removing_.begin(), removing_.begin() + static_cast<std::ptrdiff_t>(removals));
        return batch;
    }

    HistoryModel& model_;
    std::string device_;
    mutable std::vector<SyncRecord> pending_;  // handed out once, by `changes`
    mutable sigc::signal<void()> changed_;
    MergedVisits done_;
    std::vector<const SyncRecord*> putting_, removing_;
    bool merging_ = false;
    Subscriptions subscriptions_;
    Lifetime life_;
};

}  // namespace

SyncRecord visitRecord(const HistoryVisit& visit, const std::string& device, std::int64_t at) {
    return {visitKey(visit), at, device, false, history_archive::jsonLine(visit)};
}

SyncRecord visitRemoval(const HistoryVisit& visit, const std::string& device, std::int64_t at) {
    return {visitKey(visit), at, device, true, nullptr};
}

std::optional<SyncRecord> purgeRecord(const HistoryPurge& purge, const std::string& device, std::int64_t at) {
    if (const auto* day = std::get_if<HistoryPurge::Day>(&purge.value))
        return clearRecord(Json{{"from", iso8601(day->interval.start)}, {"until", iso8601(day->interval.end)}}, device,
                           at);
    if (const auto* since = std::get_if<HistoryPurge::Since>(&purge.value))
        return clearRecord(since->date ? Json{{"from", iso8601(*since->date)}} : Json::object(), device, at);
    if (const auto* site = std::get_if<HistoryPurge::Site>(&purge.value))
        return clearRecord(Json{{"site", site->site}}, device, at);
    return std::nullopt;
}

VisitWork plannedVisits(const SyncedRecords& merged, MergedVisits& done, const std::string& device) {
    std::vector<Clear> clears = clearsOf(merged);
    done.reserve(merged.size());
    // Most records come from a few machines: each machine's hash is worked out once.
    std::string lastDevice;
    std::size_t lastHash = std::hash<std::string>{}(lastDevice);
    VisitWork work;
    for (const auto& [key, record] : merged) {
        if (!key.starts_with(kVisit)) continue;
        bool held = !record.deleted && std::none_of(clears.begin(), clears.end(),
                                                    [&](const Clear& clear) { return covers(clear, record); });
        if (record.device != lastDevice) {
            lastDevice = record.device;
            lastHash = std::hash<std::string>{}(lastDevice);
        }
        MergedVisit state{record.changedAt, lastHash, held};
        auto [place, added] = done.try_emplace(&record, state);
        if (!added) {
            if (place->second == state) continue;
            place->second = state;
        }
        bool own = record.device == device;
        if (held && !own) work.putting.push_back(&record);
        else if (!held && !(own && record.deleted)) work.removing.push_back(&record);
    }
    return work;
}

SyncedVisits syncedVisits(std::span<const SyncRecord* const> putting, std::span<const SyncRecord* const> removing) {
    SyncedVisits visits;
    visits.putting.reserve(putting.size());
    for (const SyncRecord* record : putting) {
        std::optional<KeyParts> parts = keyParts(record->key);
        if (!parts) continue;
        std::optional<HistoryVisit> visit = visitOf(*record);
        // A visit that another day or id than its key names could not be found again to remove.
        if (!visit || visit->id != parts->id || utcDay(visit->visitedAt) != parts->start) continue;
        visits.putting.push_back(std::move(*visit));
    }
    for (const SyncRecord* record : removing)
        if (std::optional<KeyParts> parts = keyParts(record->key))
            visits.removing[std::string(parts->day) + ".jsonl"].insert(std::string(parts->id));
    return visits;
}

std::unique_ptr<SyncedStore> historySyncStore(HistoryModel& model, std::string device) {
    return std::make_unique<HistorySyncStore>(model, std::move(device));
}

}  // namespace vesk
