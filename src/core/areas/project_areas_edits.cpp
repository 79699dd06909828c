// The user's edits of the areas: moving projects, new areas, colours, hiding, renaming, merging,
// tidying, the stored layout and the one undo.
#include <algorithm>

#include "core/areas/areas_file_edits.h"
#include "core/areas/project_areas_model.h"
#include "core/sessions/session_text.h"
#include "core/text/graphemes.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

using Area = AreasFile::Area;
using namespace areas_file_edits;

}  // namespace

// Places a project in an area, at an optional spot. A call that names the area already holding the
// project and gives no position changes nothing; with a position, the same area still goes through
// commit(), so the drag can be undone, but no override and no confirmation are made.
void ProjectAreasModel::move(const std::string& projectID, const std::string& areaID,
                             std::optional<AreasFile::Position> position, const std::string& projectName) {
    AreasFile next = file.get();
    Area* destination = areaWithID(next, areaID);
    if (!destination) return;
    const Area* source = areaHolding(next, projectID);
    bool changesArea = !source || source->id != areaID;
    if (!changesArea && !position) return;
    // Both names are copied before removeFromAreas() edits the list, because the override and the
    // confirmation need them as they stood before the move.
    std::optional<std::string> fromName = source ? std::optional(source->name) : std::nullopt;
    std::string toName = destination->name;
    removeFromAreas(next, projectID);
    destination->projectIDs.push_back(projectID);
    if (changesArea) replaceOverride(next, {projectID, areaID, stamp(), fromName, toName});
    if (position) {
        next.positions[projectID] = *position;
    } else {
        // Without a new position the old one is dropped, since it was stored for the place the
        // project has just left.
        next.positions.erase(projectID);
    }
    std::optional<Confirmation::Kind> confirm;
    if (changesArea) confirm = Confirmation::Moved{projectName, toName};
    commit(std::move(next), confirm);
}

// Creates a user-named area, either empty or holding one project taken from its former area, and
// gives back the new id. Only the variant with a project writes an override and shows a
// confirmation; both can be undone.
std::string ProjectAreasModel::newArea(const std::string& name, const std::optional<std::string>& projectID,
                                       const std::string& projectName) {
    AreasFile next = file.get();
    std::string id = newAreaID(next);
    if (projectID) {
        const Area* holder = areaHolding(next, *projectID);
        std::optional<std::string> fromName = holder ? std::optional(holder->name) : std::nullopt;
        removeFromAreas(next, *projectID);
        replaceOverride(next, {*projectID, id, stamp(), fromName, name});
    }
    next.areas.push_back({id, name, true, -1, projectID ? std::vector{*projectID} : std::vector<std::string>{}});
    // Taking the project away may have emptied an area the agent made, so that area goes. The new
    // area survives even without projects because it is pushed with userNamed set. The wash of -1
    // has to be in the list before assignWashes() runs.
    std::erase_if(next.areas, [](const Area& area) { return area.projectIDs.empty() && !area.userNamed; });
    assignWashes(next.areas);
    forgetGeometry(next);
    std::optional<Confirmation::Kind> confirm;
    if (projectID) confirm = Confirmation::Moved{projectName, name};
    commit(std::move(next), confirm);
    return id;
}

void ProjectAreasModel::setColor(std::optional<SealPigment> pigment, const std::string& projectID) {
    AreasFile next = file.get();
    if (pigment) {
        next.colors[projectID] = pigmentName(*pigment);
    } else {
        next.colors.erase(projectID);
    }
    replace(std::move(next));
}

// The project keeps its area and its position; onMap() is what leaves it out of the map and of
// later runs. A second call finds the id in the list, and replace() then sees no difference and
// saves nothing.
void ProjectAreasModel::hide(const std::string& projectID) {
    AreasFile next = file.get();
    if (std::find(next.hidden.begin(), next.hidden.end(), projectID) == next.hidden.end()) {
        next.hidden.push_back(projectID);
    }
    replace(std::move(next));
}

void ProjectAreasModel::rename(const std::string& areaID, const std::string& name) {
    std::string cleaned = SessionText::truncate(unicode::collapsedWhiteSpace(name), 200);
    // The cut at 32 graphemes can leave a space at the end, so trimming comes after it. If the
    // 32nd character is a space, first is 0, the last other character is at 30 and the substring
    // is 31 long (for ASCII text).
    cleaned = std::string(graphemes::prefix(cleaned, 32));
    auto first = cleaned.find_first_not_of(" \t");
    cleaned = first == std::string::npos ? "" : cleaned.substr(first, cleaned.find_last_not_of(" \t") - first + 1);
    AreasFile next = file.get();
    Area* area = areaWithID(next, areaID);
    if (cleaned.empty() || !area || area->name == cleaned) return;
    // The rename is recorded while area->name still holds the old name; corrections() later tells
    // the agent about it. Setting userNamed makes later arrangements keep this name.
    next.renames.push_back({areaID, area->name, cleaned, stamp()});
    area->name = cleaned;
    area->userNamed = true;
    commit(std::move(next), Confirmation::Renamed{cleaned});
}

void ProjectAreasModel::merge(const std::string& fromID, const std::string& intoID) {
    AreasFile next = file.get();
    Area* from = areaWithID(next, fromID);
    Area* into = areaWithID(next, intoID);
    if (fromID == intoID || !from || !into) return;
    std::string fromName = from->name;
    std::string intoName = into->name;
    // Ids and names are copied out because the area they come from is erased below. One shared
    // time stamp keeps the overrides of a merge together when corrections() sorts by date.
    std::vector<std::string> moved = from->projectIDs;
    into->projectIDs.insert(into->projectIDs.end(), moved.begin(), moved.end());
    Date at = stamp();
    for (const auto& projectID : moved) replaceOverride(next, {projectID, intoID, at, fromName, intoName});
    std::erase_if(next.areas, [&](const Area& area) { return area.id == fromID; });
    forgetGeometry(next);
    commit(std::move(next), Confirmation::Merged{fromName, intoName});
}

void ProjectAreasModel::tidy(const std::string& areaID) {
    AreasFile next = file.get();
    const Area* area = areaWithID(next, areaID);
    if (!area) return;
    // Only stored positions go; membership and overrides stay. This ends in replace(), so it sets
    // no undo point.
    for (const auto& id : area->projectIDs) next.positions.erase(id);
    replace(std::move(next));
}

void ProjectAreasModel::storeLayout(const std::optional<std::map<std::string, AreasFile::Frame>>& frames,
                                    const std::optional<AreasFile::Frame>& canvas,
                                    const std::map<std::string, AreasFile::Position>& positions) {
    AreasFile next = file.get();
    // Given frames replace the whole stored map, while positions are merged one by one, so
    // projects not mentioned keep theirs. A missing canvas also leaves the stored one alone.
    if (frames) next.frames = *frames;
    if (canvas) next.canvas = canvas;
    for (const auto& [id, position] : positions) next.positions[id] = position;
    replace(std::move(next));
}

bool ProjectAreasModel::undo() {
    if (!undoPoint_) return false;
    AreasFile restored = std::move(*undoPoint_);
    undoPoint_.reset();
    if (undoIsFirstArrangement_ && restored.areas.empty()) firstRunDeclined_ = true;
    file.update([&](AreasFile& current) { current = std::move(restored); });
    confirmation.set(std::nullopt);
    save();
    return true;
}

}  // namespace vesk
