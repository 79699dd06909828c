#pragma once
// What the user allows after the agent's tool refused actions: extra folders the agent may reach
// and allowed-tool rules, as the agent tool's command-line arguments. A grant holds the files
// asked for; the folder of a file outside the project only when the user picks it (the tool
// reaches files outside its folder only through their folder). A picked folder lets the agent
// reach every file in it, so it grants every action asked inside it, and a folder holding an
// action the card cannot allow is not offered. Secret places, folders too broad to hand over and
// targets that could smuggle further rules into the list are never granted.

#include <string>
#include <vector>

#include "core/agents/agent_usage.h"
#include "core/base/json.h"

namespace vesk {

// How the approval card may allow one refused action.
struct ApprovalItem {
    enum class Kind {
        allowed,      // by its rule alone: a file inside the project, a command, a tool
        needsFolder,  // a file or folder outside the project, reachable only with `folder` picked
        refused,      // never allowed from the card; `refusal` says what to do instead
    };
    PermissionDenial denial;
    Kind kind = Kind::refused;
    std::string rule;
    std::string folder;
    std::string refusal;
    std::string path;  // the absolute file or folder a file tool asked for; empty for other tools
};

struct ApprovalGrant {
    std::vector<std::string> directories;
    std::vector<std::string> rules;

    static const std::vector<std::string>& fileTools();
    static const std::vector<std::string>& editTools();

    // One item per denial, in order. `home` is the user's home folder.
    static std::vector<ApprovalItem> items(const std::vector<PermissionDenial>& denials, const std::string& folder,
                                           const std::string& home);
    // The allowed items' rules, and of the items that need a folder those whose folder is picked.
    static ApprovalGrant make(const std::vector<ApprovalItem>& items, const std::vector<std::string>& pickedFolders);
    // The denials that `make` grants with these picks.
    static std::vector<PermissionDenial> granted(const std::vector<ApprovalItem>& items,
                                                 const std::vector<std::string>& pickedFolders);
    // Whether `make` grants `items[index]`: by its rule alone, or through a picked folder that holds it.
    static bool grants(const std::vector<ApprovalItem>& items, std::size_t index,
                       const std::vector<std::string>& pickedFolders);
    // The picks without every folder that would grant the item.
    static std::vector<std::string> withoutItem(std::vector<std::string> pickedFolders, const ApprovalItem& item);
    // The other items that picking the folder of `items[index]` grants with it.
    static std::vector<const ApprovalItem*> alsoGranted(const std::vector<ApprovalItem>& items, std::size_t index);
    // Whether a folder is too broad to hand to the agent: the root, a top-level folder, the home
    // folder or one of its parents, or a system folder.
    static bool isTooBroad(const std::string& folder, const std::string& home);

    // Whether the grant lets the agent change a file.
    bool edits() const;
    // Without the folders and file rules that are secret or too broad: what a stored grant may
    // hand over.
    ApprovalGrant withoutUnsafe(const std::string& home) const;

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
    // What else picking the folder of `items[index]` lets the agent do, as "also lets it read
    // outside.txt and write notes/plan.md" with paths below that folder; empty when nothing.
    static std::string alsoLets(const std::vector<ApprovalItem>& items, std::size_t index);
};

}  // namespace vesk
