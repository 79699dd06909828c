#pragma once
// Page titles as lists show them: without the site's own name before or after the subject, and
// without the decorations of GitHub's repository, issue and pull-request pages. Stored titles
// are never changed.

#include <optional>
#include <string>
#include <string_view>

namespace vesk {

struct TitleCleaner {
    // The title to show for a page at `url`: white space collapsed, then at most one site-name
    // piece removed at each end. Never fails; may be empty.
    static std::string clean(std::string_view title, std::optional<std::string_view> url);

    // A GitHub page title without its decorations; nothing when there is nothing to remove.
    static std::optional<std::string> cleanGitHub(std::string_view title);

    // Whether a piece of a title names the site at `host` (lower case).
    static bool isSiteName(std::string_view part, std::string_view host);

    // Whether a lower-case host is this machine or a local-network name.
    static bool isLocal(std::string_view host);
};

}  // namespace vesk
