/*
 * Keeps lasting grants in the preferences as a map from folder to `ApprovalGrant`. Each change
 * reads the whole map through `stored`, alters one entry and writes the map back, while `grant`
 * merges the entries that apply to a folder and filters the result.
 */
#include "core/approvals/project_approvals.h"

#include <algorithm>

#include <glib.h>

namespace vesk {

ProjectApprovals::ProjectApprovals(Preferences& defaults) : ProjectApprovals(defaults, g_get_home_dir()) {}

ProjectApprovals& ProjectApprovals::shared() {
    static ProjectApprovals approvals(Preferences::shared());
    return approvals;
}

std::map<std::string, ApprovalGrant> ProjectApprovals::stored() const {
    Json value = defaults.get<Json>(kKey, Json());
    if (!value.is_object()) return {};
    // One malformed entry makes the conversion throw, so the whole map then reads as empty.
    try {
        return value.get<std::map<std::string, ApprovalGrant>>();
    } catch (const Json::exception&) {
        return {};
    }
}

ApprovalGrant ProjectApprovals::grant(const std::string& folder) const {
    ApprovalGrant merged;
    // std::map keeps keys in ascending order, so parents come before their subfolders.
    for (const auto& [key, grant] : stored()) {
        // The closing "/" keeps a grant for "/work/app" from reaching "/work/apple".
        std::string prefix = key.ends_with("/") ? key : key + "/";
        if (key == folder || folder.starts_with(prefix)) merged = merged.merged(grant);
    }
    return merged.withoutUnsafe(home);
}

void ProjectApprovals::add(const ApprovalGrant& grant, const std::string& folder) {
    auto grants = stored();
    // A folder without an entry starts from an empty grant.
    grants[folder] = grants[folder].merged(grant.withoutUnsafe(home));
    write(grants);
}

void ProjectApprovals::remove(const std::string& folder) {
    auto grants = stored();
    if (grants.erase(folder) == 0) return;
    write(grants);
}

void ProjectApprovals::write(const std::map<std::string, ApprovalGrant>& grants) {
    defaults.setJson(kKey, Json(grants));
}

}  // namespace vesk
