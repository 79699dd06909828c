#pragma once
// A site's pending request for the camera, the microphone, the location, to download several
// files on its own or to show notifications, and its wording.

#include <optional>
#include <string>
#include <vector>

#include "core/base/dates.h"
#include "core/site/site_origin.h"

namespace vesk {

// `automaticDownloads`: a page starts downloads after its first without a user action.
// `adsAndTrackers`: allowed, the site's pages load what the filter lists block elsewhere.
// `popups`: a page's script opens windows without a user action.
// `notifications`: the page shows desktop notifications.
enum class PermissionKind { camera, microphone, location, automaticDownloads, adsAndTrackers, popups, notifications };

// "camera", "microphone" and "location" as present, in that order, joined with " and ".
std::string permissionPhrase(const std::vector<PermissionKind>& kinds);

// The host, with ":" and the port when the origin names one.
std::string originText(const SiteOrigin& origin);

struct PermissionRequest {
    std::string id;
    std::string tabID;
    SiteOrigin origin;
    // The top page's origin when the request comes from an embedded frame.
    std::optional<SiteOrigin> embeddedIn;
    std::vector<PermissionKind> kinds;
    Date requestedAt;
    // Told after the detail: what the system can and cannot give.
    std::optional<std::string> note;

    // "Allow <origin> to use your <kinds>?"; "This site is trying to download several files" for downloads;
    // "Allow <origin> to show notifications?" for notifications.
    std::string question() const;
    // "It is part of the page on <top origin>." for an embedded frame, then the note; none when
    // there is neither.
    std::optional<std::string> detail() const;
    // Whether it asks to let the page download several files; such an answer is always kept for the site.
    bool asksForDownloads() const;
    bool operator==(const PermissionRequest&) const = default;
};

}  // namespace vesk
