#pragma once
// What the application's browsing data cleaner acts on: history, closed tabs and windows, the normal
// windows' website data, site icons, the downloads list, agent threads and saved tab groups.

#include <memory>

#include "core/browsingdata/browsing_data_cleaner.h"

namespace vesk {

class VeskAppDelegate;

namespace browsing_data {

// What the cleaner acts on in the running application.
BrowsingDataCleaner::Services services(VeskAppDelegate& app);

}  // namespace browsing_data
}  // namespace vesk
