#include <algorithm>
#include <charconv>
#include <future>

#include <glib.h>

#include "core/localfile/background_io.h"
#include "core/projectindex/plain_lines.h"
#include "core/projectindex/project_indexer.h"
#include "core/sessions/session_text.h"
#include "core/text/split.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

template <class Number>
std::optional<Number> decimal(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::vector<GitCommit> commitsOf(const std::optional<GitTool::Output>& output) {
    std::vector<GitCommit> commits;
    if (!output || output->status != 0) return commits;
    for (auto line : text::nonEmptyPieces(output->text, "\n")) {
        auto separator = line.find('\x1f');
        if (separator == std::string_view::npos) continue;
        auto seconds = decimal<std::int64_t>(line.substr(0, separator));
        if (!seconds) continue;
        std::string subject(plain_lines::trimmed(line.substr(separator + 1)));
        commits.push_back({dateFromUnixSeconds(static_cast<double>(*seconds)), SessionText::truncate(subject, 90)});
        if (commits.size() == 5) break;
    }
    return commits;
}

std::int64_t countOf(const std::optional<GitTool::Output>& output) {
    if (!output || output->status != 0) return 0;
    return decimal<std::int64_t>(unicode::trimmed(output->text)).value_or(0);
}

std::optional<std::string> remoteOf(const std::optional<GitTool::Output>& output) {
    if (!output || output->status != 0) return std::nullopt;
    std::optional<std::string> first;
    for (auto line : text::nonEmptyPieces(output->text, "\n")) {
        line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
        auto space = line.find(' ');
        if (space == std::string_view::npos) continue;
        std::string address(line.substr(space + 1));
        if (line.substr(0, space) == "remote.origin.url") return ProjectIndexer::sanitizedRemote(address);
        if (!first) first = address;
    }
    return first ? std::optional(ProjectIndexer::sanitizedRemote(*first)) : std::nullopt;
}

bool validScheme(std::string_view scheme) {
    if (scheme.empty() || !g_ascii_isalpha(scheme[0])) return false;
    return std::all_of(scheme.begin(), scheme.end(),
                       [](char c) { return g_ascii_isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

}  // namespace

std::string ProjectIndexer::sanitizedRemote(const std::string& address) {
    auto schemeEnd = address.find("://");
    if (schemeEnd == std::string::npos || !validScheme(std::string_view(address).substr(0, schemeEnd))) return address;
    std::string scheme = unicode::lowercased(address.substr(0, schemeEnd));
    bool web = scheme == "http" || scheme == "https";
    std::size_t authorityStart = schemeEnd + 3;
    std::size_t authorityEnd = std::min(address.find_first_of("/?#", authorityStart), address.size());
    std::string_view authority = std::string_view(address).substr(authorityStart, authorityEnd - authorityStart);
    std::string result = address;
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        std::string_view userinfo = authority.substr(0, at);
        GUri* uri = g_uri_parse(address.c_str(), GUriFlags(G_URI_FLAGS_HAS_PASSWORD | G_URI_FLAGS_ENCODED), nullptr);
        bool parsed = uri && g_uri_get_host(uri) && *g_uri_get_host(uri);
        if (uri) g_uri_unref(uri);
        auto colon = userinfo.find(':');
        if (parsed && !web && colon != std::string_view::npos && colon > 0) {
            result.erase(authorityStart + colon, at - colon);  // keeps "user@"
        } else if (!parsed || web || colon != std::string_view::npos) {
            result.erase(authorityStart, at + 1);
        }
    }
    if (web) {
        auto query = result.find('?');
        if (query != std::string::npos) result.erase(query, result.find('#', query) - query);
    }
    return result;
}

std::optional<GitSummary> ProjectIndexer::gitSummary(const std::string& folder, const GitTool& git) {
    auto head = git.run({"symbolic-ref", "--short", "-q", "HEAD"}, folder, kGitTimeout);
    if (!head || head->status == 128) return std::nullopt;
    auto query = [&git, folder](std::vector<std::string> arguments) {
        return BackgroundIO::async([&git, folder, arguments] { return git.run(arguments, folder, kGitTimeout); });
    };
    auto commits = query({"log", "-5", "--format=%ct%x1f%s"});
    auto count = query({"rev-list", "--count", "--since=30.days", "HEAD"});
    auto remotes = query({"config", "--local", "--get-regexp", "^remote\\..*\\.url$"});
    GitSummary summary;
    if (head->status == 0) {
        std::string branch(unicode::trimmed(head->text));
        if (!branch.empty()) summary.branch = branch;
    }
    summary.recentCommits = commitsOf(commits.get());
    summary.recentCommitCount = countOf(count.get());
    summary.remote = remoteOf(remotes.get());
    return summary;
}

}  // namespace vesk
