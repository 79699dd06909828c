/*
 * Gives folder paths one comparable spelling and answers containment, relative and order questions
 * on composed text. normalize standardises the path, asks the file system for its real form and,
 * when the path does not exist, walks up to the nearest ancestor that does and rebuilds the tail
 * from there. contains, relative and ascending work on text alone, so links and ".." in their
 * arguments stay unresolved. No state is kept between calls.
 */
#include "core/localfile/path_normalizer.h"

#include <climits>
#include <cstdlib>
#include <deque>
#include <optional>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "core/text/unicode.h"

namespace vesk::PathNormalizer {
namespace {

std::optional<std::string> realPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer)) return std::nullopt;
    return std::string(buffer);
}

std::string join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The entry of `folder` whose name is canonically equivalent to `name`, when there is one.
std::optional<std::string> equivalentEntry(const std::string& folder, const std::string& name) {
    if (unicode::isASCII(name)) return std::nullopt;
    std::string wanted = composed(name);
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return std::nullopt;
    std::optional<std::string> found;
    while (dirent* entry = ::readdir(listing)) {
        std::string candidate = entry->d_name;
        // Plain ASCII entries are passed over before the costlier conversion to composed form.
        if (!unicode::isASCII(candidate) && composed(candidate) == wanted) {
            found = candidate;
            break;
        }
    }
    ::closedir(listing);
    return found;
}

// "/a/b" holds "/a/b/c" but not "/a/bc", because the byte after the prefix must be a slash. A
// folder ending in "/", such as the root, already brings that slash. An empty folder holds only an
// empty path.
bool containsBytes(std::string_view folder, std::string_view path) {
    if (path == folder) return true;
    if (folder.empty()) return false;
    if (folder.back() == '/') return path.starts_with(folder);
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

}  // namespace

std::string standardize(std::string_view path) {
    std::string absolute(path);
    // A relative path starts at the working directory, or at "/" when that cannot be read. The
    // doubled slash this can make disappears below, where empty parts are skipped.
    if (absolute.empty() || absolute.front() != '/') {
        char buffer[PATH_MAX];
        std::string current = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
        absolute = absolute.empty() ? current : current + "/" + absolute;
    }
    std::vector<std::string_view> parts;
    std::string_view rest(absolute);
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // ".." drops the name before it by text alone: "/a/link/../b" becomes "/a/b" wherever
            // the link points. At the root it has no effect, so "/../a" is "/a".
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    if (parts.empty()) return "/";
    std::string result;
    for (auto part : parts) {
        result += '/';
        result += part;
    }
    return result;
}

std::string normalize(std::string_view path) {
    std::string standard = standardize(path);
    if (auto resolved = realPath(standard)) return *resolved;
    if (standard == "/") return "/";

    std::deque<std::string> missing;
    std::string current = standard;
    // Moves names from the end of current to the front of missing until an ancestor resolves: for
    // "/a/b/c" with only "/a" on disk, missing ends as "b", "c".
    while (current != "/" && !current.empty()) {
        auto slash = current.rfind('/');
        missing.push_front(current.substr(slash + 1));
        // A slash at position 0 leaves "/" rather than an empty string, so the root is still tried
        // before the loop ends.
        current = slash == 0 ? "/" : current.substr(0, slash);
        auto resolved = realPath(current);
        if (!resolved) continue;
        std::string result = *resolved;
        // Names spelled differently on disk resolve to the disk's spelling, as far as they exist.
        while (!missing.empty()) {
            auto entry = equivalentEntry(result, missing.front());
            if (!entry) break;
            auto next = realPath(join(result, *entry));
            if (!next) break;
            result = *next;
            missing.pop_front();
        }
        for (const auto& name : missing) result = join(result, composed(name));
        return result;
    }
    return standard;
}

std::string composed(std::string_view text) {
    if (unicode::isASCII(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    if (nfc->isNormalized(source, status) && U_SUCCESS(status)) return std::string(text);
    // ICU calls do nothing when handed a failed status, so a failure of the check must not carry
    // over into normalize.
    status = U_ZERO_ERROR;
    icu::UnicodeString result = nfc->normalize(source, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    result.toUTF8String(out);
    return out;
}

bool contains(std::string_view folder, std::string_view path) {
    if (unicode::isASCII(folder) && unicode::isASCII(path)) return containsBytes(folder, path);
    return containsBytes(composed(folder), composed(path));
}

std::string relative(std::string_view path, std::string_view folder) {
    std::string p = composed(path);
    std::string f = composed(folder);
    // An empty folder leaves here too, which is why back() below has a character to read.
    if (p == f || !contains(f, p)) return {};
    // Below "/" one byte is cut, so "/a/b" gives "a/b"; below "/a" two are cut, the folder and its
    // slash, leaving "b".
    return p.substr(f.back() == '/' ? f.size() : f.size() + 1);
}

bool ascending(std::string_view left, std::string_view right) {
    if (unicode::isASCII(left) && unicode::isASCII(right)) return left < right;
    return composed(left) < composed(right);
}

std::string lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    auto slash = path.rfind('/');
    // "/a/b/" gives "b", while "/" keeps its one slash above and gives an empty string.
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace vesk::PathNormalizer
