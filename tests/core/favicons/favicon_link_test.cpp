/*
 * Checks how icon links described by a page are read, sized and ranked, and how addresses become
 * keys. Links are built by a small helper with optional sizes and type, then ranked against the
 * address of the page, which also supplies a fallback icon. Host keys and page keys are checked
 * separately.
 */
#include <gtest/gtest.h>

#include "core/favicons/favicon_link.h"

namespace vesk {
namespace {

FaviconLink link(std::string url, std::string rel, std::string sizes = "", std::string type = "") {
    return FaviconLink{std::move(url), std::move(rel), std::move(sizes), std::move(type)};
}

TEST(FaviconLink, ReadsPageDescriptions) {
    EXPECT_FALSE(FaviconLink::from(Json{{"rel", "icon"}}));
    EXPECT_FALSE(FaviconLink::from(Json{{"href", 5}}));
    EXPECT_FALSE(FaviconLink::from(Json{{"href", "no scheme"}}));
    // A missing rel reads as icon and a sizes value that is not text reads as empty, while a bad
    // href refuses the whole description.
    auto only = FaviconLink::from(Json{{"href", "https://a.example/i.png"}, {"sizes", 3}});
    ASSERT_TRUE(only);
    EXPECT_EQ(*only, link("https://a.example/i.png", "icon"));
}

TEST(FaviconLink, DeclaredSizeIsTheLargestWidth) {
    // Parts without a usable width are skipped, not clamped: 65537 is one past the largest
    // accepted width, so the 48 after it wins. A number too large for a long gives no size.
    const std::vector<std::pair<std::string, std::optional<long>>> cases{
        {"16x16 32x32", 32}, {"32X32", 32}, {"any", std::nullopt}, {"", std::nullopt},
        {"x48", 48},         {"16x16 word", 16}, {"  64x64  ", 64},
        {"-9223372036854775808x1", std::nullopt}, {"0x0 -16x-16 24x24", 24}, {"99999999999999999999x1", std::nullopt},
        {"65536x65536", 65536}, {"65537x65537 48x48", 48},
    };
    for (const auto& [sizes, expected] : cases) {
        EXPECT_EQ(link("https://a/i.png", "icon", sizes).declaredSize(), expected) << sizes;
    }
}

TEST(FaviconLink, CandidatesPreferRasterIconsNear32ThenVectors) {
    std::string page = "https://www.example.org:8443/a/page?q=1";
    std::vector<FaviconLink> links{
        link("https://cdn.example/16.png", "icon", "16x16"),
        link("https://cdn.example/32.png", "icon", "32x32"),
        link("https://cdn.example/touch.png", "apple-touch-icon", "180x180"),
        link("https://cdn.example/any.png", "icon", "any", "image/png"),
        link("https://cdn.example/vector.svg", "icon"),
        link("/relative.png", "icon"),
        link("file:///icon.png", "icon"),
        link("blob:https://x/1", "icon"),
    };
    // Distance from 32 orders the sized icons: 0 for 32, 16 for 16 and 148 for 180. The relative,
    // file and blob links drop out. The fallback comes last and keeps the port of the page, but
    // not its path or query.
    EXPECT_EQ(favicons::candidates(page, links),
              (std::vector<std::string>{"https://cdn.example/32.png", "https://cdn.example/16.png",
                                        "https://cdn.example/touch.png", "https://cdn.example/any.png",
                                        "https://cdn.example/vector.svg", "https://www.example.org:8443/favicon.ico"}));

    // Undeclared sizes tie with 24x24 and keep page order; data addresses rank like others.
    std::vector<FaviconLink> ties{link("https://a/one.png", "icon"), link("https://a/24.png", "icon", "24x24"),
                                  link("data:image/png;base64,AA==", "icon"), link("https://a/favicon.ico", "icon")};
    // An icon without a size counts as 8 away from 32, just like 24x24. The last link is also the
    // fallback address of this page, and it must be listed once.
    EXPECT_EQ(favicons::candidates("https://a/", ties),
              (std::vector<std::string>{"https://a/one.png", "https://a/24.png", "data:image/png;base64,AA==",
                                        "https://a/favicon.ico"}));
    EXPECT_EQ(favicons::candidates("about:blank", {}), std::vector<std::string>{});
    EXPECT_EQ(favicons::candidates("http://b.example/x", {}), std::vector<std::string>{"http://b.example/favicon.ico"});
}

TEST(FaviconLink, KeysShareOneHostAcrossSchemesAndPorts) {
    EXPECT_EQ(favicons::key("http://Example.org/a"), "example.org");
    EXPECT_EQ(favicons::key("https://example.org:8443/b"), "example.org");
    EXPECT_EQ(favicons::key("https://xn--bcher-kva.example/"), "xn--bcher-kva.example");
    // The brackets go and each colon inside them becomes an underscore; the port is dropped as it
    // is for a name.
    EXPECT_EQ(favicons::key("http://[::1]:8080/"), "__1");
    EXPECT_FALSE(favicons::key("file:///tmp/a.html"));
    EXPECT_FALSE(favicons::key("data:text/plain,hi"));
    EXPECT_FALSE(favicons::key("about:blank"));
}

TEST(FaviconLink, PageKeysTellPagesOfOneHostApartButNotTheirFragments) {
    auto one = favicons::pageKey("https://example.org/one");
    // Two empty results would compare equal, so a key must exist before the comparisons below mean
    // anything.
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->starts_with("example.org@")) << *one;
    EXPECT_EQ(one->size(), std::string("example.org@").size() + 16);
    EXPECT_NE(one, favicons::pageKey("https://example.org/two"));
    EXPECT_NE(one, favicons::pageKey("https://example.org/one?q=1"));
    EXPECT_EQ(one, favicons::pageKey("https://example.org/one#part"));
    EXPECT_FALSE(favicons::pageKey("file:///tmp/a.html"));
}

}  // namespace
}  // namespace vesk
