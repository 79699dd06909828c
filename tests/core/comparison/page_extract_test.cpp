/*
 * Covers the path of a page's content from the raw script answer to model text, plus the site
 * names used in notices. Parsing is tested for tolerance of malformed JSON, ranking for order and
 * length, and the naming functions for their exact wording.
 */
#include "core/comparison/page_extract.h"

#include <gtest/gtest.h>

namespace vesk::tab_comparison {
namespace {

using Kind = Extract::Kind;

// Only an answer that is not an object gives no extract. Inside an object, a bad field falls back
// to its default and the rest is still read.
TEST(PageExtract, ReadsTheScriptAnswerDefensively) {
    struct Case {
        const char* name;
        Json answer;
        std::optional<Extract> expected;
    };
    // In the full case the unknown kind "price" and the missing kind both become other, and the
    // block with empty text is dropped. In the wrong-types case the number 1 among the blocks
    // empties the whole list, so the well-formed "a" goes with it.
    const Case cases[] = {
        {"not an object", Json::array(), std::nullopt},
        {"nothing", Json(), std::nullopt},
        {"full",
         {{"title", "Shop"}, {"url", "https://a.example/"}, {"structured", "price: 1"}, {"sensitive", "password"},
          {"blocks", Json::array({{{"t", "$899"}, {"k", "number"}}, {{"t", "Size"}, {"k", "price"}}, {{"t", ""}, {"k", "table"}},
                                  {{"t", "Plain"}}})}},
         Extract{"Shop", "https://a.example/", "price: 1",
                 {{"$899", Kind::number}, {"Size", Kind::other}, {"Plain", Kind::other}}, "password"}},
        {"wrong types fall back",
         {{"title", 3}, {"sensitive", true}, {"blocks", Json::array({{{"t", "a"}, {"k", "pair"}}, 1})}},
         Extract{}},
        {"blocks not an array", {{"blocks", {{"t", "a"}}}, {"sensitive", nullptr}}, Extract{}},
    };
    for (const auto& [name, answer, expected] : cases) EXPECT_EQ(extract(answer), expected) << name;
}

TEST(PageExtract, RanksTextByKindWithinTheBudget) {
    // The ranking is number, table, pair, heading, other. "Ports" and "Colour Silver" appear twice
    // with different kinds: "Ports" counts as a heading, so it precedes "Intro", which it would
    // follow as plain text.
    const Extract page{.structured = "name: UltraBook",
                       .blocks = {{"Intro", Kind::other}, {"Ports", Kind::heading}, {"$899", Kind::number},
                                  {"Colour Silver", Kind::pair}, {"Weight 1.2 kg", Kind::table}, {"Ports", Kind::other},
                                  {"Colour Silver", Kind::table}}};
    struct Case {
        const char* name;
        Extract page;
        std::size_t limit;
        std::string text;
    };
    // The limit covers the headings too: "Structured data:" and its newline take 17 characters, so
    // a limit of 20 leaves "nam". In the last case "ééé" is three characters but six bytes in
    // UTF-8, and a limit of 4 leaves no room for a newline and "b", nor is a trailing newline
    // kept.
    const Case cases[] = {
        {"ranked, each text once at its best kind", page, 10'000,
         "Structured data:\nname: UltraBook\nText:\n$899\nWeight 1.2 kg\nColour Silver\nPorts\nIntro"},
        {"no structured data: no Text line", Extract{.blocks = {{"a", Kind::other}, {"9 kg", Kind::number}}}, 100, "9 kg\na"},
        {"structured data and no blocks", Extract{.structured = "x: 1"}, 100, "Structured data:\nx: 1\nText:"},
        {"a limit inside the first piece", page, 20, "Structured data:\nnam"},
        {"a limit of 0", page, 0, ""},
        {"characters, not bytes", Extract{.blocks = {{"ééé", Kind::other}, {"b", Kind::other}}}, 4, "ééé"},
    };
    for (const auto& [name, input, limit, text] : cases) EXPECT_EQ(rankedText(input, limit), text) << name;
}

TEST(PageExtract, SiteNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://WWW.Shop.Example/p?q=1", "shop.example"},
        {"http://localhost:8080/a", "localhost"},
        {"www.Shop", "Shop"},
        {"plain words", "plain words"},
        {"", ""},
    };
    for (const auto& [url, name] : cases) EXPECT_EQ(site(url), name) << url;
}

TEST(PageExtract, JoinsSiteNames) {
    EXPECT_EQ(sites({}), "");
    EXPECT_EQ(sites({"a.com"}), "a.com");
    EXPECT_EQ(sites({"a.com", "b.com"}), "a.com and b.com");
    EXPECT_EQ(sites({"a.com", "b.com", "c.com"}), "a.com, b.com and c.com");
}

}  // namespace
}  // namespace vesk::tab_comparison
