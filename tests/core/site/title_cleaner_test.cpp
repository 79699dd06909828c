/*
 * Checks how page titles lose the site's own name, so that "Lunch on Friday - Gmail" on the mail
 * host becomes "Lunch on Friday". The general rule compares the part at either end of the title
 * with the address's host, and is not applied without a host or on a local one. GitHub titles have
 * patterns of their own, and fall through to the general rule when none of these fits.
 */
#include "core/site/title_cleaner.h"
#include "support/testing.h"

namespace vesk {
namespace {

struct TitleCase {
    // Printed when the case fails.
    const char* what;
    std::string title;
    std::optional<std::string> url;
    std::string expected;
};

TEST(TitleCleaner, RemovesTheSiteNameAtEitherEnd) {
    // A part counts as the site name when it fits the host's labels: "Hacker-News" joins to
    // "hackernews", and "Dev Example" equals both labels of dev.example.com. "Gmail" is no label
    // of mail.google.com and works as an alias tied to that host, so it stays on example.com.
    // Parts in the middle are kept, and so is a name whose removal would leave a single character,
    // as in "A - Example".
    const std::vector<TitleCase> cases = {
        {"white space collapsed", "  A \t title\n\r\nhere  ", std::nullopt, "A title here"},
        {"all blank", " \t\n ", "https://example.com", ""},
        {"no address keeps the site", "Inbox - Example", std::nullopt, "Inbox - Example"},
        {"address without host", "Notes - Example", "about:blank", "Notes - Example"},
        {"alias of the mail host", "Lunch on Friday - Gmail", "https://mail.google.com/mail/u/0/", "Lunch on Friday"},
        {"alias name on an unrelated host", "Lunch on Friday - Gmail", "https://example.com/", "Lunch on Friday - Gmail"},
        {"development server", "Dashboard - Localhost", "http://localhost:3000/", "Dashboard - Localhost"},
        {"local network name", "Printer | Printer", "http://printer.local/", "Printer | Printer"},
        {"IPv4 address", "Router - 192", "http://192.168.1.1/", "Router - 192"},
        {"IPv6 address", "Status - Local", "http://[::1]:8080/", "Status - Local"},
        {"second-level label dropped", "Weather warning - BBC News", "https://www.bbc.co.uk/news/1", "Weather warning"},
        {"one-character subject keeps all", "A - Example", "https://example.com/", "A - Example"},
        {"site name at both ends", "Example | Pricing - Example", "https://example.com/", "Pricing"},
        {"site name in the middle", "Pricing - Example - Plans", "https://example.com/", "Pricing - Example - Plans"},
        {"latest separator wins", "Q&A - part 2 | Stack Overflow", "https://stackoverflow.com/q/1", "Q&A - part 2"},
        {"words together equal a label", "Docs · Hacker-News", "https://hackernews.example/", "Docs"},
        {"all labels together", "Intro » Dev Example", "https://dev.example.com/", "Intro"},
        {"stop word is no site name", "Post - Blog Posts", "https://blog.example.com/", "Post - Blog Posts"},
        {"short word is no site name", "Post - Go Tour", "https://go.example.com/", "Post - Go Tour"},
        {"more than five words", "Tip - the example site of all the examples", "https://example.com/",
         "Tip - the example site of all the examples"},
        {"github repository", "GitHub - owner/repo: A tool", "https://github.com/owner/repo", "owner/repo: A tool"},
        {"github without decorations falls through", "Pricing · Plans for every developer · GitHub",
         "https://github.com/pricing", "Pricing · Plans for every developer"},
        {"github undecorated general rule", "Features - GitHub", "https://github.com/features", "Features"},
    };
    for (const auto& c : cases) {
        std::optional<std::string_view> url;
        // Set only when there is an address, so a missing one stays apart from an empty one. The
        // view points into the case's string, which outlives the call.
        if (c.url) url = *c.url;
        EXPECT_EQ(TitleCleaner::clean(c.title, url), c.expected) << c.what;
    }
}

TEST(TitleCleaner, CleansGitHubIssueAndPullRequestTitles) {
    // The issue or pull request marker and the repository are found at the end, so dots further
    // left stay in the subject, as in "Fix a · b in names". " by alice" is cut as an author, but "
    // by Alice Smith" stays because of its two words. No value means the title has no known form,
    // for example when no subject stands before "Issue #4".
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"Crash on start · Issue #12 · owner/repo", "Crash on start"},
        {"Crash on start · Issue #12 · owner/repo · GitHub", "Crash on start"},
        {"Fix the parser by alice · Pull Request #7 · owner/repo", "Fix the parser"},
        {"Fix the parser by Alice Smith · Pull Request #7 · owner/repo", "Fix the parser by Alice Smith"},
        {"Fix a · b in names · Issue #3 · owner/repo", "Fix a · b in names"},
        {"GitHub - owner/repo: A tool", "owner/repo: A tool"},
        {"owner/repo", std::nullopt},
        {"A · B · C", std::nullopt},
        {"Issue #4 · owner/repo", std::nullopt},
        {"Issue #4 · Issue #4 · owner/repo", std::nullopt},
    };
    for (const auto& [title, expected] : cases) EXPECT_EQ(TitleCleaner::cleanGitHub(title), expected) << title;
    // Goes through clean() to show that the address leads to the GitHub patterns; dropping only
    // the site name would leave "Crash · Issue #1 · o/r".
    EXPECT_EQ(TitleCleaner::clean("Crash · Issue #1 · o/r · GitHub", "https://github.com/o/r/issues/1"), "Crash");
}

TEST(TitleCleaner, TellsLocalHosts) {
    // IPv6 hosts are given without brackets here.
    for (const char* host : {"localhost", "app.localhost", "nas.local", "10.0.0.2", "::1", "fe80::1"})
        EXPECT_TRUE(TitleCleaner::isLocal(host)) << host;
    // "localhost" counts only as the last label, "local" only after a dot, and a leading digit
    // does not make "1.example" an IP address.
    for (const char* host : {"example.com", "localhost.example.com", "local", "1.example"})
        EXPECT_FALSE(TitleCleaner::isLocal(host)) << host;
}

}  // namespace
}  // namespace vesk
