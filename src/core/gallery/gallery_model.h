#pragma once
// The painting of the day: an anchor (index and local day) kept in preferences, advanced by one
// painting per calendar day while "change daily" is on, and whether the paintings not shipped may
// be fetched from the museum. One model for the application; main thread.

#include <cstdint>
#include <functional>
#include <vector>

#include <glibmm/datetime.h>
#include <glibmm/timezone.h>

#include "core/base/published.h"
#include "core/files/preferences.h"
#include "core/gallery/gallery_painting.h"

namespace vesk {

class GalleryModel {
public:
    using Clock = std::function<Glib::DateTime()>;

    static constexpr const char* kIndexKey = "VeskGalleryIndex";
    static constexpr const char* kAnchorDayKey = "VeskGalleryAnchorDay";
    static constexpr const char* kChangesDailyKey = "VeskGalleryChangesDaily";
    static constexpr const char* kHiddenKey = "VeskGalleryHidden";
    static constexpr const char* kFetchesPaintingsKey = "VeskGalleryFetchesPaintings";

    // `zone` sets the day boundaries (the local zone by default); `now` is the clock.
    GalleryModel(Preferences& preferences, Glib::TimeZone zone = Glib::TimeZone::create_local(), Clock now = {});

    Published<int> index;
    const Published<bool>& changesDaily() const { return changesDaily_; }
    const Published<bool>& hidden() const { return hidden_; }
    // The user's switch for fetching paintings from the museum; on unless turned off.
    const Published<bool>& fetchesPaintings() const { return fetchesPaintings_; }
    Preferences& preferences() const { return preferences_; }

    // Called after any change of index, daily change, hiding or fetching.
    std::vector<sigc::connection> observe(const sigc::slot<void()>& slot) {
        return {index.observe(slot), changesDaily_.observe(slot), hidden_.observe(slot),
                fetchesPaintings_.observe(slot)};
    }

    const GalleryPainting& painting() const { return GalleryPainting::collection()[index.get()]; }

    // Recomputes today's index; publishes only a change.
    void refresh();
    // The user picks a painting: it becomes the anchor of today. Out-of-range indexes do nothing.
    void select(int chosen);
    // A real change re-anchors at the painting shown, so it stays and the sequence restarts from it.
    void setChangesDaily(bool on);
    void setHidden(bool on);
    void setFetchesPaintings(bool on);

    // The painting `day` shows for an anchor; both are starts of local days in `zone`.
    static int painting(int anchorIndex, const Glib::DateTime& anchorDay, const Glib::DateTime& day, bool changesDaily);

    // Start of the local day that holds `moment`.
    static Glib::DateTime startOfDay(const Glib::DateTime& moment, const Glib::TimeZone& zone);

private:
    Glib::DateTime today() const;
    void setAnchor(int anchor, const Glib::DateTime& day);

    Preferences& preferences_;
    Glib::TimeZone zone_;
    Clock now_;
    int anchorIndex_ = 0;
    Glib::DateTime anchorDay_;
    Published<bool> changesDaily_{true};
    Published<bool> hidden_{false};
    Published<bool> fetchesPaintings_{true};
};

}  // namespace vesk
