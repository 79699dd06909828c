#pragma once
// Which folders may be a project: an agent sent to a project reads all of its folder, so the
// root, the home folder and a folder that holds (or lies in) a place keeping keys or passwords
// never are one, whether added, imported or found in an agent's session logs.

#include <optional>
#include <string>

namespace vesk::project_folders {

// Why `folder` cannot be a project, a sentence that says what to choose instead; none for a
// folder that can. Links are resolved, so a link to the home folder is refused as the home folder.
std::optional<std::string> refusal(const std::string& folder, const std::string& home);

}  // namespace vesk::project_folders
