/*
 * Maps what a page reports about its source to files inside the project folder.
 * SourceProbeResult::fromScript cleans the script's answer, SourceResolver::relativePath turns a
 * reported name into a project path, and ComponentLookup::find searches by component name with git
 * grep. The search passes each hit through relativePath too, so both routes accept the same files.
 * Except in the background overload, which answers through its callback, failure shows as an empty
 * optional or vector.
 */
#include "core/pointing/source.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <glib.h>

#include "core/localfile/background_io.h"

namespace vesk {

namespace {

constexpr std::array<std::string_view, 13> kSourceExtensions = {"tsx", "jsx", "ts", "js", "mjs", "cjs", "vue",
                                                                 "svelte", "astro", "html", "css", "scss", "mdx"};

// Drops the fraction, so 12.7 gives 12, while 0 and 0.5 are refused. The upper bound keeps the
// cast within the range of int.
std::optional<int> positiveWhole(const Json& answer, std::string_view key) {
    const Json* value = json::member(answer, key);
    if (!value || !value->is_number()) return std::nullopt;
    double number = value->get<double>();
    if (!std::isfinite(number) || number < 1 || number > 1e9) return std::nullopt;
    return static_cast<int>(number);
}

std::optional<std::string> nonEmpty(const Json& answer, std::string_view key) {
    auto text = json::optionalString(answer, key);
    if (!text || text->empty()) return std::nullopt;
    return text;
}

// Symbolic links resolved; the plain standardised path when that fails.
std::filesystem::path resolved(const std::filesystem::path& path) {
    std::filesystem::path standard = path.lexically_normal();
    std::error_code error;
    auto real = std::filesystem::canonical(standard, error);
    return error ? standard : real;
}

}  // namespace

// Fields are judged separately: an invalid component name or an unknown method is left empty
// without losing the file name or line. Only an answer that is not an object gives nothing.
std::optional<SourceProbeResult> SourceProbeResult::fromScript(const Json& answer) {
    if (!answer.is_object()) return std::nullopt;
    SourceProbeResult result;
    if (auto component = nonEmpty(answer, "component")) result.component = ComponentLookup::validName(*component);
    result.fileName = nonEmpty(answer, "fileName");
    result.line = positiveWhole(answer, "line");
    result.column = positiveWhole(answer, "column");
    if (auto method = json::optionalString(answer, "method")) result.method = SourceRef::methodNamed(*method);
    return result;
}

std::optional<std::string> SourceResolver::relativePath(std::string_view fileName, const std::filesystem::path& projectRoot) {
    std::string text(fileName);
    while (!text.empty() && g_ascii_isspace(text.front())) text.erase(0, 1);
    while (!text.empty() && g_ascii_isspace(text.back())) text.pop_back();
    if (text.empty() || text.find('\0') != std::string::npos) return std::nullopt;
    for (std::string_view prefix : {"webpack-internal:///", "file://"})
        if (text.starts_with(prefix)) text.erase(0, prefix.size());
    if (text.starts_with("webpack://")) {
        auto slash = text.find('/', 10);
        text = slash == std::string::npos ? std::string() : text.substr(slash);
    }
    // Removes four of the five matched characters, so the last slash stays and the path remains
    // absolute.
    if (text.starts_with("/@fs/")) text.erase(0, 4);
    // Cut before decoding, so that an encoded %3F or %23 belonging to the file name survives.
    text = text.substr(0, text.find_first_of("?#"));
    // Returns null on an invalid escape; the text is then used undecoded.
    if (gchar* decoded = g_uri_unescape_string(text.c_str(), nullptr)) {
        text = decoded;
        g_free(decoded);
    }
    if (text.empty() || text.find('\0') != std::string::npos) return std::nullopt;

    // Root and candidate are both resolved before they are compared, so a link inside the project
    // that points outside it is refused, and an accepted link yields its target's path.
    std::string root = resolved(projectRoot).string();
    std::filesystem::path candidate = text.starts_with('/') ? std::filesystem::path(text) : std::filesystem::path(root) / text;
    std::string path = resolved(candidate).string();
    // The added slash keeps a sibling out: with root /p/app, the file /p/app2/x.ts does not match.
    if (!path.starts_with(root + "/")) return std::nullopt;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;

    std::filesystem::path relative = path.substr(root.size() + 1);
    std::string extension = relative.extension().string();
    if (extension.empty()) return std::nullopt;
    // Skips the dot and ignores case, so App.TSX is accepted. The search has to finish before
    // g_free, since it reads this buffer.
    gchar* lower = g_ascii_strdown(extension.c_str() + 1, -1);
    bool known = std::ranges::find(kSourceExtensions, std::string_view(lower)) != kSourceExtensions.end();
    g_free(lower);
    if (!known) return std::nullopt;
    // Checks only the parts below the root, so a project that itself lies in a hidden folder still
    // works.
    for (const auto& part : relative)
        if (part.string().starts_with('.') || part == "node_modules") return std::nullopt;
    return relative.string();
}

// Allows ASCII letters, digits, '_' and '$', with no digit in front, up to 80 bytes after
// trimming; "App.Header" is refused for its dot. find relies on this when it puts the name into a
// pattern.
std::optional<std::string> ComponentLookup::validName(std::string_view name) {
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    if (name.empty() || name.size() > 80) return std::nullopt;
    auto letter = [](char c) { return g_ascii_isalpha(c) || c == '_' || c == '$'; };
    if (!letter(name.front())) return std::nullopt;
    if (!std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || g_ascii_isdigit(c); })) return std::nullopt;
    return std::string(name);
}

std::vector<SourceRef> ComponentLookup::find(std::string_view name, const std::filesystem::path& projectRoot,
                                             const std::optional<GitTool>& git) {
    auto valid = validName(name);
    if (!valid || !git) return {};
    std::string escaped;
    // '$' is the one permitted character with a special meaning in the expression.
    for (char c : *valid) escaped += c == '$' ? std::string("\\$") : std::string(1, c);
    // For Card this matches "function Card(" and "const Card =", but not "class CardList", because
    // the name must end there.
    std::string pattern = "(function|class)[[:space:]]+" + escaped + "([^[:alnum:]_$]|$)|(const|let)[[:space:]]+" + escaped +
                          "[[:space:]]*=";
    auto output = git->run({"grep", "-n", "-I", "--no-color", "-E", pattern, "--", "*.tsx", "*.jsx", "*.ts", "*.js", "*.vue",
                            "*.svelte"},
                           projectRoot.string(), 5.0);
    // git grep exits with 1 when nothing matches, so no match and a failed run both end here.
    if (!output || output->status != 0) return {};
    std::vector<SourceRef> found;
    std::string_view rest(output->text);
    while (!rest.empty()) {
        auto newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
        // Splits at the first two colons only, as the matched text may hold more:
        // "src/Card.tsx:12:const Card = (" gives the path and 12.
        auto first = line.find(':');
        if (first == std::string_view::npos) continue;
        auto second = line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        std::string_view number = line.substr(first + 1, second - first - 1);
        // Nine digits always fit an int, so the stoi below cannot throw.
        if (number.empty() || number.size() > 9 || !std::all_of(number.begin(), number.end(), [](char c) { return g_ascii_isdigit(c); })) continue;
        auto path = SourceResolver::relativePath(line.substr(0, first), projectRoot);
        if (!path) continue;
        found.push_back({*path, std::stoi(std::string(number)), std::nullopt, *valid, SourceRef::Method::gitGrep});
    }
    // More than three hits are too ambiguous to offer, so four give an empty result, not the first
    // three. Two matching lines in one file count as two.
    if (found.empty() || found.size() > 3) return {};
    return found;
}

void ComponentLookup::find(std::string name, std::filesystem::path projectRoot, std::optional<GitTool> git,
                           std::function<void(std::vector<SourceRef>)> done) {
    // The job owns its arguments by move, so the caller's objects may go away before it runs. The
    // three-argument call inside picks the synchronous overload.
    BackgroundIO::run([name = std::move(name), projectRoot = std::move(projectRoot), git = std::move(git)] {
        return find(name, projectRoot, git);
    }, std::move(done));
}

}  // namespace vesk
