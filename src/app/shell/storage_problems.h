#pragma once
// The stored files that could not be read, and were kept, shown as error toasts in the front window
// at launch and whenever one is found later.

#include <optional>
#include <string>

namespace vesk {

class FrontWindow;
class Lifetime;
class Preferences;
class Subscriptions;
class WorkspaceModel;

namespace storage_problems {

struct Services {
    Preferences& preferences;                // its file's problem and damaged values
    WorkspaceModel& workspace;               // its errors, cleared once shown
    std::optional<std::string> filterLists;  // the filter lists' file's problem
    FrontWindow& front;                      // where they show
};

// Shows the problems known now and follows those found later, while `life` lasts; the following
// goes into `observations`.
void report(Services services, const Lifetime& life, Subscriptions& observations);

}  // namespace storage_problems
}  // namespace vesk
