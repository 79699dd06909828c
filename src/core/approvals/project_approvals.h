#pragma once
// The grants the user allowed always, per project folder, kept in the preferences under
// "VeskAlwaysAllowed" as one object from folder path to grant. Read afresh on every call; a
// value of the wrong shape reads as no grants and is replaced by the next grant stored. Secret
// places and folders too broad to hand over are neither stored nor handed out, also when a
// stored value holds them.

#include <map>
#include <string>

#include "core/approvals/approval_grant.h"
#include "core/files/preferences.h"

namespace vesk {

class ProjectApprovals {
public:
    static constexpr const char* kKey = "VeskAlwaysAllowed";

    // `home` is the user's home folder; its own name by default.
    explicit ProjectApprovals(Preferences& defaults);
    ProjectApprovals(Preferences& defaults, std::string home) : defaults(defaults), home(std::move(home)) {}
    static ProjectApprovals& shared();

    // The merged grants of the folder and of every parent folder stored, parents first.
    ApprovalGrant grant(const std::string& folder) const;
    // Merges the grant into the one stored under exactly this folder.
    void add(const ApprovalGrant& grant, const std::string& folder);
    // Forgets the grant stored under exactly this folder.
    void remove(const std::string& folder);
    std::map<std::string, ApprovalGrant> stored() const;

    Preferences& defaults;
    std::string home;

private:
    void write(const std::map<std::string, ApprovalGrant>& grants);
};

}  // namespace vesk
