/*
 * Keeps one fade per area id and steers it towards what the latest want() asks for. Ids that drop
 * out are marked as leaving and stay in the map until dropFaded() finds them at rest. The caller
 * passes the time to each query, so moving(), level() and drawn() agree when given the same `now`.
 */
#include "ui/projectmap/wash_fades.h"

#include <algorithm>

#include "ui/design/metrics.h"

namespace vesk {

void WashFades::want(const std::map<std::string, Wanted>& wanted, bool reduce, double now) {
    const VeskAnimation comeAndGo = VeskMotion::chosen({VeskAnimation::Curve::easeOut, 0.4}, reduce);
    const double comeDelay = reduce ? 0 : 0.1;
    // Only the first non-empty call shows washes at full strength. clear() does not reset shown_,
    // so washes wanted after it ease in from 0.
    bool first = !shown_;
    if (!wanted.empty()) shown_ = true;
    for (const auto& [id, want] : wanted) {
        auto [found, fresh] = fades_.try_emplace(id);
        Fade& wash = found->second;
        wash.index = want.index;
        wash.rect = want.rect;
        // A wash that returns while leaving eases back from its present level instead of starting
        // again at 0.
        if (fresh || wash.leaving) {
            if (fresh) wash.fade = VeskFade(first ? want.opacity : 0);
            wash.fade.set(want.opacity, comeAndGo, now, comeDelay);
        } else {
            VeskAnimation change =
                wash.noMatch != want.noMatch ? VeskAnimation{VeskAnimation::Curve::easeOut, 0.15} : VeskMotion::swap;
            wash.fade.set(want.opacity, VeskMotion::chosen(change, reduce), now);
        }
        wash.noMatch = want.noMatch;
        wash.leaving = false;
    }
    for (auto& [id, wash] : fades_) {
        // Those already leaving are skipped, since setting them again on each call would restart
        // their delay and fade.
        if (wanted.contains(id) || wash.leaving) continue;
        wash.leaving = true;
        wash.fade.set(0, comeAndGo, now, comeDelay);
    }
}

bool WashFades::moving(double now) const {
    return std::any_of(fades_.begin(), fades_.end(), [now](const auto& each) { return each.second.fade.moving(now); });
}

void WashFades::dropFaded(double now) {
    // Being at rest is not enough: a wash still wanted at opacity 0 has to stay.
    std::erase_if(fades_, [now](const auto& each) { return each.second.leaving && !each.second.fade.moving(now); });
}

std::optional<double> WashFades::level(const std::string& id, double now) const {
    auto found = fades_.find(id);
    if (found == fades_.end()) return std::nullopt;
    return std::clamp(found->second.fade.level(now), 0.0, 1.0);
}

std::vector<WashFades::Drawn> WashFades::drawn(const std::vector<std::string>& order, double now) const {
    std::vector<Drawn> drawn;
    auto add = [&](const Fade& wash) {
        double opacity = std::clamp(wash.fade.level(now), 0.0, 1.0);
        drawn.push_back({wash.index, wash.rect, opacity, wash.fade.moving(now)});
    };
    if (auto field = fades_.find(kField); field != fades_.end()) add(field->second);
    for (const auto& id : order)
        if (auto found = fades_.find(id); found != fades_.end() && !found->second.leaving) add(found->second);
    // Leaving areas may no longer be in `order`, so they are found here. The field is excluded
    // because it was added first, leaving or not.
    for (const auto& [id, wash] : fades_)
        if (wash.leaving && id != kField) add(wash);
    return drawn;
}

}  // namespace vesk
