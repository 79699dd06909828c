/*
 * Builds the environment an agent tool is started with, from the parent's variables. child copies
 * the variables that passes allows, removes those of an enclosing agent session and those that
 * conflict with the sign-in method, then rebuilds PATH through joinedPath. The filter is an
 * allowlist, so a variable that is not listed or named by the caller does not reach the tool.
 * forExecutable is the last step when the tool's location is known, and puts its folder at the
 * front of PATH.
 */
#include "core/agents/agent_environment.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

namespace fs = std::filesystem;

namespace vesk::agent_environment {
namespace {

// Used when PATH is absent; a PATH that is set but empty does not bring it in.
const char* const fallbackPath = "/usr/bin:/bin";

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// Variables that describe the session Vesk itself was started from. CLAUDE_CONFIG_DIR is spared
// because it is a user's setting and claudeOwn lets it through.
bool isEnclosingSessionVariable(const std::string& name) {
    if (name == "CLAUDECODE") return true;
    if (startsWith(name, "CLAUDE_") && name != "CLAUDE_CONFIG_DIR") return true;
    return name == "CODEX_SANDBOX" || name == "CODEX_SANDBOX_NETWORK_DISABLED" || name == "CODEX_THREAD_ID";
}

// A name, or with a trailing "*" every name that begins with what comes before it.
bool matches(const std::string& name, std::string_view pattern) {
    // "LC_*" matches "LC_ALL" and also the bare "LC_". A pattern without the star has to match the
    // whole name.
    if (pattern.ends_with('*')) return startsWith(name, pattern.substr(0, pattern.size() - 1));
    return name == pattern;
}

template <std::size_t N>
bool listed(const std::string& name, const std::array<std::string_view, N>& patterns) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](std::string_view pattern) { return matches(name, pattern); });
}

// The system's, the locale's, the proxy's and the certificates' variables.
constexpr std::array<std::string_view, 29> everyTool{"PATH",
                                                     "HOME",
                                                     "USER",
                                                     "LOGNAME",
                                                     "SHELL",
                                                     "LANG",
                                                     "LANGUAGE",
                                                     "LC_*",
                                                     "TERM",
                                                     "TZ",
                                                     "http_proxy",
                                                     "HTTP_PROXY",
                                                     "https_proxy",
                                                     "HTTPS_PROXY",
                                                     "no_proxy",
                                                     "NO_PROXY",
                                                     "all_proxy",
                                                     "ALL_PROXY",
                                                     "ftp_proxy",
                                                     "FTP_PROXY",
                                                     "SSL_CERT_FILE",
                                                     "SSL_CERT_DIR",
                                                     "NODE_EXTRA_CA_CERTS",
                                                     "XDG_CONFIG_HOME",
                                                     "XDG_CACHE_HOME",
                                                     "XDG_DATA_HOME",
                                                     "XDG_STATE_HOME",
                                                     "XDG_CONFIG_DIRS",
                                                     "XDG_DATA_DIRS"};

// What Claude Code reads for its sign-in, endpoint, models and reporting.
constexpr std::array<std::string_view, 5> claudeOwn{"ANTHROPIC_*", "CLAUDE_CONFIG_DIR", "DISABLE_TELEMETRY",
                                                    "DISABLE_ERROR_REPORTING", "DISABLE_AUTOUPDATER"};

// What codex reads for its sign-in, endpoint and home.
constexpr std::array<std::string_view, 4> codexOwn{"OPENAI_*", "CODEX_HOME", "CODEX_API_KEY", "CODEX_CA_CERTIFICATE"};

std::optional<std::string> lookup(const Environment& environment, const std::string& name) {
    auto it = environment.find(name);
    if (it == environment.end()) return std::nullopt;
    return it->second;
}

}  // namespace

// A name passes through the common list, the list of the given provider, or the caller's named
// list. Names from the caller are compared exactly, so a "*" there has no special meaning.
// OPENAI_* variables do not reach claude unless named, nor ANTHROPIC_* ones codex.
bool passes(const std::string& name, AgentProvider provider, const std::vector<std::string>& named) {
    if (listed(name, everyTool)) return true;
    if (provider == AgentProvider::claude ? listed(name, claudeOwn) : listed(name, codexOwn)) return true;
    return std::find(named.begin(), named.end(), name) != named.end();
}

Environment child(AgentProvider provider, const Environment& parent, const std::string& home,
                  const std::optional<std::string>& claudeAuthMethod,
                  const std::optional<std::filesystem::path>& executable, const std::optional<std::string>& loginPath,
                  const std::vector<std::string>& named) {
    // Read from the parent, since the copy below drops all three of these markers.
    bool insideClaudeCode =
        parent.count("CLAUDECODE") || parent.count("CLAUDE_CODE_SESSION_ID") || parent.count("CLAUDE_CODE_ENTRYPOINT");
    Environment environment;
    for (const auto& [name, value] : parent) {
        // The session check comes first and cannot be overridden: CLAUDECODE is dropped even when
        // the caller names it.
        if (!isEnclosingSessionVariable(name) && passes(name, provider, named)) environment.emplace(name, value);
    }
    // Inside a Claude Code session this address may belong to that session, so it is not handed
    // on, even if named.
    if (insideClaudeCode) environment.erase("ANTHROPIC_BASE_URL");
    if (claudeAuthMethod && *claudeAuthMethod == subscriptionMethod) {
        // With the subscription method, keys, tokens or an endpoint left in the environment could
        // take the place of the subscription sign-in. They are erased after the copy so that named
        // variables are covered too.
        for (const char* name : {"ANTHROPIC_API_KEY", "ANTHROPIC_AUTH_TOKEN", "ANTHROPIC_BASE_URL"}) environment.erase(name);
    }
    // Earlier entries win: the user's own bin folder, the two usual install folders, the login
    // shell's path, then the parent's. This replaces the PATH that was copied above.
    environment["PATH"] = joinedPath({(fs::path(home) / ".local/bin").string(), std::string(linuxbrewBin), std::string("/usr/local/bin"),
                                      loginPath, lookup(parent, "PATH").value_or(fallbackPath)});
    environment.insert_or_assign("NO_COLOR", std::string("1"));
    if (executable) return forExecutable(*executable, std::move(environment));
    return environment;
}

// Puts the executable's folder first, so programs installed beside it are found before others of
// the same name. With "/o/bin/codex", a PATH of "/usr/bin:/o/bin" becomes "/o/bin:/usr/bin".
Environment forExecutable(const std::filesystem::path& executable, Environment environment) {
    std::string path = lookup(environment, "PATH").value_or(fallbackPath);
    environment["PATH"] = joinedPath({executable.parent_path().string(), path});
    return environment;
}

// Joins the parts in order, skips absent ones and keeps the first place of a repeated entry. The
// parts "/a:/b", none and "/b::/c" give "/a:/b:/c".
std::string joinedPath(const std::vector<std::optional<std::string>>& parts) {
    std::set<std::string> seen;
    std::string joined;
    for (const auto& part : parts) {
        if (!part) continue;
        std::size_t start = 0;
        // start may equal the size, after a trailing colon or for an empty part; substr then gives
        // an empty entry and the loop ends on the next step.
        while (start <= part->size()) {
            std::size_t end = part->find(':', start);
            if (end == std::string::npos) end = part->size();
            std::string entry = part->substr(start, end - start);
            // Empty entries are dropped because PATH lookup treats them as the current directory,
            // which would let programs in the working folder be run by name.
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
