#pragma once
// A site as users name it in settings: the host in lower case, without trailing full stops and
// without a leading "www.". Page addresses are matched against lists of such keys.

#include <optional>
#include <ranges>
#include <string>
#include <string_view>

#include "core/text/graphemes.h"

namespace vesk {

struct SiteKey {
    // The key of a typed site: a bare host, a host with a path, port or user, or a whole address
    // of any scheme. Nothing when no host can be read from it.
    static std::optional<std::string> normalized(std::string_view typed);

    // The key of an "http" or "https" address; nothing for other addresses or none.
    static std::optional<std::string> site(std::optional<std::string_view> url);

    // The rule, as written, that the address's host equals or lies under (case-blind); the longest
    // when several match, the first of equally long ones. Nothing for non-web addresses.
    // For a map of rules, pass std::views::keys(map).
    template <std::ranges::input_range Rules>
    static std::optional<std::string> matchingRule(std::optional<std::string_view> url, const Rules& rules) {
        auto host = hostForMatching(url);
        if (!host) return std::nullopt;
        std::optional<std::string> best;
        std::size_t bestLength = 0;
        for (const auto& rule : rules) {
            std::string_view text(rule);
            if (!hostMatches(*host, text)) continue;
            std::size_t length = graphemes::count(text);
            if (!best || length > bestLength) {
                best = std::string(text);
                bestLength = length;
            }
        }
        return best;
    }

private:
    // The lower-case host of an "http" or "https" address, not normalised further.
    static std::optional<std::string> hostForMatching(std::optional<std::string_view> url);
    static bool hostMatches(const std::string& lowerHost, std::string_view rule);
};

}  // namespace vesk
