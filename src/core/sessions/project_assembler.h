#pragma once
// Turns parsed session logs into projects: one per repository main checkout, working folder or
// imported folder, limited to folders that may become projects.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/gittool/git_tool.h"
#include "core/sessions/records.h"
#include "core/sessions/session_log_parser.h"

namespace vesk {

// Which folders may become projects: never "/", the home folder, hidden folders in it, temporary
// or excluded folders, unless the user imported them.
struct ProjectPathFilter {
    std::string home;
    std::vector<std::string> excludedRoots;
    std::vector<std::string> importedRoots;

    bool allows(std::string_view path) const;

    // The home folder, its "Library", the temporary roots and the extra roots, normalised.
    static ProjectPathFilter standard(std::string_view home, const std::vector<std::string>& extraRoots,
                                      const std::vector<std::string>& temporaryRoots);
    // /tmp, /var/tmp, /dev/shm, /run/user and $TMPDIR (as given and normalised), sorted, no repeats.
    static std::vector<std::string> temporaryRoots();
    // The part of `path` below `root`, or nothing when it is not strictly below.
    static std::optional<std::string> relative(std::string_view path, std::string_view root);
};

namespace ProjectAssembler {

struct Record {
    AgentSession session;
    std::string cwd;  // normal form
    bool cwdExists = false;
    std::optional<GitLocation> location;
};

AgentSession session(AgentProvider provider, const SessionLogHeader& header, const SessionLogTitles& titles,
                     const std::optional<std::string>& threadName, Date modifiedAt, const std::string& filePath);

// "Untitled session · " and the date's abbreviated month and day in the user's locale.
std::string untitled(Date date);

// `leftOut`, when given, receives the working folders of sessions no project takes, sorted, once each.
std::vector<AgentProject> assemble(const std::vector<Record>& records, ProjectPathFilter filter,
                                   const std::vector<ProjectImport>& imports, std::vector<std::string>* leftOut = nullptr);

// Newest `modifiedAt` first; equal times by ascending path.
void sortProjects(std::vector<AgentProject>& projects);

}  // namespace ProjectAssembler
}  // namespace vesk
