#include "core/timeline/tool_step.h"

#include <algorithm>
#include <array>
#include <set>

#include <glib.h>

#include "core/base/json.h"
#include "core/text/split.h"
#include "core/timeline/thread_timeline.h"
#include "core/wording/path_format.h"

namespace vesk {

namespace {

using Kind = ToolCall::Kind;

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string home() { return g_get_home_dir(); }

bool within(const std::string& path, const std::string& folder) {
    std::string prefix = folder.back() == '/' ? folder : folder + "/";
    return path == folder || startsWith(path, prefix);
}

// The absolute paths an error line names ("cat: /a/b: No such…", "ls: cannot access '~/b': …"),
// "~" read as `home`; each ends at a quote, a colon or a blank.
std::vector<std::string> namedPaths(const std::string& line, const std::string& home) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < line.size(); ++at) {
        bool starts = at == 0 || std::string_view(" '\"`(").find(line[at - 1]) != std::string_view::npos;
        bool tilde = line.compare(at, 2, "~/") == 0;
        if (!starts || (line[at] != '/' && !tilde)) continue;
        std::size_t end = line.find_first_of(" '\"`:)", at);
        std::string path = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
        out.push_back(tilde ? home + path.substr(1) : path);
        at = end == std::string::npos ? line.size() : end;
    }
    return out;
}

std::string lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1));
}

// Only spaces and tabs, Unicode space separators included.
bool isSpacesOnly(std::string_view line) {
    const char* at = line.data();
    const char* end = at + line.size();
    while (at < end) {
        gunichar c = g_utf8_get_char_validated(at, end - at);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return false;
        if (c != '\t' && g_unichar_type(c) != G_UNICODE_SPACE_SEPARATOR) return false;
        at = g_utf8_next_char(at);
    }
    return true;
}

std::vector<std::string> visibleLines(const std::optional<std::string>& text) {
    if (!text) return {};
    std::vector<std::string> kept;
    for (std::string_view line : text::lines(*text))
        if (!isSpacesOnly(line)) kept.emplace_back(line);
    return kept;
}

std::string replacingAll(std::string text, const std::string& from) {
    if (from.empty()) return text;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) text.erase(at, from.size());
    return text;
}

}  // namespace

std::optional<std::string> urlHost(const std::string& address) {
    GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return std::nullopt;
    std::optional<std::string> host;
    if (const char* name = g_uri_get_host(uri); name && *name) host = name;
    g_uri_unref(uri);
    return host;
}

bool ToolStep::isBrowserCall(const ToolCall& call) {
    return startsWith(call.name, "mcp__vesk_browser__") || startsWith(call.summary, "vesk_browser \u00b7");
}

std::string ToolStep::verb(const ToolCall& call) {
    bool running = call.status == ToolCall::Status::running;
    auto pick = [running](const char* now, const char* finished) { return std::string(running ? now : finished); };
    if (isBrowserCall(call)) return pick("Opening", "Opened");
    switch (call.kind) {
    case Kind::shell: return pick("Running", "Ran");
    case Kind::fileChange: {
        bool creates = call.files.size() == 1 && call.files[0].change &&
                       (*call.files[0].change == "add" || *call.files[0].change == "write");
        return creates ? pick("Creating", "Created") : pick("Editing", "Edited");
    }
    case Kind::read: return pick("Reading", "Read");
    case Kind::search: return pick("Searching", "Searched");
    case Kind::web: return pick("Searching", startsWith(call.summary, "http") ? "Opened" : "Searched");
    case Kind::todo: return "Planned";
    case Kind::agent: return pick("Delegating", "Delegated");
    case Kind::mcp:
    case Kind::other: return pick("Using", "Used");
    }
    return "Used";
}

std::string ToolStep::target(const ToolCall& call, const std::optional<std::string>& folder) {
    if (isBrowserCall(call))
        if (auto url = argument("url", call)) return *url;
    switch (call.kind) {
    case Kind::search: return folder ? replacingAll(call.summary, " in " + *folder) : call.summary;
    case Kind::fileChange:
        if (call.files.empty()) return relative(call.summary, folder);
        if (call.files.size() == 1) return relative(call.files[0].path, folder);
        return relative(call.files[0].path, folder) + " and " + std::to_string(call.files.size() - 1) + " more";
    case Kind::read: return relative(call.summary, folder);
    default: return call.summary;
    }
}

std::string ToolStep::shortTarget(const ToolCall& call) {
    if (isBrowserCall(call))
        if (auto url = argument("url", call)) return urlHost(*url).value_or(*url);
    switch (call.kind) {
    case Kind::fileChange:
    case Kind::read: return lastComponent(call.files.empty() ? call.summary : call.files[0].path);
    case Kind::web: return urlHost(call.summary).value_or(call.summary);
    default: return call.summary;
    }
}

std::string ToolStep::commandName(std::string_view command) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (words.size() < 2) {
        at = command.find_first_not_of(" \t\r\n\v\f", at);
        if (at == std::string_view::npos) break;
        std::size_t end = command.find_first_of(" \t\r\n\v\f", at);
        words.emplace_back(command.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        at = end;
    }
    if (words.empty()) return "a command";
    if (words.size() == 1 || startsWith(words[1], "-")) return words[0];
    static const std::set<std::string> kTwoWords = {"npm", "pnpm", "yarn", "git", "swift", "cargo", "go",
                                                    "make", "npx", "bun", "python3", "python", "uv"};
    return kTwoWords.contains(words[0]) ? words[0] + " " + words[1] : words[0];
}

std::optional<std::string> ToolStep::argument(std::string_view key, const ToolCall& call) {
    auto input = json::parse(call.inputPreview);
    if (!input) return std::nullopt;
    const Json* value = json::member(*input, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::string ToolStep::relative(const std::string& path, const std::optional<std::string>& folder) {
    if (folder && !folder->empty()) {
        std::string prefix = folder->back() == '/' ? *folder : *folder + "/";
        if (startsWith(path, prefix)) return path.substr(prefix.size());
    }
    return PathFormat::shortened(path, home());
}

std::vector<std::string> ToolStep::head(const std::optional<std::string>& text, std::size_t count) {
    auto kept = visibleLines(text);
    if (kept.size() > count) kept.resize(count);
    return kept;
}

std::optional<std::string> ToolStep::hiddenRead(const ToolCall& call, const std::string& folder,
                                                const std::string& home, AgentAccess access) {
    if (call.status != ToolCall::Status::failed || folder.empty() || home.empty()) return std::nullopt;
    for (const auto& line : visibleLines(call.resultPreview)) {
        if (line.find("No such file or directory") == std::string::npos) continue;
        for (const auto& path : namedPaths(line, home)) {
            if (within(path, home) && !within(path, folder))
                return access == AgentAccess::readOnly ? "Outside the project: read-only tasks see only their folder"
                                                       : "Outside the project: tasks see only their folder";
        }
    }
    return std::nullopt;
}

std::vector<std::string> ToolStep::tail(const std::optional<std::string>& text, std::size_t count) {
    auto kept = visibleLines(text);
    if (kept.size() > count) kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(count));
    return kept;
}

std::string ToolStep::symbol(const ToolCall& call) {
    if (isBrowserCall(call)) return "globe";
    switch (call.kind) {
    case Kind::shell: return "terminal";
    case Kind::fileChange: return "pencil";
    case Kind::read: return "doc";
    case Kind::search: return "magnifyingglass";
    case Kind::web: return "globe";
    case Kind::todo: return "checklist";
    case Kind::agent: return "person.2";
    case Kind::mcp:
    case Kind::other: return "wrench.adjustable";
    }
    return "wrench.adjustable";
}

std::string ToolGroup::liveTitle() const {
    const ToolCall* call = runningCall();
    if (!call && !calls.empty()) call = &calls.back();
    if (!call) return "Working";
    return ToolStep::verb(*call) + " " + ToolStep::shortTarget(*call);
}

std::vector<std::string> ToolGroup::stepSymbols() const {
    std::vector<std::string> symbols;
    for (std::size_t i = 0; i < calls.size() && i < 6; ++i) symbols.push_back(ToolStep::symbol(calls[i]));
    return symbols;
}

std::string ToolGroup::summary() const {
    std::vector<std::string> phrases;
    std::vector<std::string> edited;
    std::vector<std::string> refused;  // edits that failed or were not allowed: nothing was written
    int commands = 0;
    int pages = 0;
    const ToolCall* firstCommand = nullptr;
    for (const auto& call : calls) {
        if (call.kind == Kind::fileChange) {
            auto& into = call.status == ToolCall::Status::failed ? refused : edited;
            if (call.files.empty()) into.push_back(call.summary);
            for (const auto& file : call.files) into.push_back(file.path);
        }
        if (call.kind == Kind::shell && commands++ == 0) firstCommand = &call;
        if (ToolStep::isBrowserCall(call) || call.kind == Kind::web) ++pages;
    }
    auto distinct = [](const std::vector<std::string>& paths, const std::vector<std::string>& except) {
        std::vector<std::string> kept;
        for (const auto& path : paths)
            if (std::find(kept.begin(), kept.end(), path) == kept.end() &&
                std::find(except.begin(), except.end(), path) == except.end())
                kept.push_back(path);
        return kept;
    };
    std::vector<std::string> written = distinct(edited, {});
    std::vector<std::string> unwritten = distinct(refused, written);

    if (written.size() == 1) phrases.push_back("edited " + lastComponent(written[0]));
    if (written.size() > 1) phrases.push_back("edited " + std::to_string(written.size()) + " files");
    if (unwritten.size() == 1) phrases.push_back("could not edit " + lastComponent(unwritten[0]));
    if (unwritten.size() > 1) phrases.push_back("could not edit " + std::to_string(unwritten.size()) + " files");
    if (commands == 1) phrases.push_back("ran " + ToolStep::commandName(firstCommand->summary));
    if (commands > 1) phrases.push_back("ran " + std::to_string(commands) + " commands");
    if (pages == 1) phrases.push_back("opened a page");
    if (pages > 1) phrases.push_back("opened " + std::to_string(pages) + " pages");

    if (phrases.empty()) {
        bool exploring = std::all_of(calls.begin(), calls.end(),
                                     [](const ToolCall& c) { return c.kind == Kind::read || c.kind == Kind::search; });
        if (exploring) return "Explored the code";
        std::vector<const ToolCall*> tools;
        for (const auto& call : calls) {
            bool toolKind = call.kind == Kind::mcp || call.kind == Kind::todo || call.kind == Kind::agent ||
                            call.kind == Kind::other;
            if (toolKind && !ToolStep::isBrowserCall(call)) tools.push_back(&call);
        }
        if (tools.size() == 1) phrases.push_back("used " + ToolStep::target(*tools[0], std::nullopt));
        if (tools.size() > 1) phrases.push_back("used " + std::to_string(tools.size()) + " tools");
    }
    if (phrases.empty()) return {};
    std::string joined = phrases[0];
    if (phrases.size() > 1) joined += " and " + phrases[1];
    joined[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(joined[0])));
    return joined;
}

}  // namespace vesk
