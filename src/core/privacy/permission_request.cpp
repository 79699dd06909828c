/*
 * Builds the texts of a permission question from a request's kinds, origin, embedding page and
 * note, without changing any state.
 */
#include "core/privacy/permission_request.h"

#include <algorithm>

namespace vesk {

std::string permissionPhrase(const std::vector<PermissionKind>& kinds) {
    std::string phrase;
    auto add = [&](PermissionKind kind, const char* word) {
        // The order of the add calls decides the wording, not the order of `kinds`: microphone
        // then camera still gives "camera and microphone". Other kinds have no word, so a list of
        // only those gives an empty phrase.
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) return;
        phrase += (phrase.empty() ? "" : " and ") + std::string(word);
    };
    add(PermissionKind::camera, "camera");
    add(PermissionKind::microphone, "microphone");
    add(PermissionKind::location, "location");
    return phrase;
}

std::string originText(const SiteOrigin& origin) {
    return origin.port != 0 ? origin.host + ":" + std::to_string(origin.port) : origin.host;
}

std::string PermissionRequest::question() const {
    // Downloads come before notifications if both are present. Both are handled ahead of the
    // general sentence because permissionPhrase would leave them out.
    if (asksForDownloads()) return "This site is trying to download several files";
    if (std::find(kinds.begin(), kinds.end(), PermissionKind::notifications) != kinds.end()) {
        return "Allow " + originText(origin) + " to show notifications?";
    }
    return "Allow " + originText(origin) + " to use your " + permissionPhrase(kinds) + "?";
}

bool PermissionRequest::asksForDownloads() const {
    return std::find(kinds.begin(), kinds.end(), PermissionKind::automaticDownloads) != kinds.end();
}

std::optional<std::string> PermissionRequest::detail() const {
    std::optional<std::string> embedded;
    if (embeddedIn) embedded = "It is part of the page on " + originText(*embeddedIn) + ".";
    if (!note) return embedded;
    return embedded ? *embedded + " " + *note : *note;
}

}  // namespace vesk
