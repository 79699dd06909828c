#pragma once
// The update checker's results shown in the front window: an offer's page opens in a new tab, and
// each result shows as a toast.

namespace vesk {

class FrontWindow;
class Lifetime;
class UpdateChecker;

namespace update_views {

// Sets where the checker's results show, while `life` lasts; the checks themselves start later.
void bind(UpdateChecker& updates, FrontWindow& front, const Lifetime& life);

}  // namespace update_views
}  // namespace vesk
