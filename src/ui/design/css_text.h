#pragma once
// Numbers and colours written for GTK CSS (always a decimal point, whatever the locale).

#include <initializer_list>
#include <string>

#include "core/base/vesk_rgba.h"

namespace vesk::css {

// Shortest form: 13.5, 0.82, -0.676.
std::string number(double value);
// "#0F1A2D" when opaque, else "rgba(15,26,45,0.82)".
std::string colour(const VeskRGBA& colour);
// One rule setting `selector`'s font size to `points` at the current text scale, then `more`.
std::string sized(const std::string& selector, double points, const std::string& more = "");

// The design system's three text inks as classes inside each of `scopes`: `.ink`, `.ink2` and `.ink3`.
std::string inks(std::initializer_list<const char*> scopes);

// One `sized` rule of a table.
struct SizedRule {
    std::string selector;
    double points;
    std::string more = "";
};
// The table's rules, in its order.
std::string sized(std::initializer_list<SizedRule> rules);

}  // namespace vesk::css
