#pragma once
// The at-work tray's view of a task: its row state, and the two texts the tray and the thread
// views share (elapsed time and the first line of a failure).

#include <optional>
#include <string>

#include "core/base/dates.h"

namespace vesk {

struct AtWorkRow {
    struct State {
        enum class Kind { running, quiet, needsYou, done, failed, stopped, starting };
        Kind kind = Kind::starting;
        std::string step;                // running
        int minutes = 0;                 // quiet
        int questions = 0;               // needsYou
        int approvals = 0;               // needsYou
        std::optional<int> files;        // done
        std::string reason;              // failed
        std::optional<Date> stoppedAt;   // stopped

        static State quietFor(int minutes) { return {Kind::quiet, {}, minutes}; }
        bool operator==(const State&) const = default;
    };

    std::string id;
    std::string projectName;
    State state;
    bool operator==(const AtWorkRow&) const = default;
};

struct AtWorkModel {
    // "1 h 2 m" from an hour on, else "%d:%02d" minutes and seconds; negative counts as 0.
    static std::string elapsed(double seconds);
    // The first non-empty line, trimmed of white space and then of "." at both ends;
    // "the agent exited" when nothing is left.
    static std::string firstLine(const std::optional<std::string>& text);
};

}  // namespace vesk
