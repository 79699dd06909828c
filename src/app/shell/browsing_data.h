#pragma once
// What the application's browsing data cleaner acts on: history, closed tabs and windows, the normal
// windows' website data, site icons, the downloads list, agent threads and saved tab groups.

#include "core/browsingdata/browsing_data_cleaner.h"

namespace vesk {

class BrowserSession;
class BrowserWindows;
class WorkspaceModel;

namespace browsing_data {

// The stores of the running application the cleaner empties.
struct Stores {
    WorkspaceModel& workspace;  // history, threads and saved tab groups
    BrowserWindows& windows;    // the normal windows' closed tabs and the closed windows
    BrowserSession& session;    // its downloads, and the save after forgetting closed windows
};

// What the cleaner acts on in the running application.
BrowsingDataCleaner::Services services(Stores stores);

}  // namespace browsing_data
}  // namespace vesk
