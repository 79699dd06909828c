#include "core/projectindex/project_folder_reader.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <sys/stat.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/projectindex/plain_lines.h"
#include "core/projects/project_library.h"
#include "core/sessions/session_text.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

constexpr std::size_t kPackageBytes = 512000;
constexpr std::size_t kManifestBytes = 256000;
constexpr std::size_t kTomlBytes = 128000;
constexpr std::size_t kReadmeBytes = 64000;
constexpr std::size_t kSubfolders = 12;

std::string removeAll(std::string_view text, const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    icu::RegexMatcher matcher(icu::UnicodeString(pattern), 0, status);
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    matcher.reset(input);
    icu::UnicodeString replaced = matcher.replaceAll(icu::UnicodeString(), status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    replaced.toUTF8String(out);
    return out;
}

std::optional<std::string> resolved(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) return std::nullopt;
    return std::string(real.get());
}

bool isInside(const std::string& path, const std::string& root) {
    return path == root || (path.size() > root.size() && path.starts_with(root) &&
                            (root.ends_with('/') || path[root.size()] == '/'));
}

// The start of a file, only when it resolves to a file inside the project folder: a link that
// leads out of the folder (to a key, say) is never read.
std::optional<std::string> readInside(const std::string& root, const std::string& path, std::size_t limit) {
    auto realRoot = resolved(root);
    auto realPath = resolved(path);
    if (!realRoot || !realPath || !isInside(*realPath, *realRoot)) return std::nullopt;
    return ProjectLibrary::prefixText(*realPath, limit);
}

std::vector<std::string> listing(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    return names;
}

bool has(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool hasAny(const std::vector<std::string>& names, std::initializer_list<std::string_view> candidates) {
    return std::any_of(candidates.begin(), candidates.end(), [&](std::string_view each) { return has(names, each); });
}

void add(std::vector<std::string>& tags, const std::string& tag) {
    if (!has(tags, tag)) tags.push_back(tag);
}

void packageRules(const std::string& text, ProjectMetadata& metadata, std::vector<std::string>& tags) {
    Json package = Json::parse(text, nullptr, false);
    if (package.is_discarded() || !package.is_object()) return;
    if (auto name = package.find("name"); name != package.end() && name->is_string()) {
        if (!name->get_ref<const std::string&>().empty() && !metadata.packageName) metadata.packageName = name->get<std::string>();
    }
    if (auto description = package.find("description"); description != package.end() && description->is_string()) {
        if (!metadata.description) metadata.description = ProjectFolderReader::clean(description->get<std::string>(), 240);
    }
    std::set<std::string> dependencies;
    for (const char* key : {"dependencies", "devDependencies"}) {
        auto list = package.find(key);
        if (list == package.end() || !list->is_object()) continue;
        for (const auto& [name, value] : list->items()) dependencies.insert(name);
    }
    auto uses = [&](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&](const char* each) { return dependencies.contains(each); });
    };
    if (uses({"next"})) add(tags, "nextjs");
    if (uses({"react"})) add(tags, "react");
    if (uses({"expo", "react-native"})) add(tags, "react-native");
    if (uses({"vite"}) && !uses({"next"})) add(tags, "vite");
    if (uses({"@angular/core"})) add(tags, "angular");
    if (uses({"svelte", "@sveltejs/kit"})) add(tags, "svelte");
    if (uses({"vue", "nuxt"})) add(tags, "vue");
    if (uses({"typescript"})) add(tags, "typescript");
    if (uses({"tailwindcss"})) add(tags, "tailwind");
    if (uses({"electron"})) add(tags, "electron");
    if (uses({"express"})) add(tags, "express");
    if (uses({"remotion", "@remotion/player"})) add(tags, "remotion");
}

void manifestRules(const std::string& text, ProjectMetadata& metadata, std::vector<std::string>& tags) {
    Json manifest = Json::parse(text, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object() || !manifest.contains("manifest_version")) return;
    add(tags, "browser-extension");
    auto description = manifest.find("description");
    if (description == manifest.end() || !description->is_string() || metadata.description) return;
    const auto& value = description->get_ref<const std::string&>();
    if (!value.starts_with("__MSG_")) metadata.description = ProjectFolderReader::clean(value, 240);
}

// Lines split at every newline character, empty ones dropped.
std::vector<std::string_view> tomlLines(std::string_view text) {
    std::vector<std::string_view> lines;
    const char* s = text.data();
    auto length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    for (int32_t i = 0; i < length;) {
        int32_t at = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        bool newline = c == 0x0A || c == 0x0D || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
        if (!newline) continue;
        if (at > start) lines.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
        start = i;
    }
    if (length > start) lines.push_back(text.substr(static_cast<std::size_t>(start)));
    return lines;
}

bool isProse(std::string_view line) {
    for (std::string_view marker : {"#", "<", "|", "![", "[!["}) {
        if (line.starts_with(marker)) return false;
    }
    return line.find_first_not_of("=-_*") != std::string_view::npos;
}

bool hasLetter(std::string_view text) {
    return unicode::anyCodePoint(text, [](char32_t c) { return u_isalpha(static_cast<UChar32>(c)); });
}

int readmeRank(const std::string& name) {
    if (name == "README.md") return 0;
    if (name == "readme.md") return 1;
    if (name == "Readme.md") return 2;
    return 3;
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

const std::set<std::string>& ProjectFolderReader::skippedFolders() {
    static const std::set<std::string> names{"node_modules", "build", "dist",   "out",         "vendor",     "Pods",
                                             "DerivedData",  "target", "venv", "env",         "__pycache__"};
    return names;
}

std::string ProjectFolderReader::clean(std::string_view text, std::size_t limit) {
    return SessionText::truncate(SessionText::plain(removeAll(text, "<[^>]+>")), limit);
}

std::optional<std::string> ProjectFolderReader::tomlDescription(const std::string& path, const std::string& root) {
    auto text = readInside(root, path, kTomlBytes);
    if (!text) return std::nullopt;
    for (std::string_view raw : tomlLines(*text)) {
        std::string_view line = plain_lines::trimmed(raw);
        auto equals = line.find('=');
        if (!line.starts_with("description") || equals == std::string_view::npos) continue;
        std::string_view value = plain_lines::trimmed(line.substr(equals + 1));
        if (value.size() < 2 || (value[0] != '"' && value[0] != '\'')) continue;
        std::string_view inner = value.substr(1);
        inner = inner.substr(0, inner.find(value[0]));
        if (!inner.empty()) return clean(inner, 240);
    }
    return std::nullopt;
}

std::vector<std::string> ProjectFolderReader::detect(const std::vector<std::string>& names, const std::string& folder,
                                                     ProjectMetadata& metadata, const std::string& root) {
    std::vector<std::string> tags;
    auto path = [&](std::string_view name) { return folder + "/" + std::string(name); };
    if (has(names, "Package.swift")) add(tags, "swift");
    if (std::any_of(names.begin(), names.end(), [](const std::string& name) {
            return name.ends_with(".xcodeproj") || name.ends_with(".xcworkspace");
        })) {
        add(tags, "swift");
        add(tags, "xcode");
    }
    if (has(names, "package.json")) {
        if (auto text = readInside(root, path("package.json"), kPackageBytes)) {
            add(tags, "node");
            packageRules(*text, metadata, tags);
        }
    }
    if (has(names, "tsconfig.json")) add(tags, "typescript");
    if (hasAny(names, {"deno.json", "deno.jsonc"})) add(tags, "deno");
    if (has(names, "manifest.json")) {
        if (auto text = readInside(root, path("manifest.json"), kManifestBytes)) manifestRules(*text, metadata, tags);
    }
    if (hasAny(names, {"pyproject.toml", "requirements.txt", "setup.py", "Pipfile"})) {
        add(tags, "python");
        if (has(names, "pyproject.toml") && !metadata.description) {
            metadata.description = tomlDescription(path("pyproject.toml"), root);
        }
    }
    if (has(names, "Cargo.toml")) {
        add(tags, "rust");
        if (!metadata.description) metadata.description = tomlDescription(path("Cargo.toml"), root);
    }
    if (has(names, "go.mod")) add(tags, "go");
    if (has(names, "Gemfile")) add(tags, "ruby");
    if (has(names, "composer.json")) add(tags, "php");
    if (has(names, "pubspec.yaml")) add(tags, "flutter");
    if (hasAny(names, {"build.gradle", "build.gradle.kts", "settings.gradle", "settings.gradle.kts"})) add(tags, "gradle");
    if (has(names, "pom.xml")) add(tags, "java");
    if (hasAny(names, {"Dockerfile", "docker-compose.yml", "compose.yaml"})) add(tags, "docker");
    return tags;
}

std::optional<std::string> ProjectFolderReader::firstParagraph(std::string_view readme, std::size_t limit) {
    std::string text(readme);
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
    text = removeAll(text, "<!--[\\s\\S]*?-->");
    if (text.starts_with("---\n")) {
        auto end = text.find("\n---\n", 4);
        if (end != std::string::npos) text.erase(0, end + 5);
    }
    std::vector<std::string_view> paragraph;
    bool fenced = false;
    std::string_view rest = text;
    for (bool more = true; more;) {
        auto newline = rest.find('\n');
        more = newline != std::string_view::npos;
        std::string_view line = plain_lines::trimmed(rest.substr(0, newline));
        if (more) rest.remove_prefix(newline + 1);
        if (line.starts_with("```") || line.starts_with("~~~")) {
            if (!paragraph.empty()) break;
            fenced = !fenced;
            continue;
        }
        if (fenced) continue;
        if (!line.empty() && isProse(line)) {
            paragraph.push_back(line);
            continue;
        }
        if (!paragraph.empty()) break;
    }
    std::string joined;
    for (auto line : paragraph) {
        if (!joined.empty()) joined += ' ';
        joined += line;
    }
    std::string result = clean(joined, limit);
    if (!hasLetter(result)) return std::nullopt;
    return result;
}

ProjectMetadata ProjectFolderReader::read(const std::string& folder) {
    ProjectMetadata metadata;
    metadata.indexedAt = now();
    std::vector<std::string> names = listing(folder);
    std::vector<std::string> tags = detect(names, folder, metadata, folder);
    if (tags.empty()) {
        std::vector<std::string> folders;
        for (const auto& name : names) {
            if (name.starts_with('.') || skippedFolders().contains(name)) continue;
            if (isDirectory(folder + "/" + name)) folders.push_back(name);
        }
        std::sort(folders.begin(), folders.end());
        if (folders.size() > kSubfolders) folders.resize(kSubfolders);
        for (const auto& name : folders) {
            std::string sub = folder + "/" + name;
            ProjectMetadata scratch;
            for (const auto& tag : detect(listing(sub), sub, scratch, folder)) add(tags, tag);
        }
    }
    metadata.stacks = std::move(tags);

    std::vector<std::string> readmes;
    for (const auto& name : names) {
        std::string lower = unicode::lowercasedASCII(name);
        if (lower == "readme" || lower == "readme.md" || lower == "readme.markdown" || lower == "readme.txt" ||
            lower == "readme.rst") {
            readmes.push_back(name);
        }
    }
    std::stable_sort(readmes.begin(), readmes.end(),
                     [](const std::string& a, const std::string& b) { return readmeRank(a) < readmeRank(b); });
    if (!readmes.empty()) {
        if (auto text = readInside(folder, folder + "/" + readmes.front(), kReadmeBytes)) {
            metadata.readme = firstParagraph(*text, 160);
        }
    }
    return metadata;
}

}  // namespace vesk
