/*
 * Reads or changes an AreasFile in place, one small step a call; nothing here saves it, and a
 * caller combines the steps, taking snapshotOf before it alters an arrangement it wants to keep.
 */
#include "core/areas/areas_file_edits.h"

#include <algorithm>

namespace vesk::areas_file_edits {

using Area = AreasFile::Area;

// Points into file.areas, so adding or removing areas ends its use; nullptr when no id matches.
Area* areaWithID(AreasFile& file, const std::string& id) {
    auto found = std::find_if(file.areas.begin(), file.areas.end(), [&](const Area& area) { return area.id == id; });
    return found == file.areas.end() ? nullptr : &*found;
}

const Area* areaHolding(const AreasFile& file, const std::string& projectID) {
    for (const auto& area : file.areas) {
        if (std::find(area.projectIDs.begin(), area.projectIDs.end(), projectID) != area.projectIDs.end()) return &area;
    }
    return nullptr;
}

void removeFromAreas(AreasFile& file, const std::string& projectID) {
    for (auto& area : file.areas) std::erase(area.projectIDs, projectID);
}

void replaceOverride(AreasFile& file, AreasFile::Override override) {
    std::erase_if(file.overrides, [&](const auto& each) { return each.projectID == override.projectID; });
    file.overrides.push_back(std::move(override));
}

void forgetGeometry(AreasFile& file) {
    file.positions.clear();
    file.frames.clear();
    file.canvas.reset();
}

AreasFile::Snapshot snapshotOf(const AreasFile& file) {
    return {file.generatedAt, file.areas, file.positions, file.frames, file.canvas};
}

void pushPrevious(AreasFile& file, AreasFile::Snapshot snapshot) {
    // Newest first, so the resize drops the oldest.
    file.previous.insert(file.previous.begin(), std::move(snapshot));
    if (file.previous.size() > AreasFile::kPreviousLimit) file.previous.resize(AreasFile::kPreviousLimit);
}

// With nextAreaNumber at 4 this gives a4 and leaves 5, so the id of a removed area is not given
// out again.
std::string newAreaID(AreasFile& file) { return "a" + std::to_string(file.nextAreaNumber++); }

}  // namespace vesk::areas_file_edits
