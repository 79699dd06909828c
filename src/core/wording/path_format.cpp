#include "core/wording/path_format.h"

#include <span>
#include <vector>

#include "core/localfile/path_normalizer.h"
#include "core/text/graphemes.h"
#include "core/text/join.h"

namespace vesk {
namespace {

constexpr std::string_view kEllipsis = "\u2026";

// "~" for `home` itself, "~/rest" below it; nothing otherwise.
std::optional<std::string> underHome(std::string_view path, std::string_view home) {
    if (path == home) return std::string("~");
    if (path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/')
        return "~" + std::string(path.substr(home.size()));
    return std::nullopt;
}

}  // namespace

std::string PathFormat::shortened(std::string_view path, std::string_view home) {
    if (home.ends_with('/')) home.remove_suffix(1);
    if (auto shortForm = underHome(path, home)) return *shortForm;
    std::string resolved = resolvedHomes().value(home);
    if (resolved.empty() || resolved == home) return std::string(path);
    return underHome(path, resolved).value_or(std::string(path));
}

std::string PathFormat::middle(std::string_view path, std::size_t maxCharacters) {
    return middle(path, [maxCharacters](std::string_view candidate) { return graphemes::count(candidate) <= maxCharacters; });
}

std::string PathFormat::middle(std::string_view path, const Fits& fits) {
    if (fits(path)) return std::string(path);
    bool absolute = path.starts_with('/');
    std::vector<std::string_view> parts;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    const std::size_t count = parts.size();
    if (count < 2) return truncateName(path, fits);

    // Most components first, then most trailing ones; at least one component is left out.
    for (std::size_t kept = count - 1; kept >= 1; --kept) {
        for (std::size_t trailing = kept; trailing >= 1; --trailing) {
            std::size_t leading = kept - trailing;
            std::string candidate;
            if (leading == 0) {
                if (absolute) candidate += '/';
            } else {
                if (absolute && !parts[0].starts_with('~')) candidate += '/';
                candidate += text::join(std::span(parts).first(leading), "/");
                candidate += '/';
            }
            candidate += kEllipsis;
            candidate += '/';
            candidate += text::join(std::span(parts).last(trailing), "/");
            if (fits(candidate)) return candidate;
        }
    }
    return truncateName(parts.back(), fits, std::nullopt, "\u2026/");
}

std::string PathFormat::truncateName(std::string_view text, const Fits& fits, std::optional<std::string_view> givenName,
                                     std::string_view prefix) {
    std::string_view name = givenName.value_or(text);
    std::string whole = std::string(prefix) + std::string(name);
    if (fits(whole)) return whole;

    std::string_view extension;
    std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot != 0 && graphemes::count(name.substr(dot)) < 9) extension = name.substr(dot);
    std::string_view stem = name.substr(0, name.size() - extension.size());

    std::size_t stemLength = graphemes::count(stem);
    for (std::size_t n = stemLength; stemLength >= 2 && n >= 2; --n) {
        std::string candidate = std::string(prefix);
        candidate += graphemes::prefix(stem, n / 2);
        candidate += kEllipsis;
        candidate += graphemes::suffix(stem, (n - 1) / 2);
        candidate += extension;
        if (fits(candidate)) return candidate;
    }
    return std::string(prefix) + std::string(kEllipsis) + std::string(extension);
}

std::string PathFormat::ResolvedHomes::value(std::string_view home) {
    std::lock_guard guard(lock);
    auto found = values.find(home);
    if (found != values.end()) return found->second;
    std::string resolved = PathNormalizer::normalize(home);
    values.emplace(std::string(home), resolved);
    return resolved;
}

PathFormat::ResolvedHomes& PathFormat::resolvedHomes() {
    static ResolvedHomes homes;
    return homes;
}

}  // namespace vesk
