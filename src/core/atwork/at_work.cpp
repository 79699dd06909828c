#include "core/atwork/at_work.h"

#include <cstdio>

namespace vesk {

namespace {

std::string trimmed(std::string_view text, std::string_view drop) {
    std::size_t start = text.find_first_not_of(drop);
    if (start == std::string_view::npos) return {};
    std::size_t end = text.find_last_not_of(drop);
    return std::string(text.substr(start, end - start + 1));
}

constexpr std::string_view kWhite = " \t\r\n\v\f";

}  // namespace

std::string AtWorkModel::elapsed(double seconds) {
    long long whole = seconds < 0 ? 0 : static_cast<long long>(seconds);
    char text[64];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld h %lld m", whole / 3600, (whole % 3600) / 60);
    } else {
        std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(whole / 60), static_cast<int>(whole % 60));
    }
    return text;
}

std::string AtWorkModel::firstLine(const std::optional<std::string>& text) {
    if (text) {
        std::string_view rest = *text;
        while (!rest.empty()) {
            std::size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            std::string result = trimmed(trimmed(line, kWhite), ".");
            if (!trimmed(line, kWhite).empty()) {
                if (!result.empty()) return result;
                break;
            }
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
    }
    return "the agent exited";
}

}  // namespace vesk
