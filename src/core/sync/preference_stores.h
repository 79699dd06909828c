#pragma once
// Preferences that sync: an object of values by name ("VeskSiteZoom", the zoom kept for each host)
// and a list of records with ids ("VeskSearchEngines", the user's own engines), one synced record each.

#include <memory>
#include <string>

#include "core/sync/synced_store.h"

namespace vesk {

class Preferences;

// Each member of the object under `key` as the record "<member>"; a machine joining keeps its own
// value where both have one.
std::unique_ptr<SyncedStore> preferenceObjectStore(Preferences& preferences, std::string key, std::string name);
// Each object of the list under `key` as the record "<its id>", with its place in the list; objects
// without an id are left here and out of the journals.
std::unique_ptr<SyncedStore> preferenceListStore(Preferences& preferences, std::string key, std::string name);

}  // namespace vesk
