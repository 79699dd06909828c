#include "core/approvals/approval_grant.h"

#include <algorithm>
#include <filesystem>

#include <glib.h>

#include "core/wording/path_format.h"

namespace vesk {

namespace {

namespace fs = std::filesystem;

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

void addOnce(std::vector<std::string>& list, const std::string& value) {
    if (!contains(list, value)) list.push_back(value);
}

// Absolute, with "/", "." and ".." resolved lexically and no trailing "/".
std::string standardized(const fs::path& path) {
    std::string text = fs::path(path).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool isInside(const std::string& path, const std::string& folder) {
    return path == folder || path.starts_with(folder == "/" ? folder : folder + "/");
}

// A rule's text that would end the rule early or start another one in the joined list.
bool canBreakRules(std::string_view text) {
    return text.find_first_of(",()\r\n") != std::string_view::npos || text.empty();
}

std::string defaultHome() { return g_get_home_dir(); }

std::optional<std::string> hostOf(const std::string& address) {
    GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return std::nullopt;
    std::optional<std::string> host;
    std::string scheme = g_uri_get_scheme(uri);
    const char* name = g_uri_get_host(uri);
    if ((scheme == "http" || scheme == "https") && name && *name) host = name;
    g_uri_unref(uri);
    return host;
}

}  // namespace

const std::vector<std::string>& ApprovalGrant::fileTools() {
    static const std::vector<std::string> tools = {"Read", "Edit", "Write", "MultiEdit", "NotebookEdit", "Glob", "Grep", "LS"};
    return tools;
}

const std::vector<std::string>& ApprovalGrant::editTools() {
    static const std::vector<std::string> tools = {"Edit", "Write", "MultiEdit", "NotebookEdit"};
    return tools;
}

bool ApprovalGrant::isTooBroad(const std::string& folder, const std::string& home) {
    std::string path = standardized(folder);
    if (path == "/" || std::count(path.begin(), path.end(), '/') <= 1) return true;
    if (!home.empty() && isInside(standardized(home), path)) return true;
    for (const char* system : {"/etc", "/usr", "/var", "/proc", "/sys", "/dev", "/boot", "/run"})
        if (isInside(path, system)) return true;
    return false;
}

ApprovalGrant ApprovalGrant::make(const std::vector<PermissionDenial>& denials, const std::string& folder) {
    return make(denials, folder, defaultHome());
}

ApprovalGrant ApprovalGrant::make(const std::vector<PermissionDenial>& denials, const std::string& folder,
                                  const std::string& home) {
    std::string root = standardized(fs::absolute(folder.empty() ? fs::path("/") : fs::path(folder)));
    ApprovalGrant grant;
    for (const auto& denial : denials) {
        const std::string& tool = denial.toolName;
        bool hasTarget = denial.target && !denial.target->empty();
        if (contains(fileTools(), tool)) {
            if (!hasTarget) continue;
            std::string target = *denial.target;
            if (target == "~" || target.starts_with("~/")) target = home + target.substr(1);
            std::string path = standardized(target.starts_with("/") ? fs::path(target) : fs::path(root) / target);
            if (!isInside(path, root)) {
                std::error_code error;
                std::string directory =
                    fs::is_directory(path, error) ? path : standardized(fs::path(path).parent_path());
                if (!isTooBroad(directory, home)) addOnce(grant.directories, directory);
            }
            if (!canBreakRules(path))
                addOnce(grant.rules, std::string(contains(editTools(), tool) ? "Edit" : "Read") + "(/" + path + ")");
        } else if (tool == "Bash") {
            if (hasTarget && !canBreakRules(*denial.target)) addOnce(grant.rules, "Bash(" + *denial.target + ")");
        } else if (tool == "WebFetch") {
            if (auto host = hasTarget ? hostOf(*denial.target) : std::nullopt; host && !canBreakRules(*host))
                addOnce(grant.rules, "WebFetch(domain:" + *host + ")");
        } else if (!canBreakRules(tool) && tool.find_first_of(" \t") == std::string::npos) {
            addOnce(grant.rules, tool);
        }
    }
    return grant;
}

bool ApprovalGrant::needsEdits(const std::vector<PermissionDenial>& denials) {
    return std::any_of(denials.begin(), denials.end(),
                       [](const PermissionDenial& denial) { return contains(editTools(), denial.toolName); });
}

std::vector<std::string> ApprovalGrant::arguments() const {
    std::vector<std::string> arguments;
    for (const auto& directory : directories) {
        arguments.push_back("--add-dir");
        arguments.push_back(directory);
    }
    if (!rules.empty()) {
        std::string joined;
        for (const auto& rule : rules) joined += (joined.empty() ? "" : ",") + rule;
        arguments.push_back("--allowedTools");
        arguments.push_back(joined);
    }
    return arguments;
}

ApprovalGrant ApprovalGrant::merged(const ApprovalGrant& other) const {
    ApprovalGrant union_ = *this;
    for (const auto& directory : other.directories) addOnce(union_.directories, directory);
    for (const auto& rule : other.rules) addOnce(union_.rules, rule);
    return union_;
}

void to_json(Json& out, const ApprovalGrant& grant) {
    out = Json{{"directories", grant.directories}, {"rules", grant.rules}};
}

void from_json(const Json& in, ApprovalGrant& grant) {
    ApprovalGrant read;
    in.at("directories").get_to(read.directories);
    in.at("rules").get_to(read.rules);
    grant = std::move(read);
}

std::string ApprovalCopy::verb(const PermissionDenial& denial) {
    const std::string& tool = denial.toolName;
    if (tool == "Read" || tool == "LS") return "read";
    if (tool == "Edit" || tool == "MultiEdit" || tool == "NotebookEdit") return "edit";
    if (tool == "Write") return "write";
    if (tool == "Glob" || tool == "Grep") return "search";
    if (tool == "Bash") return "run";
    if (tool == "WebFetch") return "open";
    return "use";
}

std::string ApprovalCopy::target(const PermissionDenial& denial) {
    std::string text = denial.target.value_or(denial.summary);
    if (denial.toolName == "Bash") return text;
    return PathFormat::shortened(text, defaultHome());
}

std::string ApprovalCopy::followUp(const std::vector<PermissionDenial>& denials) {
    if (denials.empty()) return "Go ahead with the action you asked for, then continue the task.";
    std::string text = "Go ahead: " + verb(denials[0]) + " " + target(denials[0]);
    if (denials.size() >= 2) {
        std::size_t others = denials.size() - 1;
        text += " and the " + std::to_string(others) + " other " + (others == 1 ? "action" : "actions") + " you asked for";
    }
    return text + ". Then continue the task.";
}

std::string ApprovalCopy::describe(const ApprovalGrant& grant) {
    std::string text;
    for (const auto& directory : grant.directories) text += (text.empty() ? "" : "\n") + ("Folder " + directory);
    for (const auto& rule : grant.rules) text += (text.empty() ? "" : "\n") + rule;
    return text;
}

}  // namespace vesk
