#pragma once
// Reads the bookmarks of a Firefox profile's places.sqlite from a private copy.

#include <functional>
#include <string>
#include <vector>

#include "core/import/chromium_bookmarks.h"

namespace vesk::FirefoxBookmarks {

// The toolbar, menu, other and mobile roots in that order, each folder's children by position; tags are
// left out. The toolbar's bookmarks and folders are at the top level, as the bar shows them. Sweeps stale copies in
// `copiesFolder` first and removes its own copy. Throws the copy's error unchanged, ImportError::unreadableBookmarks
// when the copy is no Firefox bookmarks database. Once `stopped` answers true it ends early with nothing.
using Stopped = std::function<bool()>;
std::vector<ImportedBookmark> read(const std::string& file, const std::string& copiesFolder, const Stopped& stopped = {});

}  // namespace vesk::FirefoxBookmarks
