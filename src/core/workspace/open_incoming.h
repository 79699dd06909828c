#pragma once
// Opens addresses and files handed to the browser from outside in a window: web pages and
// local page files in tabs (the first one reusing an empty start tab), anything else as a
// notice on the selected tab.

#include <filesystem>
#include <string>
#include <vector>

#include "core/browser/browser_model.h"
#include "core/release/incoming_item.h"

namespace vesk {

std::vector<IncomingItem> openIncoming(BrowserModel& model, const std::vector<std::string>& urls);

// The address a command-line argument names, `folder` being where the command ran: an existing
// file, an address typed without its scheme ("example.com/a", "127.0.0.1:8731/x"), an address with
// a scheme, or else the file it would name, missing.
std::string incomingArgument(const std::string& argument, const std::filesystem::path& folder);

}  // namespace vesk
