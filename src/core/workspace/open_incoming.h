#pragma once
// Opens addresses and files handed to the browser from outside in a window: web pages and
// local page files in tabs (the first one reusing an empty start tab), anything else as a
// notice on the selected tab.

#include <string>
#include <vector>

#include "core/browser/browser_model.h"
#include "core/release/incoming_item.h"

namespace vesk {

std::vector<IncomingItem> openIncoming(BrowserModel& model, const std::vector<std::string>& urls);

}  // namespace vesk
