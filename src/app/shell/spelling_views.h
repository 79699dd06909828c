#pragma once
// The chosen spelling languages bound to the checkers: the engine's for pages, and the one Vesk's
// own text fields underline with.

namespace vesk {

class Lifetime;
class Preferences;

namespace spelling_views {

// Applies the chosen languages now and each time they change, while `life` lasts.
void bind(Preferences& preferences, const Lifetime& life);

}  // namespace spelling_views
}  // namespace vesk
