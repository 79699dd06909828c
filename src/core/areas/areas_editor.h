#pragma once
// The user's edits of the areas: moving projects, new areas, colours, hiding, renaming, merging,
// tidying and the stored layout. Each is worked out from the file as it is, at one time, into the
// change the areas model keeps; the editor changes nothing itself.

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/areas/areas_file.h"
#include "core/base/dates.h"
#include "core/seals/seal_pigment.h"

namespace vesk {

// What the user is told of a change, with an undo when it has one.
struct AreasConfirmation {
    struct Arranged {
        int projects = 0;
        int areas = 0;
        bool operator==(const Arranged&) const = default;
    };
    struct Moved {
        std::string project;
        std::string area;
        bool operator==(const Moved&) const = default;
    };
    struct Renamed {
        std::string area;
        bool operator==(const Renamed&) const = default;
    };
    struct Merged {
        std::string from;
        std::string into;
        bool operator==(const Merged&) const = default;
    };
    struct Restored {
        int areas = 0;
        bool operator==(const Restored&) const = default;
    };
    using Kind = std::variant<Arranged, Moved, Renamed, Merged, Restored>;

    std::string id;
    Kind kind;
    bool canUndo = true;
    bool operator==(const AreasConfirmation&) const = default;
};

// The file an edit gives: a change the user can undo (told with `confirm` when it has one), or one
// that replaces the file quietly.
struct AreasChange {
    AreasFile next;
    bool undoable = false;
    std::optional<AreasConfirmation::Kind> confirm;
};

class AreasEditor {
public:
    // `at`: the whole second the edit is stamped with.
    AreasEditor(const AreasFile& file, Date at) : file_(file), at_(at) {}

    // None when the edit changes nothing.
    std::optional<AreasChange> move(const std::string& projectID, const std::string& areaID,
                                    std::optional<AreasFile::Position> position, const std::string& projectName) const;
    // The new area, with its id.
    std::pair<AreasChange, std::string> newArea(const std::string& name, const std::optional<std::string>& projectID,
                                                const std::string& projectName) const;
    AreasChange setColor(std::optional<SealPigment> pigment, const std::string& projectID) const;
    AreasChange hide(const std::string& projectID) const;
    std::optional<AreasChange> rename(const std::string& areaID, const std::string& name) const;
    std::optional<AreasChange> merge(const std::string& fromID, const std::string& intoID) const;
    std::optional<AreasChange> tidy(const std::string& areaID) const;
    AreasChange storeLayout(const std::optional<std::map<std::string, AreasFile::Frame>>& frames,
                            const std::optional<AreasFile::Frame>& canvas,
                            const std::map<std::string, AreasFile::Position>& positions) const;

    // Gives each area the wash of its place, in order, so neighbours differ.
    static void assignWashes(std::vector<AreasFile::Area>& areas);

private:
    const AreasFile& file_;
    Date at_;
};

}  // namespace vesk
