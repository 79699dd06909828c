#pragma once
// Small edits of an areas file that the areas model's parts share: finding an area, taking a
// project out of its area, overrides, forgetting the layout and keeping earlier arrangements.

#include <string>

#include "core/areas/areas_file.h"

namespace vesk::areas_file_edits {

AreasFile::Area* areaWithID(AreasFile& file, const std::string& id);
const AreasFile::Area* areaHolding(const AreasFile& file, const std::string& projectID);
void removeFromAreas(AreasFile& file, const std::string& projectID);
// Keeps one override per project: the new one, at the end.
void replaceOverride(AreasFile& file, AreasFile::Override override);
void forgetGeometry(AreasFile& file);
AreasFile::Snapshot snapshotOf(const AreasFile& file);
void pushPrevious(AreasFile& file, AreasFile::Snapshot snapshot);
std::string newAreaID(AreasFile& file);

}  // namespace vesk::areas_file_edits
