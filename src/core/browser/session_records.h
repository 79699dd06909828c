#pragma once
// The records of the session file and of the bookmarks file, with their JSON forms.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/dates.h"
#include "core/base/geometry.h"
#include "core/base/json.h"
#include "core/bookmarks/bookmark.h"
#include "core/seals/seal_pigment.h"

namespace vesk {

// A user-made tab group, saved with its window.
struct ManualTabGroup {
    std::string id;
    std::string name = "New group";
    SealPigment color = SealPigment::paynesGrey;
    bool collapsed = false;
    std::vector<std::string> tabIDs;

    bool operator==(const ManualTabGroup&) const = default;

    // White space runs become one space, ends trimmed, at most 60 characters; nothing when blank.
    static std::optional<std::string> cleanName(const std::string& text);
    // The first pigment no group uses; when all are used, the one after the last group's.
    static SealPigment nextColor(const std::vector<ManualTabGroup>& groups);
};

struct SavedTab {
    std::string id;
    std::string url;
    std::string title = "New tab";
    bool pinned = false;
    std::optional<std::string> openerID;
    std::optional<Date> createdAt;
    std::optional<Date> lastActivatedAt;
    std::optional<Date> urlChangedAt;
    // The page's back/forward list as the engine serialises it (bytes; base64 in the file).
    std::optional<std::string> sessionState;

    bool operator==(const SavedTab&) const = default;
    // A fresh record: a new id, blank, "New tab".
    static SavedTab fresh();
};

// Two tabs of a window shown side by side in its card: `leading` on the left, taking `ratio` of
// the width.
struct TabSplit {
    static constexpr double kNarrowest = 0.2;  // the least share either side keeps

    std::string leading;
    std::string trailing;
    double ratio = 0.5;

    bool operator==(const TabSplit&) const = default;
    bool holds(const std::string& tabID) const { return tabID == leading || tabID == trailing; }
    // The other side of `tabID`, one of the two.
    const std::string& partner(const std::string& tabID) const { return tabID == leading ? trailing : leading; }
    // A ratio kept within both sides' least share; one that is not a number is even.
    static double clampRatio(double ratio);
};

// A window frame in screen points. GTK cannot place windows: x and y are only written back.
using SavedFrame = Rect;

struct SavedWindow {
    std::string id;
    std::vector<SavedTab> tabs;
    std::optional<std::string> selected;
    std::optional<std::vector<ManualTabGroup>> groups;
    std::optional<SavedFrame> frame;
    std::optional<double> wallWidth;
    std::optional<bool> wallVisible;
    std::optional<std::string> tabLayout;
    std::optional<std::vector<TabSplit>> splits;

    bool operator==(const SavedWindow&) const = default;
    static SavedWindow fresh();
};

struct FoldedTabGroup {
    std::string id;
    std::string name;
    std::string summary;
    Date foldedAt;
    std::vector<SavedTab> tabs;
    bool operator==(const FoldedTabGroup&) const = default;
};

// The root of the session file.
struct Session {
    std::vector<SavedTab> tabs;
    std::optional<std::string> selected;
    std::vector<Bookmark> bookmarks;
    std::optional<std::vector<ManualTabGroup>> groups;
    std::optional<std::vector<FoldedTabGroup>> folded;
    std::optional<std::vector<SavedWindow>> windows;
    std::optional<SavedWindow> closedWindow;

    bool operator==(const Session&) const = default;

    // The windows a start-up restores; a file of the older single-window form gives one window.
    std::vector<SavedWindow> restoredWindows() const;
};

// Encoding throws RecordError for a number that is not finite.
OrderedJson toJson(const ManualTabGroup& group);
OrderedJson toJson(const SavedTab& tab);
OrderedJson toJson(const TabSplit& split);
OrderedJson toJson(const SavedFrame& frame);
OrderedJson toJson(const SavedWindow& window);
OrderedJson toJson(const FoldedTabGroup& group);
OrderedJson toJson(const Session& session);

// Decoding throws RecordError. A malformed element of a list is skipped, not fatal for the whole
// document; `skipped`, when given, counts the elements left out.
ManualTabGroup manualTabGroupFromJson(const Json& value);
SavedTab savedTabFromJson(const Json& value);
TabSplit tabSplitFromJson(const Json& value);
SavedWindow savedWindowFromJson(const Json& value, int* skipped = nullptr);
FoldedTabGroup foldedTabGroupFromJson(const Json& value, int* skipped = nullptr);
Session sessionFromJson(const Json& value, int* skipped = nullptr);

// The well-formed elements of a JSON list, read with `read`; the others are counted in `skipped`.
template <class Read>
auto readEach(const Json& list, Read read, int* skipped) {
    std::vector<decltype(read(list))> out;
    for (const Json& element : list) {
        try {
            out.push_back(read(element));
        } catch (const RecordError&) {
            if (skipped) ++*skipped;
        }
    }
    return out;
}

}  // namespace vesk
