#include "core/gallery/gallery_model.h"

namespace vesk {
namespace {

int count() { return static_cast<int>(GalleryPainting::collection().size()); }

// Days since 1970-01-01 of a civil date.
std::int64_t civilDays(int year, int month, int day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

std::int64_t civilDays(const Glib::DateTime& moment) {
    return civilDays(moment.get_year(), moment.get_month(), moment.get_day_of_month());
}

template <class T>
std::optional<T> stored(const Preferences& preferences, const char* key, bool (Json::*is)() const noexcept) {
    Json value = preferences.get<Json>(key, Json());
    if (!(value.*is)()) return std::nullopt;
    return value.get<T>();
}

}  // namespace

GalleryModel::GalleryModel(Preferences& preferences, Glib::TimeZone zone, Clock now)
    : preferences_(preferences), zone_(std::move(zone)), now_(now ? std::move(now) : Clock([] {
          return Glib::DateTime::create_now_utc();
      })) {
    int storedIndex = stored<int>(preferences_, kIndexKey, &Json::is_number_integer).value_or(0);
    anchorIndex_ = storedIndex >= 0 && storedIndex < count() ? storedIndex : 0;

    std::optional<Glib::DateTime> storedDay;
    if (auto text = stored<std::string>(preferences_, kAnchorDayKey, &Json::is_string)) {
        auto parsed = Glib::DateTime::create_from_iso8601(*text, zone_);
        if (parsed) storedDay = startOfDay(parsed, zone_);
    }
    anchorDay_ = storedDay.value_or(today());
    changesDaily_.set(stored<bool>(preferences_, kChangesDailyKey, &Json::is_boolean).value_or(true));
    hidden_.set(stored<bool>(preferences_, kHiddenKey, &Json::is_boolean).value_or(false));
    fetchesPaintings_.set(stored<bool>(preferences_, kFetchesPaintingsKey, &Json::is_boolean).value_or(true));
    if (!preferences_.contains(kAnchorDayKey)) setAnchor(anchorIndex_, anchorDay_);
    index.set(painting(anchorIndex_, anchorDay_, today(), changesDaily_.get()));
}

Glib::DateTime GalleryModel::startOfDay(const Glib::DateTime& moment, const Glib::TimeZone& zone) {
    auto local = moment.to_timezone(zone);
    auto start = Glib::DateTime::create(zone, local.get_year(), local.get_month(), local.get_day_of_month(), 0, 0, 0);
    // A zone whose clocks skip midnight: the day starts at its first hour that exists.
    for (int hour = 1; !start && hour < 24; ++hour) {
        start = Glib::DateTime::create(zone, local.get_year(), local.get_month(), local.get_day_of_month(), hour, 0, 0);
    }
    return start ? start : local;
}

Glib::DateTime GalleryModel::today() const { return startOfDay(now_(), zone_); }

int GalleryModel::painting(int anchorIndex, const Glib::DateTime& anchorDay, const Glib::DateTime& day,
                           bool changesDaily) {
    if (!changesDaily) return anchorIndex;
    const std::int64_t n = count();
    const std::int64_t days = civilDays(day) - civilDays(anchorDay);
    const std::int64_t s = anchorIndex + days;
    return static_cast<int>((s % n + n) % n);
}

void GalleryModel::refresh() { index.set(painting(anchorIndex_, anchorDay_, today(), changesDaily_.get())); }

void GalleryModel::select(int chosen) {
    if (chosen < 0 || chosen >= count()) return;
    setAnchor(chosen, today());
    index.set(chosen);
}

void GalleryModel::setChangesDaily(bool on) {
    if (on == changesDaily_.get()) return;
    changesDaily_.set(on);
    preferences_.set(kChangesDailyKey, on);
    setAnchor(index.get(), today());
}

void GalleryModel::setHidden(bool on) {
    preferences_.set(kHiddenKey, on);
    hidden_.update([on](bool& value) { value = on; });
}

void GalleryModel::setFetchesPaintings(bool on) {
    preferences_.set(kFetchesPaintingsKey, on);
    fetchesPaintings_.set(on);
}

void GalleryModel::setAnchor(int anchor, const Glib::DateTime& day) {
    anchorIndex_ = anchor;
    anchorDay_ = day;
    preferences_.set(kIndexKey, anchor);
    preferences_.set(kAnchorDayKey, std::string(day.format_iso8601()));
}

}  // namespace vesk
