#include "core/agents/agent_environment.h"

#include <set>

namespace fs = std::filesystem;

namespace vesk::agent_environment {
namespace {

const char* const fallbackPath = "/usr/bin:/bin";

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

bool isEnclosingSessionVariable(const std::string& name) {
    if (name == "CLAUDECODE") return true;
    if (startsWith(name, "CLAUDE_") && name != "CLAUDE_CONFIG_DIR") return true;
    return name == "CODEX_SANDBOX" || name == "CODEX_SANDBOX_NETWORK_DISABLED" || name == "CODEX_THREAD_ID";
}

std::optional<std::string> lookup(const Environment& environment, const std::string& name) {
    auto it = environment.find(name);
    if (it == environment.end()) return std::nullopt;
    return it->second;
}

}  // namespace

Environment child(const Environment& parent, const std::string& home, const std::optional<std::string>& claudeAuthMethod,
                  const std::optional<std::filesystem::path>& executable, const std::optional<std::string>& loginPath) {
    bool insideClaudeCode =
        parent.count("CLAUDECODE") || parent.count("CLAUDE_CODE_SESSION_ID") || parent.count("CLAUDE_CODE_ENTRYPOINT");
    Environment environment;
    for (const auto& [name, value] : parent) {
        if (!isEnclosingSessionVariable(name)) environment.emplace(name, value);
    }
    if (insideClaudeCode) environment.erase("ANTHROPIC_BASE_URL");
    if (claudeAuthMethod && *claudeAuthMethod == subscriptionMethod) {
        for (const char* name : {"ANTHROPIC_API_KEY", "ANTHROPIC_AUTH_TOKEN", "ANTHROPIC_BASE_URL"}) environment.erase(name);
    }
    environment["PATH"] = joinedPath({(fs::path(home) / ".local/bin").string(), std::string(linuxbrewBin), std::string("/usr/local/bin"),
                                      loginPath, lookup(parent, "PATH").value_or(fallbackPath)});
    environment.insert_or_assign("NO_COLOR", std::string("1"));
    if (executable) return forExecutable(*executable, std::move(environment));
    return environment;
}

Environment forExecutable(const std::filesystem::path& executable, Environment environment) {
    std::string path = lookup(environment, "PATH").value_or(fallbackPath);
    environment["PATH"] = joinedPath({executable.parent_path().string(), path});
    return environment;
}

std::string joinedPath(const std::vector<std::optional<std::string>>& parts) {
    std::set<std::string> seen;
    std::string joined;
    for (const auto& part : parts) {
        if (!part) continue;
        std::size_t start = 0;
        while (start <= part->size()) {
            std::size_t end = part->find(':', start);
            if (end == std::string::npos) end = part->size();
            std::string entry = part->substr(start, end - start);
            if (!entry.empty() && seen.insert(entry).second) {
                if (!joined.empty()) joined += ':';
                joined += entry;
            }
            start = end + 1;
        }
    }
    return joined;
}

}  // namespace vesk::agent_environment
