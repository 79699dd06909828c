/*
 * Computes edits to the file that groups projects into areas. Each edit copies `file_`, changes
 * the copy and returns it in an `AreasChange`, so the editor's own data stays as it was and the
 * caller decides what to do with the result. Edits that can find nothing to do, or get an unknown
 * area, return nothing. Moves between areas, new areas holding a project and merges also record an
 * override per project with the old and new area names, stamped with `at_`.
 */
#include "core/areas/areas_editor.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "core/areas/areas_file_edits.h"
#include "core/sessions/session_text.h"
#include "core/text/graphemes.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

using Area = AreasFile::Area;
using namespace areas_file_edits;

}  // namespace

std::optional<AreasChange> AreasEditor::move(const std::string& projectID, const std::string& areaID,
                                             std::optional<AreasFile::Position> position,
                                             const std::string& projectName) const {
    AreasFile next = file_;
    Area* destination = areaWithID(next, areaID);
    // `destination` and `source` point into `next.areas`, so no area may be added or erased while
    // they are in use.
    if (!destination) return std::nullopt;
    const Area* source = areaHolding(next, projectID);
    bool changesArea = !source || source->id != areaID;
    // A project already in this area, with no position given, has nothing to change.
    if (!changesArea && !position) return std::nullopt;
    // The name is copied before the project is taken out of its area; a project in no area leaves
    // it empty.
    std::optional<std::string> fromName = source ? std::optional(source->name) : std::nullopt;
    std::string toName = destination->name;
    removeFromAreas(next, projectID);
    destination->projectIDs.push_back(projectID);
    if (changesArea) replaceOverride(next, {projectID, areaID, at_, fromName, toName});
    if (position) {
        next.positions[projectID] = *position;
    } else {
        // Without a new position the old one is dropped, as it belonged to the earlier placement.
        next.positions.erase(projectID);
    }
    std::optional<AreasConfirmation::Kind> confirm;
    // A move within the same area changes the position only, so it records no override and asks
    // for no confirmation.
    if (changesArea) confirm = AreasConfirmation::Moved{projectName, toName};
    return AreasChange{std::move(next), true, confirm};
}

std::pair<AreasChange, std::string> AreasEditor::newArea(const std::string& name,
                                                         const std::optional<std::string>& projectID,
                                                         const std::string& projectName) const {
    AreasFile next = file_;
    std::string id = newAreaID(next);
    if (projectID) {
        const Area* holder = areaHolding(next, *projectID);
        std::optional<std::string> fromName = holder ? std::optional(holder->name) : std::nullopt;
        removeFromAreas(next, *projectID);
        replaceOverride(next, {*projectID, id, at_, fromName, name});
    }
    // The -1 is no valid wash, which makes `assignWashes` choose one for this area.
    next.areas.push_back({id, name, true, -1, projectID ? std::vector{*projectID} : std::vector<std::string>{}});
    // Taking the project out may have emptied its old area. Such an area goes unless the user
    // named it; the new area is marked as user-named, so it stays even without a project. This
    // runs before `assignWashes`, so that a removed area's wash is free again.
    std::erase_if(next.areas, [](const Area& area) { return area.projectIDs.empty() && !area.userNamed; });
    assignWashes(next.areas);
    forgetGeometry(next);
    std::optional<AreasConfirmation::Kind> confirm;
    if (projectID) confirm = AreasConfirmation::Moved{projectName, name};
    return {AreasChange{std::move(next), true, confirm}, id};
}

AreasChange AreasEditor::setColor(std::optional<SealPigment> pigment, const std::string& projectID) const {
    AreasFile next = file_;
    if (pigment) {
        next.colors[projectID] = pigmentName(*pigment);
    } else {
        next.colors.erase(projectID);
    }
    return AreasChange{std::move(next)};
}

AreasChange AreasEditor::hide(const std::string& projectID) const {
    AreasFile next = file_;
    if (std::find(next.hidden.begin(), next.hidden.end(), projectID) == next.hidden.end()) {
        next.hidden.push_back(projectID);
    }
    return AreasChange{std::move(next)};
}

std::optional<AreasChange> AreasEditor::rename(const std::string& areaID, const std::string& name) const {
    std::string cleaned = SessionText::truncate(unicode::collapsedWhiteSpace(name), 200);
    // Cutting by graphemes keeps an accented letter or an emoji whole at the 32 limit.
    cleaned = std::string(graphemes::prefix(cleaned, 32));
    auto first = cleaned.find_first_not_of(" \t");
    // Trims after the cuts, because a cut can end just behind a space.
    cleaned = first == std::string::npos ? "" : cleaned.substr(first, cleaned.find_last_not_of(" \t") - first + 1);
    AreasFile next = file_;
    Area* area = areaWithID(next, areaID);
    if (cleaned.empty() || !area || area->name == cleaned) return std::nullopt;
    // Records the old name, so it must come before the name is overwritten.
    next.renames.push_back({areaID, area->name, cleaned, at_});
    area->name = cleaned;
    // From now on `newArea` keeps this area even when it is empty.
    area->userNamed = true;
    return AreasChange{std::move(next), true, AreasConfirmation::Renamed{cleaned}};
}

std::optional<AreasChange> AreasEditor::merge(const std::string& fromID, const std::string& intoID) const {
    AreasFile next = file_;
    Area* from = areaWithID(next, fromID);
    Area* into = areaWithID(next, intoID);
    if (fromID == intoID || !from || !into) return std::nullopt;
    std::string fromName = from->name;
    std::string intoName = into->name;
    // Copied, so the list does not depend on `from`, which is erased below.
    std::vector<std::string> moved = from->projectIDs;
    into->projectIDs.insert(into->projectIDs.end(), moved.begin(), moved.end());
    for (const auto& projectID : moved) replaceOverride(next, {projectID, intoID, at_, fromName, intoName});
    // Erasing shifts the areas behind it, so `from` and `into` must not be used after this; the
    // names were copied for that reason.
    std::erase_if(next.areas, [&](const Area& area) { return area.id == fromID; });
    forgetGeometry(next);
    return AreasChange{std::move(next), true, AreasConfirmation::Merged{fromName, intoName}};
}

// Forgets the stored positions of this area's projects and leaves those of other areas alone.
std::optional<AreasChange> AreasEditor::tidy(const std::string& areaID) const {
    AreasFile next = file_;
    const Area* area = areaWithID(next, areaID);
    if (!area) return std::nullopt;
    for (const auto& id : area->projectIDs) next.positions.erase(id);
    return AreasChange{std::move(next)};
}

// Given frames replace the whole stored map, while positions are added to it one by one and leave
// other projects' entries in place. A missing frames or canvas value keeps what is stored.
AreasChange AreasEditor::storeLayout(const std::optional<std::map<std::string, AreasFile::Frame>>& frames,
                                     const std::optional<AreasFile::Frame>& canvas,
                                     const std::map<std::string, AreasFile::Position>& positions) const {
    AreasFile next = file_;
    if (frames) next.frames = *frames;
    if (canvas) next.canvas = canvas;
    for (const auto& [id, position] : positions) next.positions[id] = position;
    return AreasChange{std::move(next)};
}

// Gives a wash from 0 to 5 to each area that lacks a valid one; valid ones stay, so existing areas
// keep their look.
void AreasEditor::assignWashes(std::vector<Area>& areas) {
    constexpr std::int64_t kWashes = 6;
    auto valid = [](std::int64_t wash) { return wash >= 0 && wash < kWashes; };
    auto count = static_cast<std::int64_t>(areas.size());
    for (std::int64_t i = 0; i < count; ++i) {
        if (valid(areas[i].washIndex)) continue;
        std::set<std::int64_t> inUse;
        for (std::int64_t j = 0; j < count; ++j) {
            if (j != i) inUse.insert(areas[j].washIndex);
        }
        std::optional<std::int64_t> chosen;
        // Takes the lowest wash that no other area uses: with 0, 2 and -1, the third area gets 1.
        for (std::int64_t wash = 0; wash < kWashes && !chosen; ++wash) {
            if (!inUse.contains(wash)) chosen = wash;
        }
        if (!chosen) {
            std::set<std::int64_t> neighbours;
            // Once all six are taken, a repeat is unavoidable, so only the areas one and three
            // places away are avoided. The indexes are signed, so i - 3 can go below zero and be
            // skipped.
            for (std::int64_t at : {i - 1, i + 1, i - 3, i + 3}) {
                if (at >= 0 && at < count) neighbours.insert(areas[at].washIndex);
            }
            // Four neighbours block at most four of six washes, so one is found. With 0 to 5 in
            // order and a seventh area, the neighbours hold 5 and 3, and it gets 0.
            for (std::int64_t wash = 0; wash < kWashes && !chosen; ++wash) {
                if (!neighbours.contains(wash)) chosen = wash;
            }
        }
        areas[i].washIndex = chosen.value_or(i % kWashes);
    }
}

}  // namespace vesk
