#pragma once
// Edit access is given for one destination at a time: by choosing "Allow edits" while it is the
// task's destination (or the project the router shows for it), or by answering "Allow edits in …?"
// for it. An access remembered from an
// earlier task, or a destination's default, is no consent: such a task runs read only.

#include <optional>
#include <string>

#include "core/records/agent_types.h"

namespace vesk {

class EditConsent {
public:
    // `destination` names the project folder, or a thread as "thread:" and its id. A task still to
    // be routed needs none: the router asks for the project it picks.
    void give(std::string destination) { given_ = std::move(destination); }
    void withdraw() { given_.reset(); }
    bool allows(const std::string& destination) const { return given_ == destination; }
    const std::optional<std::string>& given() const { return given_; }

    // The access a task to `destination` runs with while the footer shows `shown`.
    AgentAccess access(AgentAccess shown, const std::string& destination) const {
        return shown == AgentAccess::projectWrite && allows(destination) ? AgentAccess::projectWrite
                                                                         : AgentAccess::readOnly;
    }

private:
    std::optional<std::string> given_;
};

}  // namespace vesk
