#include "core/profiles/profile_names.h"

#include <glib.h>

#include "core/desktop/desktop_entry.h"

namespace vesk::profile_names {
namespace {

constexpr const char* kBaseID = "app.vesk.Vesk";

std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0xf];
    }
    return text;
}

bool caselessEqual(std::string_view a, std::string_view b) {
    return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::optional<std::string> problem(std::string_view name) {
    if (name.empty()) return "Type a name for the profile.";
    if (name.size() > 64) return "A profile's name can be 64 characters at most.";
    if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) return "That name is not valid text.";
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) return "A profile's name cannot hold control characters.";
        if (c == '/' || c == '\\') return "A profile's name cannot hold \"/\" or \"\\\".";
    }
    if (name.front() == '.') return "A profile's name cannot start with \".\".";
    if (name.front() == ' ' || name.back() == ' ') return "A profile's name cannot start or end with a space.";
    if (caselessEqual(name, kDefault)) return "\"Default\" is the name of the first profile.";
    return std::nullopt;
}

std::optional<std::string> argument(const std::vector<std::string>& arguments) {
    std::optional<std::string> found;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& each = arguments[i];
        if (each == "--") break;
        if (each.rfind("--profile=", 0) == 0) {
            found = each.substr(10);
        } else if (each == "--profile" && i + 1 < arguments.size()) {
            found = arguments[++i];
        }
    }
    return found;
}

Outcome<std::optional<std::string>> chosen(const std::string& value) {
    using Chosen = Outcome<std::optional<std::string>>;
    if (caselessEqual(value, kDefault)) return Chosen::success(std::nullopt);
    if (auto refused = problem(value)) return Chosen::failure(*refused);
    return Chosen::success(value);
}

std::string applicationID(const std::optional<std::string>& profile) {
    if (!profile) return kBaseID;
    return std::string(kBaseID) + ".Profile_" + hex(*profile);
}

std::string desktopFileID(const std::string& profile) { return applicationID(profile) + ".desktop"; }

std::string desktopEntry(const std::string& profile, const std::string& executable) {
    std::string exec =
        desktop_entry::execArgument(executable) + " --profile " + desktop_entry::execArgument(profile) + " %U";
    std::string entry = "[Desktop Entry]\n";
    entry += "Type=Application\n";
    entry += "Name=" + desktop_entry::stringValue("Vesk (" + profile + ")") + "\n";
    entry += "Comment=Browse the web in the profile " + desktop_entry::stringValue(profile) + "\n";
    entry += "Exec=" + desktop_entry::stringValue(exec) + "\n";
    entry += "Icon=app.vesk.Vesk\n";
    entry += "Terminal=false\n";
    entry += "Categories=Network;WebBrowser;\n";
    entry += "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n";
    entry += "StartupNotify=true\n";
    return entry;
}

}  // namespace vesk::profile_names
