#pragma once
// What every address field gathers from its window for the suggestions under it.

#include <string>

#include "core/addressbar/address_history_index.h"
#include "core/addressbar/address_suggestions.h"
#include "core/browser/browser_tab.h"

namespace vesk {

class AddressHistory;
class BrowserModel;

namespace address_inputs {

// The query, the user's open tabs (each with its manual group; agents' tabs left out), the
// bookmarks and, with a history, its best matches. The caller adds what its field alone knows.
AddressSuggestions::Inputs fromBrowser(const std::string& query, const BrowserModel& browser, const AddressHistory* history);

// The inline completion of `text` from the history, the bookmarks and the user's tabs but `own`.
std::optional<InlineCompletion> completion(const std::string& text, const BrowserModel& browser, const TabPointer& own,
                                           const AddressHistory* history);

}  // namespace address_inputs
}  // namespace vesk
