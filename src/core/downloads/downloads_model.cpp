#include "core/downloads/downloads_model.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/text/graphemes.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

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

}  // namespace

std::string DownloadsModel::safeFilename(std::string_view name) {
    std::string cleaned = withoutUnsafeCharacters(lastPathComponent(name));
    std::string safe(withoutLeadingDots(cleaned));
    if (safe.size() > maximumBytes) safe = shortened(safe);
    return safe.empty() ? "Download" : safe;
}

}  // namespace vesk
