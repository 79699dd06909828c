#pragma once
// What the user allows after the agent's tool refused actions: extra folders the agent may reach
// and allowed-tool rules, as the agent tool's command-line arguments. Rules are only made from
// targets that cannot smuggle further rules into the list, and folders only where a grant is
// narrow enough to make sense.

#include <string>
#include <vector>

#include "core/agents/agent_usage.h"
#include "core/base/json.h"

namespace vesk {

struct ApprovalGrant {
    std::vector<std::string> directories;
    std::vector<std::string> rules;

    static const std::vector<std::string>& fileTools();
    static const std::vector<std::string>& editTools();

    // `home` is the user's home folder; its own name by default.
    static ApprovalGrant make(const std::vector<PermissionDenial>& denials, const std::string& folder);
    static ApprovalGrant make(const std::vector<PermissionDenial>& denials, const std::string& folder,
                              const std::string& home);
    static bool needsEdits(const std::vector<PermissionDenial>& denials);
    // Whether a folder is too broad to hand to the agent: the root, a top-level folder, the home
    // folder or one of its parents, or a system folder.
    static bool isTooBroad(const std::string& folder, const std::string& home);

    // "--add-dir" with each folder, then "--allowedTools" with the rules joined by ",".
    std::vector<std::string> arguments() const;
    ApprovalGrant merged(const ApprovalGrant& other) const;
    bool empty() const { return directories.empty() && rules.empty(); }

    bool operator==(const ApprovalGrant&) const = default;
};

void to_json(Json& out, const ApprovalGrant& grant);
// Throws Json::exception unless both keys hold arrays of strings.
void from_json(const Json& in, ApprovalGrant& grant);

// How a refused action reads, and the prompt sent when the user allows it.
struct ApprovalCopy {
    static std::string verb(const PermissionDenial& denial);
    static std::string target(const PermissionDenial& denial);
    static std::string followUp(const std::vector<PermissionDenial>& denials);
    // One line per folder and rule, for the "Always allow" tooltip.
    static std::string describe(const ApprovalGrant& grant);
};

}  // namespace vesk
