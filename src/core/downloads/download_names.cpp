#include "core/downloads/downloads_model.h"

#include <cerrno>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/text/graphemes.h"
#include "core/text/unicode.h"
#include "core/downloads/file_places.h"
#include "core/files/private_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t maximumBytes = 200;
constexpr std::size_t shortenedCharacters = 150;

std::string_view lastPathComponent(std::string_view text) {
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    auto slash = text.rfind('/');
    return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

bool isLineBreak(UChar32 c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Separators and line breaks become "-"; format and control characters and broken UTF-8 go.
std::string withoutUnsafeCharacters(std::string_view text) {
    std::string out;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c == ':' || c == '/' || c == '\\' || isLineBreak(c)) {
            out += '-';
        } else if (c >= 0 && u_charType(c) != U_CONTROL_CHAR && u_charType(c) != U_FORMAT_CHAR) {
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        }
    }
    return out;
}

// Leading dots would hide the file; white space before them counts as leading too.
std::string_view withoutLeadingDots(std::string_view text) {
    text = unicode::trimmed(text);
    while (!text.empty() && text.front() == '.') text = unicode::trimmed(text.substr(1));
    return text;
}

// The longest run of whole characters from the start that fits in `bytes`.
std::string_view fitting(std::string_view text, std::size_t bytes) {
    std::string_view fit;
    for (std::size_t n = 1;; ++n) {
        std::string_view longer = graphemes::prefix(text, n);
        if (longer.size() > bytes || longer.size() == fit.size()) return fit;
        fit = longer;
    }
}

std::string shortened(const std::string& name) {
    auto dot = name.rfind('.');
    bool hasExtension = dot != std::string::npos && dot > 0 && dot + 1 < name.size();
    std::string_view base = hasExtension ? std::string_view(name).substr(0, dot) : std::string_view(name);
    std::string extension = hasExtension ? name.substr(dot) : "";
    base = graphemes::prefix(base, shortenedCharacters);
    // 150 characters may still be too long for the file system's 255 bytes: cut by bytes as well.
    if (base.size() + extension.size() > maximumBytes) {
        base = extension.size() < maximumBytes ? fitting(base, maximumBytes - extension.size()) : std::string_view();
        if (base.empty()) return std::string(fitting(name, maximumBytes));
    }
    return std::string(base) + extension;
}

// Splits a name at its last dot into base and extension (without the dot); "archive.tar.gz" gives
// "archive.tar" and "gz", ".env" and "notes." have none.
std::pair<std::string, std::string> baseAndExtension(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {name, ""};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

bool onDisk(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// The n-th candidate of a name: the name itself, then "base 2.ext", "base 3.ext", …
std::string numbered(const std::string& base, const std::string& extension, int counter) {
    return base + " " + std::to_string(counter) + (extension.empty() ? "" : "." + extension);
}

}  // namespace

fs::path DownloadsModel::uniqueDestination(std::string_view name, const fs::path& folder,
                                           const std::set<std::string>& claimed) {
    std::string safe = safeFilename(name);
    auto [base, extension] = baseAndExtension(safe);
    auto taken = [&](const fs::path& candidate) {
        return onDisk(candidate) || claimed.contains(candidate.string()) || onDisk(candidate.string() + ".download");
    };
    fs::path candidate = folder / safe;
    // A safe name has at most 200 bytes, so numbered ones stay within the file system's 255.
    for (int counter = 2; taken(candidate); ++counter) candidate = folder / numbered(base, extension, counter);
    return candidate;
}

std::set<std::string> DownloadsModel::claims(const std::string& exceptItem) const {
    std::set<std::string> all;
    for (const auto& [item, paths] : reservations_) {
        if (item != exceptItem) all.insert(paths.begin(), paths.end());
    }
    return all;
}

fs::path DownloadsModel::availableDirectory() {
    std::error_code ignored;
    if (fs::is_directory(directory.get(), ignored)) return directory.get();
    std::error_code failed;
    fs::create_directories(defaultDirectory, failed);
    if (failed && !fs::is_directory(defaultDirectory, ignored)) throw FileError(failed.value(), defaultDirectory);
    return defaultDirectory;
}

fs::path DownloadsModel::proposedDestination(const std::string& suggestedName) {
    fs::path folder;
    try {
        folder = availableDirectory();
    } catch (const std::exception&) {
        folder = directory.get();
    }
    return uniqueDestination(suggestedName, folder, claims());
}

fs::path DownloadsModel::reserveDestination(const std::string& suggestedName, const DownloadItem& item) {
    fs::path destination = uniqueDestination(suggestedName, availableDirectory(), claims());
    claim(item.id, destination);
    return destination;
}

void DownloadsModel::reserveChosenDestination(const fs::path& chosen, const DownloadItem& item) {
    if (claims().contains(chosen.string())) {
        throw FileError(EEXIST, chosen, "Another download is saving to " + chosen.filename().string() +
                                            ". Download the file again and choose another name.");
    }
    // A file already there stays until the download has finished.
    claim(item.id, chosen);
}

fs::path DownloadsModel::reservePartialFile(const fs::path& destination, const DownloadItem& item) {
    const std::string name = destination.filename().string();
    auto all = claims();
    auto candidateNamed = [&](int counter) {
        std::string suffix = (counter == 1 ? "" : " " + std::to_string(counter)) + ".download";
        // A chosen name may use all of the file system's 255 bytes: the suffix takes from its end.
        std::string base = name.size() + suffix.size() > 255 ? std::string(fitting(name, 255 - suffix.size())) : name;
        return destination.parent_path() / (base + suffix);
    };
    fs::path candidate = candidateNamed(1);
    for (int counter = 2; onDisk(candidate) || all.contains(candidate.string()); ++counter) candidate = candidateNamed(counter);
    claim(item.id, candidate);
    return candidate;
}

fs::path DownloadsModel::finalPlace(const fs::path& destination, bool replacing, const DownloadItem& item) {
    if (!onDisk(destination)) return destination;
    if (replacing) {
        file_places::trash(destination);
        return destination;
    }
    fs::path place = uniqueDestination(destination.filename().string(), destination.parent_path(), claims(item.id));
    claim(item.id, place);
    return place;
}

std::string DownloadsModel::safeFilename(std::string_view name) {
    std::string cleaned = withoutUnsafeCharacters(lastPathComponent(name));
    std::string safe(withoutLeadingDots(cleaned));
    if (safe.size() > maximumBytes) safe = shortened(safe);
    return safe.empty() ? "Download" : safe;
}

}  // namespace vesk
