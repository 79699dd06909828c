#pragma once
// What every address field gathers from its window for the suggestions under it.

#include <string>

#include "core/addressbar/address_suggestions.h"

namespace vesk {

class AddressHistory;
class BrowserModel;

namespace address_inputs {

// The query, the user's open tabs (each with its manual group; agents' tabs left out), the
// bookmarks and, with a history, its best matches. The caller adds what its field alone knows.
AddressSuggestions::Inputs fromBrowser(const std::string& query, const BrowserModel& browser, const AddressHistory* history);

}  // namespace address_inputs
}  // namespace vesk
