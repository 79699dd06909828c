/*
 * Turns one agent request into the argument list for bubblewrap in two steps: folders() decides
 * what is shared and with which access, and arguments() writes that decision as mount options. The
 * order of the options matters, since bubblewrap applies mounts as they are listed and a later
 * mount covers an earlier one at the same place.
 */
#include "core/agents/claude_sandbox.h"

#include "core/agents/agent_command_line.h"

namespace vesk::claude_sandbox {
namespace {

// canonical() fails for a path that does not exist; the lexical form then stands in, so a missing
// folder still gives a path and no exception.
fs::path resolved(const fs::path& path) {
    std::error_code error;
    fs::path real = fs::canonical(path, error);
    return error ? path.lexically_normal() : real;
}

void append(std::vector<std::string>& to, std::initializer_list<std::string> items) { to.insert(to.end(), items); }

// The system folders, read-only; a merged-/usr link stays a link.
void systemFolders(std::vector<std::string>& args) {
    for (const char* folder : {"/usr", "/etc", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
        std::error_code error;
        if (fs::is_symlink(folder, error))
            append(args, {"--symlink", fs::read_symlink(folder, error).string(), folder});
        else if (fs::is_directory(folder, error)) append(args, {"--ro-bind", folder, folder});
    }
    // Name resolution reads resolv.conf where it points, often under /run.
    fs::path resolver = resolved("/etc/resolv.conf");
    // A target under /etc or /usr is already visible through the mounts above; one elsewhere, such
    // as a file under /run, needs its own bind.
    if (resolver.string().rfind("/etc/", 0) != 0 && resolver.string().rfind("/usr/", 0) != 0)
        append(args, {"--ro-bind-try", resolver.string(), resolver.string()});
    append(args, {"--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp"});
}

// The "-try" forms skip a source that does not exist, so an absent optional path does not stop the
// launch.
void bind(std::vector<std::string>& args, const fs::path& path, bool writable) {
    append(args, {writable ? "--bind-try" : "--ro-bind-try", path.string(), path.string()});
}

}  // namespace

Folders folders(const AgentRequest& request, const fs::path& executable, const fs::path& home,
                const std::optional<std::string>& configDirectory) {
    Folders shared;
    shared.workingDirectory = resolved(request.workingDirectory);
    shared.writable = request.profile == AgentProfile::task && request.access == AgentAccess::projectWrite;
    const auto& args = request.additionalArguments;
    // Reads neighbours as option and value; the bound keeps args[at + 1] in range, also for an
    // empty list.
    for (std::size_t at = 0; at + 1 < args.size(); ++at) {
        if (args[at] == "--add-dir") shared.granted.push_back(resolved(args[at + 1]));
        bool edits =
            args[at + 1].find("Edit(") != std::string::npos || args[at + 1].find("Write(") != std::string::npos;
        if (args[at] == "--allowedTools" && edits) shared.grantedWritable = true;
    }
    shared.grantedWritable = shared.grantedWritable || shared.writable;
    for (const auto& root : codex_sandbox::installRoots(executable, home)) shared.readable.emplace_back(root);
    for (const auto& path : request.sandboxShared) shared.readable.push_back(path);
    // A configured directory replaces both defaults under home, and an empty string counts as not
    // configured.
    if (configDirectory && !configDirectory->empty()) shared.configFiles = {resolved(*configDirectory)};
    else shared.configFiles = {home / ".claude", home / ".claude.json"};
    shared.temporaryFolder = request.temporaryFolder;
    return shared;
}

std::vector<std::string> arguments(const Folders& folders) {
    std::vector<std::string> args{"--die-with-parent", "--unshare-ipc", "--unshare-uts", "--unshare-cgroup-try"};
    systemFolders(args);
    for (const auto& path : folders.readable) bind(args, path, false);
    for (const auto& path : folders.configFiles) bind(args, path, true);
    if (folders.temporaryFolder) bind(args, *folders.temporaryFolder, true);
    for (const auto& path : folders.granted) bind(args, path, folders.grantedWritable);
    std::string project = folders.workingDirectory.string();
    // Bound without "-try", so bubblewrap fails when the project folder is missing. Coming after
    // the /tmp mount, a project below /tmp stays visible.
    append(args, {folders.writable ? "--bind" : "--ro-bind", project, project});
    append(args, {"--chdir", folders.workingDirectory.string(), "--"});
    return args;
}

}  // namespace vesk::claude_sandbox
