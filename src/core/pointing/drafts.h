#pragma once
// The folder of element pictures: one folder per pointed element, named by its UUID.

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

namespace vesk::pointed_element_drafts {

// Removes every UUID-named folder not in `keeping` whose modification is at least `olderThan`
// seconds before `now` (a folder whose date cannot be read counts as old). Other names stay.
void sweepNow(const std::filesystem::path& root, const std::set<std::string>& keeping, double olderThan,
              std::chrono::system_clock::time_point now);
// The same in the background, at the time it runs.
void sweep(const std::filesystem::path& root, const std::set<std::string>& keeping, double olderThan);
// Removes one element's folder in the background.
void remove(const std::filesystem::path& root, const std::string& id);

// Whether `file` is an element picture ("element-N.png") directly inside a UUID-named folder of `root`.
bool isElementPicture(const std::filesystem::path& file, const std::filesystem::path& root);

}  // namespace vesk::pointed_element_drafts
