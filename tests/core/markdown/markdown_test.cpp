/*
 * Tests the Markdown code at three levels: splitting text into blocks, updating a document as its
 * text grows, and splitting a block's text into styled runs. One parse of the whole text is the
 * reference, and a document fed piece by piece must end with the same blocks. The texts for that
 * comparison come from the fixtures, gathered by one helper whose first result must stay the
 * corpus file.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/base/json.h"
#include "core/markdown/markdown_document.h"
#include "core/markdown/markdown_inline.h"
#include "support/testing.h"

namespace vesk {
namespace {

using B = MarkdownBlock;
using Blocks = std::vector<MarkdownBlock>;

Blocks parse(const std::string& text) { return MarkdownParser::parse(text); }

TEST(MarkdownParser, BlocksOfTheEdgeCases) {
    struct Case {
        const char* name;
        std::string text;
        Blocks expected;
    };
    // Many cases come in pairs that mark both sides of a rule. A fence closes only on a run of its
    // own character at least as long as the opening one, so three backticks inside four are
    // content. An item number loses its leading zeros ("007." becomes "7.") and ten digits make no
    // item. Depth counts nesting, not spaces: indents of 0, 3 and 2 give depths 0, 1 and 1.
    std::vector<Case> cases = {
        {"a fence with a language", "```json\n{}\n```", {B::code("json", "{}")}},
        {"four backticks need four to close", "````\n```\nx\n````", {B::code(std::nullopt, "```\nx")}},
        {"a tilde fence ignores backticks", "~~~\n```\n~~~", {B::code(std::nullopt, "```")}},
        {"backtick info with a backtick is text", "```a`b\nx", {B::paragraph("```a`b\nx")}},
        {"tilde info may hold a tilde", "~~~ a~b c\nx\n~~~", {B::code("a~b", "x")}},
        {"an open fence shows its lines", "```\na\n\nb", {B::code(std::nullopt, "a\n\nb")}},
        {"closing hashes go", "# Title ##", {B::heading(1, "Title")}},
        {"no space after the hashes", "#Title", {B::paragraph("#Title")}},
        {"seven hashes", "####### x", {B::paragraph("####### x")}},
        {"a trailing hash of a word", "## C#", {B::heading(2, "C")}},
        {"a lone hash", "#", {B::heading(1, "")}},
        {"an indented heading", "    # x", {B::paragraph("# x")}},
        {"rules", "***\n- - -\n_ _ _", {B::rule(), B::rule(), B::rule()}},
        {"not rules", "-*-\n--\n*** a ***", {B::paragraph("-*-\n--\n*** a ***")}},
        {"a rule ends a paragraph", "Title\n---", {B::paragraph("Title"), B::rule()}},
        {"task items", "- [ ] a\n* [X] b", {B::listItem("\u2022", 0, "\u2610 a"), B::listItem("\u2022", 0, "\u2611 b")}},
        {"ordered items", "3) x\n007. y", {B::listItem("3.", 0, "x"), B::listItem("7.", 0, "y")}},
        {"not items", "1234567890. x\n1.x\n-", {B::paragraph("1234567890. x\n1.x\n-")}},
        {"depths 0 2 0", "- a\n  - b\n- c", {B::listItem("\u2022", 0, "a"), B::listItem("\u2022", 1, "b"), B::listItem("\u2022", 0, "c")}},
        {"depths 0 3 2", "- a\n   - b\n  - c", {B::listItem("\u2022", 0, "a"), B::listItem("\u2022", 1, "b"), B::listItem("\u2022", 1, "c")}},
        {"a lazy line joins the item", "- a\nb", {B::listItem("\u2022", 0, "a\nb")}},
        {"an indented paragraph continues the item", "- a\n\n  b", {B::listItem("\u2022", 0, "a"), B::listItem("", 0, "b")}},
        {"an unindented paragraph leaves the list", "- a\n\nb", {B::listItem("\u2022", 0, "a"), B::paragraph("b")}},
        {"a quote takes a following line", "> a\nb", {B::quote("a\nb")}},
        {"text then a quote", "a\n> b", {B::paragraph("a"), B::quote("b")}},
        {"a nested quote keeps its marker", "> > a", {B::quote("> a")}},
        {"a table", "| a | b |\n|---|---|\n  | 1 | 2 |  \nafter",
         {B::table("| a | b |\n|---|---|\n| 1 | 2 |"), B::paragraph("after")}},
        {"a bar not at the start", "a | b", {B::paragraph("a | b")}},
        {"a tab indents by four", "- a\n\t- b", {B::listItem("\u2022", 0, "a"), B::listItem("\u2022", 1, "b")}},
        {"carriage returns", "# a\r\nb\r\n", {B::heading(1, "a"), B::paragraph("b")}},
    };
    // The case name is printed on failure, as the texts alone are hard to tell apart.
    for (const auto& each : cases) EXPECT_EQ(parse(each.text), each.expected) << each.name;
}

TEST(MarkdownDocument, ReparsesOnlyTheUnfinishedTail) {
    MarkdownDocument document;
    document.update("Para one\n\nSecond");
    // The text has three lines, counting the blank one, and a new document reads them all.
    EXPECT_EQ(document.lastParsedLines(), 3u);
    document.update("Para one\n\nSecond line");
    // The blank line has closed the first paragraph, so its result is kept and only the third
    // line, which could still grow, is read again.
    EXPECT_EQ(document.lastParsedLines(), 1u) << "only the unfinished line";
    EXPECT_EQ(document.blocks(), (Blocks{B::paragraph("Para one"), B::paragraph("Second line")}));
    document.update("Para two\n\nSecond line");
    // The first line differs, so nothing after it can be reused and all three lines are read.
    EXPECT_EQ(document.lastParsedLines(), 3u) << "an earlier change starts again";
    // An update with unchanged text must still return the full list of blocks, not just what was
    // read anew.
    auto again = document.update("Para two\n\nSecond line");
    EXPECT_EQ(again, (Blocks{B::paragraph("Para two"), B::paragraph("Second line")}));
}

// TextGrowth::appended is the caller's word that the text only grew. Two of these cases break that
// word, and the result must still be right.
TEST(MarkdownDocument, AppendedTextStillCatchesAReplacedOrShorterText) {
    struct Case {
        const char* name;
        std::string first, second;
        Blocks expected;
    };
    // "grown" and "replaced" end with texts of equal length that differ only in the first word, so
    // comparing lengths alone would miss the replacement.
    const std::vector<Case> cases = {
        {"grown", "One\n\nTwo\n", "One\n\nTwo\nthree", {B::paragraph("One"), B::paragraph("Two\nthree")}},
        {"replaced", "One\n\nTwo\n", "Uno\n\nTwo\nthree", {B::paragraph("Uno"), B::paragraph("Two\nthree")}},
        {"shorter", "One\n\nTwo\n", "One\n", {B::paragraph("One")}},
    };
    for (const auto& each : cases) {
        // A new document for each case, so that no blocks carry over from the one before.
        MarkdownDocument document;
        document.update(each.first, TextGrowth::appended);
        EXPECT_EQ(document.update(each.second, TextGrowth::appended), each.expected) << each.name;
    }
}

// Collects the sample texts. The corpus file must stay first, because the streaming test reads it
// back as texts[0]; the order of the others depends on the directory listing.
std::vector<std::string> answers() {
    std::vector<std::string> texts = {testing::readFile(testing::fixture("markdown/corpus.md"))};
    // A std::function rather than auto, because the lambda calls itself through the captured
    // reference.
    std::function<void(const Json&)> collect = [&](const Json& value) {
        if (value.is_object()) {
            for (const auto& [key, member] : value.items()) {
                // Strings of 20 bytes or fewer are left out.
                if ((key == "text" || key == "result") && member.is_string() && member.get<std::string>().size() > 20)
                    texts.push_back(member.get<std::string>());
                // Descends into each member whatever its key, so texts nested at any depth are
                // found. A string is neither object nor array, and the descent ends there.
                collect(member);
            }
        } else if (value.is_array()) {
            for (const auto& member : value) collect(member);
        }
    };
    for (const auto& entry : std::filesystem::directory_iterator(testing::fixture("agents"))) {
        if (entry.path().extension() != ".jsonl") continue;
        std::ifstream file(entry.path());
        // Each line is a JSON value of its own, and a line that does not parse is skipped.
        for (std::string line; std::getline(file, line);)
            if (auto parsed = json::parse(line)) collect(*parsed);
    }
    return texts;
}

TEST(MarkdownDocument, StreamedTextEqualsOneParse) {
    auto texts = answers();
    // Without enough fixture texts the loops below would pass while comparing next to nothing.
    ASSERT_GT(texts.size(), 3u);
    // Chunks of 1, 2 and 3 bytes end inside every multibyte character of this one.
    texts.push_back(
        "# \u00dcber \u2014 \u201eZitat\u201c\n\n- \u65e5\u672c\u8a9e\n-\u3000[x] \u00fcn\u00efc\u00f6d\u00e9\n\n"
        "| a | \u00fc |\n\u3000\n> \U0001F600 fin\u00a0");
    for (const auto& text : texts) {
        // The blocks from a single parse are what each way of streaming has to reach.
        Blocks whole = parse(text);
        // The text here really does only grow, so both hints are truthful and must give the same
        // blocks.
        for (TextGrowth growth : {TextGrowth::unknown, TextGrowth::appended}) {
            for (std::size_t chunk : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(64)}) {
                MarkdownDocument document;
                // The bound runs one chunk past the size so that the last update holds the whole
                // text. With 5 bytes and chunks of 2, end takes 2, 4 and 6, and the last is cut to
                // 5.
                for (std::size_t end = chunk; end < text.size() + chunk; end += chunk)
                    document.update(std::string_view(text).substr(0, std::min(end, text.size())), growth);
                EXPECT_EQ(document.blocks(), whole) << "chunks of " << chunk << ": " << text.substr(0, 40);
            }
        }
    }
    // The corpus ends inside an unclosed fence, which must still come out as a code block.
    Blocks corpus = parse(texts[0]);
    EXPECT_EQ(corpus.back(), B::code(std::nullopt, "left open at the end"));
}

TEST(MarkdownDocuments, KeepsSixHundredDocumentsOldestMadeGoesFirst) {
    MarkdownDocuments documents;
    // 601 documents are one more than the store keeps, so making the last one drops k0.
    for (int i = 0; i < 601; ++i) documents.blocks("k" + std::to_string(i), "x");
    EXPECT_FALSE(documents.holds("k0"));
    EXPECT_TRUE(documents.holds("k1"));
    // k0 is gone, so asking for it makes a new document from the new text. That again exceeds the
    // limit and pushes out k1, by now the oldest; having just been asked about did not save it.
    EXPECT_EQ(documents.blocks("k0", "# again"), (Blocks{B::heading(1, "again")}));
    EXPECT_FALSE(documents.holds("k1"));
    // The first part is put in upper case, while the second keeps its spelling.
    EXPECT_EQ(messageKey("0f2c1e9a-aa", "msg_1"), "0F2C1E9A-AA:msg_1");
}

// Builds an expected run without any style.
MarkdownRun run(std::string text) { return {std::move(text)}; }
// The flags follow the field order of MarkdownRun, since the braces fill it by position: strong,
// emphasis, code, strike, then link.
MarkdownRun styled(std::string text, bool strong, bool emphasis = false, bool code = false, bool strike = false,
                   std::optional<std::string> link = std::nullopt) {
    return {std::move(text), strong, emphasis, code, strike, std::move(link)};
}

TEST(MarkdownInline, RunsOfABlocksText) {
    struct Case {
        const char* text;
        std::vector<MarkdownRun> expected;
    };
    Case cases[] = {
        // Block markers at a line start stay text.
        {"# x", {run("# x")}},
        {"1. x", {run("1. x")}},
        {"> x", {run("> x")}},
        {"Title\n===", {run("Title\n===")}},
        {"a\n- b\n* c", {run("a\n- b\n* c")}},
        {"*emphasis* at the start", {styled("emphasis", false, true), run(" at the start")}},
        {"**a** b **c**", {styled("a", true), run(" b "), styled("c", true)}},
        {"**bold `code`**", {styled("bold ", true), styled("code", false, false, true)}},
        {"~~gone~~ kept", {styled("gone", false, false, false, true), run(" kept")}},
        {"see [docs](https://x.org/a) now", {run("see "), styled("docs", false, false, false, false, "https://x.org/a"), run(" now")}},
        {"\\*not emphasis\\*", {run("*not emphasis*")}},
        {"unmatched *star", {run("unmatched *star")}},
        {"go to www.example.com/x, then", {run("go to "), styled("www.example.com/x", false, false, false, false, "http://www.example.com/x"), run(", then")}},
        {"open https://a.org/b.", {run("open "), styled("https://a.org/b", false, false, false, false, "https://a.org/b"), run(".")}},
        {"`https://in.code/x`", {styled("https://in.code/x", false, false, true)}},
        {"mail me@example.com or ftp://x.org", {run("mail me@example.com or ftp://x.org")}},
        // "www." followed only by punctuation is no address.
        {"www..", {run("www..")}},
        {"www.;", {run("www.;")}},
        {"the www... prefix", {run("the www... prefix")}},
        {"www.?x", {run("www.?x")}},
        // A byte that is not UTF-8 ends the address before it and stays text.
        {"go www.a.org\xff/b now", {run("go "), styled("www.a.org", false, false, false, false, "http://www.a.org"), run("\xff/b now")}},
    };
    for (const auto& each : cases) EXPECT_EQ(MarkdownInline::runs(each.text), each.expected) << each.text;
    // Text that is not UTF-8 near an address parses without harm.
    for (const char* text : {" - |*www.\xff", "www.\xc3", "\xffhttps://x.org \xfe www.y.org"}) MarkdownInline::runs(text);
}

}  // namespace
}  // namespace vesk
