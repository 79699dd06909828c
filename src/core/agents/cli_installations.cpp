/*
 * Finds the executables of an agent tool, asks each for its version and judges the answers.
 * candidates() collects files from fixed folders, the login shell's search path (which
 * loginShellPath() can supply), package manager folders and the given path variable. discover()
 * then probes those files in parallel, preferred() picks one and versionProblem() words a
 * complaint when it is too old. A program that fails, times out or prints no version drops out at
 * the probe.
 */
#include "core/agents/cli_installations.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "core/agents/agent_environment.h"
#include "core/process/child_process.h"
#include "core/text/join.h"
#include "core/text/split.h"

namespace vesk {
namespace {

// Succeeds only when the whole text is a number: "12" gives 12, "rc1" gives nothing. from_chars
// does not accept a leading plus sign, so it is removed first.
std::optional<std::int64_t> decimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::string trimmed(std::string_view text, std::string_view blanks) {
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

// The pattern needs at least one dot, so "v20" holds no version, while "codex 1.2.3-rc.1" gives
// the release 1, 2, 3 and the prerelease labels "rc" and "1".
std::optional<CLIVersion> CLIVersion::parse(std::string_view text) {
    // Never destroyed: a discovery thread may still be reading a version while the process exits.
    static const std::regex& pattern = *new std::regex(R"(\d+(\.\d+)+(-[0-9A-Za-z.-]+)?)");
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_search(text.begin(), text.end(), match, pattern)) return std::nullopt;
    std::string found = match.str(0);
    CLIVersion version;
    // Without a dash this is npos, and substr(0, npos) then takes the whole match as the release.
    auto dash = found.find('-');
    std::string numeric = found.substr(0, dash);
    for (std::string_view piece : text::nonEmptyPieces(numeric, ".")) {
        std::int64_t value = 0;
        auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (error == std::errc() && end == piece.data() + piece.size()) version.release.push_back(value);
    }
    if (dash != std::string::npos) {
        auto labels = text::nonEmptyPieces(std::string_view(found).substr(dash + 1), ".");
        version.prerelease.assign(labels.begin(), labels.end());
    }
    return version;
}

std::string CLIVersion::description() const {
    std::string text = text::join(release, ".");
    if (!prerelease.empty()) text += "-" + text::join(prerelease, ".");
    return text;
}

// The shorter list is padded with zeros: 1.2 against 1.2.1 is equal twice, then 0 against 1 gives
// -1.
int CLIVersion::compare(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b) {
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        std::int64_t left = i < a.size() ? a[i] : 0;
        std::int64_t right = i < b.size() ? b[i] : 0;
        if (left != right) return left < right ? -1 : 1;
    }
    return 0;
}

bool CLIVersion::operator<(const CLIVersion& other) const {
    if (int order = compare(release, other.release)) return order == -1;
    // With equal releases, the one without a prerelease is the higher: 1.2.0-rc.1 comes before
    // 1.2.0.
    if (prerelease.empty()) return false;
    if (other.prerelease.empty()) return true;
    std::size_t i = 0;
    while (i < prerelease.size() && i < other.prerelease.size() && prerelease[i] == other.prerelease[i]) ++i;
    // One label list is the start of the other, so the shorter is lower: "rc" before "rc.1". Equal
    // lengths give false, as a strict ordering needs.
    if (i == prerelease.size() || i == other.prerelease.size()) return prerelease.size() < other.prerelease.size();
    // Two numeric labels compare as numbers, so rc.2 comes before rc.10, which a text comparison
    // would reverse. A number comes before a word, and two words compare as text.
    auto left = decimal(prerelease[i]);
    auto right = decimal(other.prerelease[i]);
    if (left && right) return *left < *right;
    if (left) return true;
    if (right) return false;
    return prerelease[i] < other.prerelease[i];
}

namespace cli_installations {
namespace {

const char* fileName(AgentProvider provider) { return provider == AgentProvider::codex ? "codex" : "claude"; }

// Relative entries are dropped, since what they name depends on the current folder. The pieces are
// never empty, so front() is valid.
void addAbsoluteEntries(std::vector<fs::path>& folders, const std::optional<std::string>& searchPath) {
    if (!searchPath) return;
    for (std::string_view entry : text::nonEmptyPieces(*searchPath, ":")) {
        if (entry.front() == '/') folders.emplace_back(entry);
    }
}

// The "prefix" that ~/.npmrc gives npm's global installs.
std::optional<fs::path> npmrcPrefix(const fs::path& home) {
    std::ifstream file(home / ".npmrc");
    std::string line;
    // A missing or unreadable file ends this loop at once and gives no prefix.
    while (std::getline(file, line)) {
        auto equals = line.find('=');
        if (equals == std::string::npos || trimmed(line.substr(0, equals), " \t") != "prefix") continue;
        std::string value = trimmed(line.substr(equals + 1), " \t\r");
        // The first "prefix" line settles the result: "~/npm" becomes the npm folder under home,
        // an absolute path is taken as it is, and another form gives nothing without reading on.
        if (value.rfind("~/", 0) == 0) return home / value.substr(2);
        if (!value.empty() && value.front() == '/') return fs::path(value);
        return std::nullopt;
    }
    return std::nullopt;
}

bool isExecutableFile(const fs::path& path) {
    std::error_code error;
    auto status = fs::status(path, error);
    // Folders are ruled out here because access() with X_OK also succeeds for a folder that may be
    // entered. status() follows links, so a link to a missing file is refused too.
    if (error || !fs::exists(status) || fs::is_directory(status)) return false;
    return ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

const CLIVersion& minimumVersion(AgentProvider provider) {
    // Never destroyed, as the version pattern: discovery threads compare with them.
    static const CLIVersion& codex = *new CLIVersion(*CLIVersion::parse("0.144.4"));
    static const CLIVersion& claude = *new CLIVersion(*CLIVersion::parse("2.1.261"));
    return provider == AgentProvider::codex ? codex : claude;
}

// The fixed folders are returned whether or not they exist; callers test the executable inside.
// The npm prefix follows them, and the nvm versions come last.
std::vector<fs::path> packageManagerFolders(const fs::path& home) {
    std::vector<fs::path> folders;
    for (const char* relative : {".volta/bin", ".bun/bin", ".npm-global/bin", ".local/share/pnpm", ".asdf/shims",
                                 ".local/share/fnm/aliases/default/bin"}) {
        folders.push_back(home / relative);
    }
    if (auto prefix = npmrcPrefix(home)) folders.push_back(*prefix / "bin");

    std::vector<std::pair<CLIVersion, fs::path>> versions;
    std::error_code error;
    // Without an nvm folder the iterator sets the error and the loop body never runs. The error
    // form of increment() keeps a failure while listing from throwing.
    for (fs::directory_iterator it(home / ".nvm/versions/node", error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.rfind('v', 0) != 0) continue;
        // A folder whose name starts with "v" but holds no readable version counts as 0.0, so it
        // sorts behind the real versions instead of being lost.
        versions.emplace_back(CLIVersion::parse(name).value_or(CLIVersion{{0, 0}, {}}), it->path() / "bin");
    }
    // The swapped comparison puts the newest first, so v22.1.0 is looked at before v20.11.0.
    std::stable_sort(versions.begin(), versions.end(), [](const auto& a, const auto& b) { return b.first < a.first; });
    for (auto& entry : versions) folders.push_back(std::move(entry.second));
    return folders;
}

std::vector<fs::path> candidates(AgentProvider provider, const fs::path& home, const std::optional<std::string>& pathVariable,
                                 const std::optional<std::string>& loginPath) {
    // The order of the folders carries through to the result, and preferred() keeps the earlier of
    // two equal versions, so moving a folder can change which copy is chosen.
    std::vector<fs::path> folders{home / ".local/bin"};
    if (provider == AgentProvider::claude) folders.push_back(home / ".claude/local");
    folders.emplace_back("/home/linuxbrew/.linuxbrew/bin");
    folders.push_back(home / ".linuxbrew/bin");
    folders.emplace_back("/usr/local/bin");
    addAbsoluteEntries(folders, loginPath);
    for (auto& folder : packageManagerFolders(home)) folders.push_back(std::move(folder));
    addAbsoluteEntries(folders, pathVariable);

    std::vector<fs::path> found;
    std::set<std::string> seen;
    for (const auto& folder : folders) {
        fs::path candidate = folder / fileName(provider);
        if (!isExecutableFile(candidate)) continue;
        std::error_code error;
        // Duplicates are recognised by the resolved file, but the path kept is the one found
        // first. If a link in ~/.local/bin and one in /usr/local/bin lead to the same file, only
        // the first is listed.
        fs::path key = fs::canonical(candidate, error);
        if (error) key = candidate.lexically_normal();
        if (seen.insert(key.string()).second) found.push_back(candidate);
    }
    return found;
}

std::optional<int> nodeMajorVersion(std::string_view output) {
    std::string text = trimmed(output, " \t\r\n");
    if (text.empty() || text.front() != 'v') return std::nullopt;
    std::size_t end = 1;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    // Needs at least one digit and allows at most four, which keeps stoi within range. For
    // "v20.20.2" the scan stops at index 3, and the two characters from index 1 give 20.
    if (end == 1 || end - 1 > 4) return std::nullopt;
    return std::stoi(text.substr(1, end - 1));
}

bool hasNode18(const fs::path& home, const std::optional<std::string>& pathVariable, const std::optional<std::string>& loginPath,
               const Environment& environment, double timeoutSeconds) {
    std::vector<fs::path> folders{home / ".local/bin", "/home/linuxbrew/.linuxbrew/bin", home / ".linuxbrew/bin", "/usr/local/bin"};
    addAbsoluteEntries(folders, loginPath);
    for (auto& folder : packageManagerFolders(home)) folders.push_back(std::move(folder));
    addAbsoluteEntries(folders, pathVariable);
    // Programs are asked one after another until one reports 18 or later; a failing or older node
    // does not end the search. Repeats are recognised by the spelling of the path, so a link and
    // its target are both asked.
    std::set<std::string> seen;
    for (const auto& folder : folders) {
        fs::path node = folder / "node";
        if (!isExecutableFile(node) || !seen.insert(node.lexically_normal().string()).second) continue;
        auto result = ChildProcess::captureSync(node, {"--version"}, agent_environment::forExecutable(node, environment),
                                                std::nullopt, timeoutSeconds);
        auto* capture = std::get_if<ChildProcess::Capture>(&result);
        if (!capture || capture->timedOut || capture->exit.status != 0) continue;
        if (auto major = nodeMajorVersion(capture->output); major && *major >= 18) return true;
    }
    return false;
}

std::optional<CLIInstallation> installationFromVersionOutput(AgentProvider provider, const fs::path& executable,
                                                             std::string_view output) {
    for (std::string_view line : text::nonEmptyPieces(output, "\n")) {
        std::string text = trimmed(line, " \t");
        if (text.empty()) continue;
        auto version = CLIVersion::parse(text);
        // Only the first line that is not blank is judged: when it holds no version, later lines
        // are not tried.
        if (!version) return std::nullopt;
        return CLIInstallation{provider, executable, version, text};
    }
    return std::nullopt;
}

std::optional<CLIInstallation> preferred(const std::vector<CLIInstallation>& installations) {
    if (installations.empty()) return std::nullopt;
    const CLIInstallation* best = &installations.front();
    for (const auto& entry : installations) {
        if (!entry.version) continue;
        // Only a strictly higher version replaces the best so far. From no version, 1.2.0 and 1.2
        // the result is 1.2.0: it beats the missing version, and 1.2 is not higher.
        if (!best->version || (*best->version != *entry.version && *best->version < *entry.version)) best = &entry;
    }
    return *best;
}

std::optional<std::string> versionProblem(const CLIInstallation& installation) {
    const CLIVersion& minimum = minimumVersion(installation.provider);
    std::string name = displayName(installation.provider);
    std::string update = installation.provider == AgentProvider::codex ? "codex update" : "claude update";
    if (!installation.version) return "Update " + name + " with " + update + " in a terminal, then check agents again.";
    // Only the release numbers count, so a prerelease of the minimum release is accepted:
    // 2.1.261-beta.1 passes against 2.1.261.
    if (CLIVersion::compare(installation.version->release, minimum.release) >= 0) return std::nullopt;
    return "Update " + name + " with " + update + " in a terminal to use it in Vesk. Vesk needs version " +
           minimum.description() + " or later; this computer has " + installation.version->description() + ".";
}

std::optional<std::string> pathBetweenMarkers(std::string_view output) {
    static const std::string_view marker = "__VESK_PATH__";
    // Startup files of the shell may print text of their own around the path, so only what stands
    // between the markers is used. The second search starts behind the first marker so that it
    // cannot find the same one again.
    auto first = output.find(marker);
    if (first == std::string_view::npos) return std::nullopt;
    auto start = first + marker.size();
    auto second = output.find(marker, start);
    if (second == std::string_view::npos) return std::nullopt;
    std::string path = trimmed(output.substr(start, second - start), " \t\r\n\v\f");
    if (path.empty()) return std::nullopt;
    return path;
}

std::optional<CLIInstallation> probe(const fs::path& executable, AgentProvider provider, const Environment& environment,
                                     double timeoutSeconds) {
    auto result = ChildProcess::captureSync(executable, {"--version"}, agent_environment::forExecutable(executable, environment),
                                            std::nullopt, timeoutSeconds);
    // get_if gives null when the result holds something other than a capture, so this must be
    // tested before the fields are read.
    auto* capture = std::get_if<ChildProcess::Capture>(&result);
    if (!capture || capture->timedOut || capture->exit.status != 0) return std::nullopt;
    return installationFromVersionOutput(provider, executable, capture->output);
}

std::vector<CLIInstallation> discover(AgentProvider provider, const std::vector<fs::path>& candidates,
                                      const Environment& environment, double timeoutSeconds) {
    // Sized before the threads start, so each one writes to its own slot without a lock and the
    // slots never move. The slots also keep the candidate order, whichever probe finishes first.
    std::vector<std::optional<CLIInstallation>> answers(candidates.size());
    std::vector<std::thread> probes;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // The index is captured by value because the loop goes on changing it. The rest is
        // captured by reference, which holds because all threads are joined before this function
        // returns.
        probes.emplace_back([&, i] { answers[i] = probe(candidates[i], provider, environment, timeoutSeconds); });
    }
    for (auto& thread : probes) thread.join();
    std::vector<CLIInstallation> found;
    for (auto& answer : answers) {
        if (answer) found.push_back(std::move(*answer));
    }
    return found;
}

std::optional<std::string> loginShellPath(const Environment& environment, const fs::path& home, double timeoutSeconds) {
    auto configured = environment.find("SHELL");
    // SHELL is used only when it is an absolute path; otherwise /bin/bash is asked.
    fs::path shell = configured != environment.end() && configured->second.rfind('/', 0) == 0 ? fs::path(configured->second)
                                                                                               : fs::path("/bin/bash");
    if (!isExecutableFile(shell)) return std::nullopt;
    Environment shellEnvironment = environment;
    shellEnvironment.insert_or_assign("HOME", home.string());
    // The shell runs as both login and interactive, since the search path may be set in the
    // startup files of either kind.
    auto result = ChildProcess::captureSync(
        shell, {"-l", "-i", "-c", "printf '__VESK_PATH__%s__VESK_PATH__' \"$PATH\""}, shellEnvironment, home, timeoutSeconds);
    auto* capture = std::get_if<ChildProcess::Capture>(&result);
    // The exit status is not considered here: output with both markers counts whatever the shell
    // returned.
    if (!capture || capture->timedOut) return std::nullopt;
    return pathBetweenMarkers(capture->output);
}

}  // namespace cli_installations
}  // namespace vesk
