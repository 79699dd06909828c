/*
 * Checks the wording of a permission request from a table of origins, surrounding pages and kinds.
 * The question names the asking site and the kinds, and the detail names the page around it, if
 * there is one.
 */
#include <gtest/gtest.h>

#include "core/privacy/permission_request.h"

namespace vesk {
namespace {

using enum PermissionKind;

TEST(PermissionRequest, QuestionAndDetail) {
    struct Case {
        SiteOrigin origin;
        std::optional<SiteOrigin> embeddedIn;
        std::vector<PermissionKind> kinds;
        std::string question;
        std::optional<std::string> detail;
    };
    // Kinds come out as camera, microphone, location whatever order they are given in, joined by a
    // plain "and" even when there are three. Port 443 on https and port 0 are left out of the
    // name, while 3000 and 8443 are shown. Downloads have a fixed sentence without the site, and
    // notifications are shown, not used.
    const std::vector<Case> cases{
        {{"https", "meet.example", 443},
         std::nullopt,
         {microphone, camera},
         "Allow meet.example to use your camera and microphone?",
         std::nullopt},
        {{"http", "localhost", 3000},
         std::nullopt,
         {location},
         "Allow localhost:3000 to use your location?",
         std::nullopt},
        {{"https", "maps.example", 0},
         SiteOrigin{"https", "news.example", 8443},
         {location, microphone},
         "Allow maps.example to use your microphone and location?",
         "It is part of the page on news.example:8443."},
        {{"https", "a.example", 0},
         std::nullopt,
         {camera, microphone, location},
         "Allow a.example to use your camera and microphone and location?",
         std::nullopt},
        {{"https", "files.example", 0},
         std::nullopt,
         {automaticDownloads},
         "This site is trying to download several files",
         std::nullopt},
        {{"https", "news.example", 0},
         std::nullopt,
         {notifications},
         "Allow news.example to show notifications?",
         std::nullopt},
        {{"http", "localhost", 8080},
         SiteOrigin{"https", "mail.example", 0},
         {notifications},
         "Allow localhost:8080 to show notifications?",
         "It is part of the page on mail.example."},
    };
    for (const auto& c : cases) {
        PermissionRequest request{"r", "t", c.origin, c.embeddedIn, c.kinds, now()};
        EXPECT_EQ(request.question(), c.question);
        EXPECT_EQ(request.detail(), c.detail);
    }
    // No kinds give an empty phrase, not a stray "and".
    EXPECT_EQ(permissionPhrase({}), "");
}

}  // namespace
}  // namespace vesk
