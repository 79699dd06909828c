#include "core/devservers/dev_server_command.h"

#include <algorithm>
#include <array>
#include <set>

#include <glib.h>

#include "core/site/secret_words.h"
#include "core/text/graphemes.h"
#include "core/text/unicode.h"

namespace vesk::DevServerCommand {
namespace {

constexpr std::string_view kEllipsis = "…";

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos || path.size() == 1) return std::string(path);
    return std::string(path.substr(slash + 1));
}

// Every code point passes `test`; malformed bytes fail.
bool allCodePoints(std::string_view text, bool (*test)(gunichar)) {
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return false;
    for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
        if (!test(g_utf8_get_char(p))) return false;
    }
    return true;
}

bool isWordCharacter(gunichar c) { return g_unichar_isalnum(c) || c == '_' || c == '-'; }
bool isLetterOrDigit(gunichar c) { return g_unichar_isalnum(c); }
bool isNumeric(gunichar c) { return g_unichar_isdigit(c); }
bool isModuleCharacter(gunichar c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'; }
bool isLowerWordCharacter(gunichar c) { return (c >= 'a' && c <= 'z') || c == '-'; }

std::string normalizedKey(std::string_view key) {
    std::string lower = unicode::lowercased(key);
    auto first = lower.find_first_not_of('-');
    if (first == std::string::npos) return {};
    auto last = lower.find_last_not_of('-');
    return lower.substr(first, last - first + 1);
}

bool hasScriptExtension(std::string_view word) {
    static const std::set<std::string, std::less<>> extensions{"js", "mjs", "cjs", "ts", "mts", "cts", "jsx", "tsx",
                                                               "py", "rb",  "php", "pl", "pm",  "sh",  "lua"};
    auto dot = word.rfind('.');
    return dot != std::string_view::npos && dot > 0 && extensions.contains(word.substr(dot + 1));
}

// A second word that may name the tool: a script path, or a short lower-case subcommand ("dev").
bool joinsTool(std::string_view word) {
    if (contains(word, "/") || hasScriptExtension(word)) return true;
    return word.size() <= 20 && allCodePoints(word, isLowerWordCharacter);
}

std::string cut(const std::string& text, std::size_t limit) {
    if (graphemes::count(text) <= limit) return text;
    return std::string(graphemes::prefix(text, limit - 1)) + std::string(kEllipsis);
}

// An address without the user name and password before its host. The authority ends at the first "/",
// "?" or "#", its user information at its last "@". A password may hold those too, so where one can
// be read to a later "@" the user information runs to the argument's last "@": a colon in the
// authority followed by no port number (none at all, or other characters), or, past an "@" in the
// authority, any colon before that last "@". Hiding the host then is the price of never showing a
// piece of the password.
std::string withoutUserInfo(const std::string& argument, std::size_t scheme) {
    std::string_view rest = std::string_view(argument).substr(scheme + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    auto at = authority.rfind('@');
    auto last = rest.rfind('@');
    if (at == std::string_view::npos) {
        auto colon = authority.find(':', authority.starts_with('[') ? authority.find(']') : 0);
        std::string_view port = colon == std::string_view::npos ? "0" : authority.substr(colon + 1);
        if (port.empty() || port.find_first_not_of("0123456789") != std::string_view::npos) at = last;
    } else if (last > at && rest.substr(0, last).find(':') != std::string_view::npos) {
        at = last;
    }
    return at == std::string_view::npos ? argument : argument.substr(0, scheme + 3) + std::string(rest.substr(at + 1));
}

}  // namespace

bool isInterpreter(std::string_view word) {
    static constexpr std::array<std::string_view, 9> interpreters{"node", "nodejs", "bun", "deno", "python",
                                                                  "python3", "ruby", "php", "perl"};
    return std::any_of(interpreters.begin(), interpreters.end(), [&](std::string_view name) { return startsWith(word, name); });
}

Arguments words(const Arguments& arguments) {
    if (arguments.empty()) return {};
    Arguments result = arguments;
    result[0] = lastComponent(result[0]);
    if (isInterpreter(result[0]) && result.size() >= 2) {
        auto script = std::find_if(result.begin() + 1, result.end(), [](const std::string& a) { return !startsWith(a, "-"); });
        if (script != result.end() && (contains(*script, "/node_modules/") || contains(*script, "/.bin/"))) {
            Arguments rest{lastComponent(*script)};
            rest.insert(rest.end(), script + 1, result.end());
            result = std::move(rest);
        }
    }
    for (auto& word : result) {
        if (word.size() >= 2 && word[0] == '/') word = lastComponent(word);
    }
    return result;
}

bool isPlain(std::string_view word) {
    if (word.empty() || contains(word, "=") || contains(word, "@") || contains(word, "://")) return false;
    return graphemes::count(word) < 20 || !allCodePoints(word, isWordCharacter);
}

std::string tool(const Arguments& arguments, const std::string& fallback) {
    Arguments all = words(arguments);
    if (all.empty() || all[0].empty()) return fallback;
    std::string name = all[0];
    if (all.size() >= 3 && all[1] == "-m" && allCodePoints(all[2], isModuleCharacter)) {
        name += " -m " + all[2];
    } else if (all.size() >= 2 && !startsWith(all[1], "-") && isPlain(all[1]) && joinsTool(all[1])) {
        name += " " + all[1];
    }
    return cut(name, 60);
}

Arguments redact(const Arguments& arguments) {
    Arguments out;
    out.reserve(arguments.size());
    bool maskNext = false;
    for (const auto& raw : arguments) {
        if (maskNext) {
            out.emplace_back(kEllipsis);
            maskNext = false;
            continue;
        }
        // An address loses its user information before anything else: a query such as
        // "?sslmode=x" must not keep the password in front of the host.
        auto equals = raw.find('=');
        auto scheme = raw.find("://");
        std::string argument = scheme != std::string::npos && scheme < equals ? withoutUserInfo(raw, scheme) : raw;
        equals = argument.find('=');
        if (equals != std::string::npos) {
            std::string key = argument.substr(0, equals);
            std::string_view value = std::string_view(argument).substr(equals + 1);
            bool secret = !value.empty() && (containsSecretWord(normalizedKey(key)) || graphemes::count(value) > 5 ||
                                             !allCodePoints(value, isNumeric));
            out.push_back(secret ? key + "=" + std::string(kEllipsis) : argument);
        } else if (startsWith(argument, "-")) {
            out.push_back(argument);
            maskNext = containsSecretWord(normalizedKey(argument));
        } else {
            out.push_back(argument);
        }
    }
    return out;
}

std::string display(const Arguments& arguments, const std::string& fallback) {
    Arguments shown = redact(words(arguments));
    for (std::size_t i = 1; i < shown.size(); ++i) {
        if (graphemes::count(shown[i]) >= 16 && allCodePoints(shown[i], isLetterOrDigit)) shown[i] = std::string(kEllipsis);
    }
    std::string joined;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += shown[i];
    }
    auto first = joined.find_first_not_of(" \t");
    if (first == std::string::npos) return fallback;
    joined = joined.substr(first, joined.find_last_not_of(" \t") - first + 1);
    return cut(joined, 120);
}

Arguments split(std::string_view command) {
    Arguments pieces;
    std::size_t start = 0;
    while (start < command.size()) {
        auto end = command.find(' ', start);
        if (end == std::string_view::npos) end = command.size();
        if (end > start) pieces.emplace_back(command.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

}  // namespace vesk::DevServerCommand
