#pragma once
// The row the tray's rules and the rows' wording are checked on: one Claude task in "vesk".

#include "core/atwork/at_work.h"

namespace vesk::at_work_rows {

inline AtWorkRow row(AtWorkRow::State state, double startedAt = 1000) {
    AtWorkRow out;
    out.id = "T";
    out.projectName = "vesk";
    out.title = "Fix the tray";
    out.state = std::move(state);
    out.startedAt = dateFromUnixSeconds(startedAt);
    out.agent = AgentProvider::claude;
    return out;
}

}  // namespace vesk::at_work_rows
