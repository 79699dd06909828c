#pragma once
// The composer's plain records: where a task goes, how the note shows, a kept draft, a sent task and
// the note's waits; and the note's chip list as its parts reach it.

#include <optional>
#include <string>
#include <vector>

#include "core/base/dates.h"
#include "core/composer/composer_chip.h"

namespace vesk {

struct ComposerDestination {
    enum class Kind { automatic, page, project };
    Kind kind = Kind::automatic;
    std::string projectID;
    static ComposerDestination automatic() { return {}; }
    static ComposerDestination page() { return {Kind::page, {}}; }
    static ComposerDestination project(std::string id) { return {Kind::project, std::move(id)}; }
    bool operator==(const ComposerDestination&) const = default;
};

enum class ComposerPresentation { floating, docked, startPage };

struct ComposerDraft {
    std::string text;
    ComposerDestination destination;
    std::vector<ComposerChip> chips;
    Date savedAt;
    bool operator==(const ComposerDraft&) const = default;
};

struct ComposerSentTask {
    std::string id;
    ComposerDraft draft;
    std::string key;
    ComposerPresentation presentation = ComposerPresentation::floating;
    Date sentAt;
    std::optional<std::string> threadID;
    std::string destinationName;
    bool operator==(const ComposerSentTask&) const = default;
};

// The note's waits, in seconds: before the router is asked, for a route after Return, for a route
// to show before it is sent, and to undo a send.
struct ComposerTiming {
    double routeDelay = 0.45;
    double sendWait = 2.0;
    double routeShownBeforeSend = 0.25;
    double undoWindow = 5.0;
};

// The note's chips as its parts read and write them; writing runs the note's reactions.
class ComposerChipList {
public:
    virtual ~ComposerChipList() = default;
    virtual const std::vector<ComposerChip>& chipList() const = 0;
    virtual void setChipList(std::vector<ComposerChip> chips) = 0;
};

}  // namespace vesk
