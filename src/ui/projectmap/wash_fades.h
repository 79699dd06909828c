#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/geometry.h"
#include "ui/design/fade.h"

namespace vesk {

// The areas' washes easing to their opacities. A wash comes and goes with an ease-out of 0.4 s after
// 0.1 s; a find that leaves its area out dims it in 0.15 s, another change eases with the swap; under
// reduced motion each takes the reduced form. Washes there with the first washes wanted are simply
// shown; one no longer wanted keeps its place until it has faded out.
class WashFades {
public:
    static constexpr const char* kField = "";  // the field's key among the areas' ids

    // What an area's wash should be: which of the six, where, how opaque, and whether a find left it out.
    struct Wanted {
        std::size_t index = 0;
        Rect rect;
        double opacity = 1;
        bool noMatch = false;
    };
    // A wash as it is drawn at a time.
    struct Drawn {
        std::size_t index = 0;
        Rect rect;
        double opacity = 1;
        bool easing = false;
    };

    void want(const std::map<std::string, Wanted>& wanted, bool reduce, double now);
    bool moving(double now) const;
    // Washes that have faded out are let go.
    void dropFaded(double now);
    std::optional<double> level(const std::string& id, double now) const;
    // The field first, then the areas in `order`, then those fading out.
    std::vector<Drawn> drawn(const std::vector<std::string>& order, double now) const;
    void clear() { fades_.clear(); }

private:
    struct Fade {
        std::size_t index = 0;
        Rect rect;
        VeskFade fade;
        bool noMatch = false, leaving = false;
    };
    std::map<std::string, Fade> fades_;
    bool shown_ = false;
};

}  // namespace vesk
