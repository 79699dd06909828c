/*
 * Checks the string helpers behind a transcript: clipping long output, turning JSON and tool
 * results into text, showing shell commands without their wrapper, and summarising changed files.
 * Each call takes a literal input and is compared with an exact string, with no state carried from
 * one case to the next.
 */
#include "core/transcripts/tool_descriptions.h"
#include "core/transcripts/transcript_text.h"

#include "support/testing.h"

namespace vesk {
namespace {

std::string repeated(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

TEST(TranscriptText, ClipCountsCharactersNotBytes) {
    std::string accented = repeated("\u00e9", 2000);  // 4,000 bytes, 2,000 characters
    EXPECT_EQ(TranscriptText::clip(accented), accented);
    std::string decomposed = repeated("e\u0301", 2000);  // one character per pair
    EXPECT_EQ(TranscriptText::clip(decomposed), decomposed);
    // A carriage return and line feed together count as one character, so 2,000 pairs still fit.
    std::string crlf = repeated("\r\n", 2000);
    EXPECT_EQ(TranscriptText::clip(crlf), crlf);

    // At 2,001 characters this is one over the default limit. The first 600 and last 1,400 are
    // kept around the ellipsis, so only the "M" is lost.
    std::string ascii = repeated("a", 600) + "M" + repeated("z", 1400);
    EXPECT_EQ(TranscriptText::clip(ascii), repeated("a", 600) + "\n\u2026\n" + repeated("z", 1400));
    // The same split with two-byte letters. Counting bytes would cut in the wrong places.
    std::string longAccented = repeated("\u00e9", 600) + "\u00fc" + repeated("\u00f8", 1400);
    EXPECT_EQ(TranscriptText::clip(longAccented), repeated("\u00e9", 600) + "\n\u2026\n" + repeated("\u00f8", 1400));
    // A limit of 10 splits the same way, 3 in front and 7 behind, so of these 11 letters "d" drops
    // out.
    EXPECT_EQ(TranscriptText::clip("abcdefghijk", 10), "abc\n\u2026\nefghijk");
}

TEST(TranscriptText, JsonAndToolResultText) {
    // Booleans become 1 and 0, strings lose their quotes, and objects come out compact with sorted
    // keys and plain slashes. As a tool result, a list keeps only its strings and the text of its
    // objects, one per line: "line", an image, "two" and 3 give "line\ntwo". Empty texts add no
    // line.
    struct Case {
        const char* value;
        std::string json;
        std::string toolResult;
    } cases[] = {
        {"null", "", ""},
        {"true", "1", "1"},
        {"false", "0", "0"},
        {"42", "42", "42"},
        {R"("a/b")", "a/b", "a/b"},
        {R"({"b": 1, "a": "x/y"})", R"({"a":"x/y","b":1})", R"({"a":"x/y","b":1})"},
        {R"([{"type": "text", "text": "one"}, {"type": "text", "text": ""}])", R"([{"text":"one","type":"text"},{"text":"","type":"text"}])", "one"},
        {R"(["line", {"type": "image", "source": {}}, {"text": "two"}, 3])", R"(["line",{"source":{},"type":"image"},{"text":"two"},3])", "line\ntwo"},
        {"[]", "[]", ""},
    };
    for (const auto& c : cases) {
        Json value = Json::parse(c.value);
        EXPECT_EQ(TranscriptText::json(value), c.json) << c.value;
        EXPECT_EQ(TranscriptText::toolResult(value), c.toolResult) << c.value;
    }
    EXPECT_EQ(TranscriptText::json(nullptr), "");
    EXPECT_EQ(TranscriptText::toolResult(nullptr), "");
}

TEST(ShellCommand, ArgumentListsDropOnlyAShellWrapper) {
    using Words = std::vector<std::string>;
    // The wrapper goes only when there are exactly three words: a known shell, -c or -lc, and the
    // script, which is shown with its spaces intact. Otherwise the words are joined with spaces.
    struct Case {
        Words words;
        std::string shown;
    } cases[] = {
        {{"/bin/zsh", "-lc", "  echo 'hi'  "}, "  echo 'hi'  "},
        {{"bash", "-c", "ls"}, "ls"},
        {{"/usr/bin/zsh", "-l", "ls"}, "/usr/bin/zsh -l ls"},
        {{"/bin/zsh", "-lc", "ls", "extra"}, "/bin/zsh -lc ls extra"},
        {{"/bin/fish", "-c", "ls"}, "/bin/fish -c ls"},
        {{"git", "status"}, "git status"},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ShellCommand::display(c.words), c.shown);
}

TEST(ShellCommand, CommandLinesDropTheWrapperAndItsQuoting) {
    // Outer whitespace is trimmed, Unicode spaces included. Inside single quotes '\'' becomes a
    // quote; inside double quotes a backslash before a quote, dollar, backtick or backslash is
    // dropped, so four backslashes become two. The shell's name must match whole, so "mybash"
    // keeps its wrapper, and a lone opening quote stays as text.
    struct Case {
        std::string command;
        std::string shown;
    } cases[] = {
        {"/bin/bash -lc 'ls -la'", "ls -la"},
        {"bash -lc 'echo '\\''quoted'\\'''", "echo 'quoted'"},
        {"  zsh -c \"echo \\\"a\\\" \\$HOME \\`x\\` \\\\\\\\n\"  ", "echo \"a\" $HOME `x` \\\\n"},
        {"sh -c ls -la", "ls -la"},
        {"/usr/bin/env bash -lc 'ls'", "/usr/bin/env bash -lc 'ls'"},
        {"fish -c 'ls'", "fish -c 'ls'"},
        {"bash -lc '", "'"},
        {"bash -lc ''", ""},
        {"  git status \n", "git status"},
        {"\u00a0ls\u2028", "ls"},
        {"bash -lc\n'multi\nline'", "multi\nline"},
        {"mybash -c 'ls'", "mybash -c 'ls'"},
        {"bash -lcx 'ls'", "bash -lcx 'ls'"},
    };
    // The string_view selects the overload for a whole command line, not the one for a word list.
    for (const auto& c : cases) EXPECT_EQ(ShellCommand::display(std::string_view(c.command)), c.shown) << c.command;
}

TEST(ToolDescriptions, FileSummaryNamesTheFirstFile) {
    EXPECT_EQ(ToolDescriptions::fileSummary({}), "File changes");
    EXPECT_EQ(ToolDescriptions::fileSummary({{"a.txt", std::nullopt}}), "a.txt");
    // The number leaves out the file already named: three files give "and 2 more". The kind of
    // change does not appear.
    EXPECT_EQ(ToolDescriptions::fileSummary({{"a.txt", "add"}, {"b", std::nullopt}, {"c", "delete"}}), "a.txt and 2 more");
}

}  // namespace
}  // namespace vesk
