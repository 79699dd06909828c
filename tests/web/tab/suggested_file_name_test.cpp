/*
 * Checks which name a page is offered to be saved under, given its title and address.
 */
#include <gtest/gtest.h>

#include "web/tab/page_commands.h"

namespace vesk::web {
namespace {

// The placeholder "New tab" counts as no title, and a host goes without its port. Slashes and
// colons become hyphens, and leading dots are dropped, which on Unix would hide the file.
TEST(SuggestedFileName, TitleOrElseHostOrElsePage) {
    struct Case {
        std::string title, url, expected;
    };
    const Case cases[] = {
        {"  Example Domain \n", "https://example.com/", "Example Domain"},
        {"New tab", "https://docs.example.org/a/b", "docs.example.org"},
        {"", "https://example.com:8080/", "example.com"},
        {"", "not an address", "Page"},
        {"", "about:blank", "Page"},  // no host
        {"TCP/IP: a guide", "https://example.com/", "TCP-IP- a guide"},
        {"..hidden", "https://example.com/", "hidden"},
    };
    for (const auto& c : cases) EXPECT_EQ(page_commands::suggestedFileName(c.title, c.url), c.expected) << c.title << " " << c.url;
}

}  // namespace
}  // namespace vesk::web
