#include "ui/design/css_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "ui/design/text_scale.h"

namespace vesk::css {

std::string number(double value) {
    std::array<char, 32> buffer{};
    double rounded = std::round(value * 1e4) / 1e4;
    if (rounded == 0) rounded = 0;  // no "-0"
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), rounded);
    return error == std::errc() ? std::string(buffer.data(), end) : "0";
}

std::string colour(const VeskRGBA& c) {
    auto byte = [](double component) { return static_cast<int>(std::lround(std::clamp(component, 0.0, 1.0) * 255)); };
    std::array<char, 64> buffer{};
    if (c.alpha >= 1) {
        std::snprintf(buffer.data(), buffer.size(), "#%02X%02X%02X", byte(c.red), byte(c.green), byte(c.blue));
    } else {
        std::snprintf(buffer.data(), buffer.size(), "rgba(%d,%d,%d,", byte(c.red), byte(c.green), byte(c.blue));
        return std::string(buffer.data()) + number(c.alpha) + ")";
    }
    return buffer.data();
}

std::string sized(const std::string& selector, double points, const std::string& more) {
    return selector + " { font-size: " + number(vesk_text_scale::pt(points)) + "px;" + more + " }\n";
}

std::string inks(std::initializer_list<const char*> scopes) {
    std::string out;
    for (const char* ink : {"ink", "ink2", "ink3"}) {
        std::string selectors;
        for (const char* scope : scopes) selectors += (selectors.empty() ? "" : ", ") + std::string(scope) + " ." + ink;
        out += selectors + " { color: @vesk_" + ink + "; }\n";
    }
    return out;
}

std::string sized(std::initializer_list<SizedRule> rules) {
    std::string out;
    for (const SizedRule& rule : rules) out += sized(rule.selector, rule.points, rule.more);
    return out;
}

}  // namespace vesk::css
