/*
 * Pins the import and export format for saved logins by running text through PasswordCSV::parse
 * and PasswordCSV::write. Parsing cases go through described(), which flattens a result into one
 * string, so entries, their order and the count of skipped rows are compared together. A second
 * table covers quotes that are never closed, and a third check covers texts that must throw
 * ParseError. The last test writes entries and parses them again, singly and in one file, so a
 * change to the quoting on either side shows up as a lost or altered field.
 */
#include <gtest/gtest.h>

#include "core/passwords/password_csv.h"

namespace vesk {
namespace {

using PasswordCSV::Entry;

std::string described(const PasswordCSV::Result& result) {
    std::string text;
    // Nothing is escaped, so line breaks, quotes and padding in a password appear raw in the
    // expected strings.
    for (const auto& entry : result.entries) text += entry.origin.description() + "|" + entry.username + "=" + entry.password + ";";
    return text + " skipped " + std::to_string(result.skipped);
}

// Each row pairs a whole file with the flattened result, covering header matching, row skipping,
// duplicates and quoting.
TEST(PasswordCSV, ParsesExports) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // A row without a usable site or password counts as skipped, but a row of blank cells does
    // not. For duplicates, rows a/old, b, a/new give b first and then a with "new": the earlier
    // entry goes and the later one keeps its own place, without raising the skipped count. A
    // password of three spaces is kept, while an empty one is skipped. In these literals a hex
    // escape takes in every hex digit after it, so text beginning with 0-9 or a-f must be split
    // off into its own literal.
    const Case cases[] = {
        {"byte-order mark", "\xEF\xBB\xBFurl,username,password\nhttps://a.test/login,ada,pw\n",
         "https://a.test|ada=pw; skipped 0"},
        {"header only", "url,username,password\n", " skipped 0"},
        {"names trimmed and lower-cased", "Website , User Name ,Password\na.test,ada,pw\n",
         "https://a.test|ada=pw; skipped 0"},
        {"username before email", "email,username,password,url\nx@y,ada,pw,https://a.test\n",
         "https://a.test|ada=pw; skipped 0"},
        {"url before website", "website,url,password\nhttps://b.test,https://a.test,pw\n",
         "https://a.test|=pw; skipped 0"},
        {"dotted, bare word, other scheme", "url,password\nb.test:8080,one\nintranet,two\nandroid://app@com.x,three\n",
         "https://b.test:8080|=one; skipped 2"},
        {"control characters in an address",
         "url,password\nhttps\f//b.test,1\nhttps://c.\x01test,2\nhttps://d.test\x7f/,3\nhttps://e\xC2\x85.test,4\n"
         "https://f.test,5\n",
         "https://f.test|=5; skipped 4"},
        {"empty and blank passwords", "url,username,password\nhttps://a.test,ada,\nhttps://a.test,bob,   \n",
         "https://a.test|bob=   ; skipped 1"},
        {"blank rows ignored", "url,username,password\n,,\n  ,  ,  \n\n\"\"\nhttps://a.test,ada,pw\n",
         "https://a.test|ada=pw; skipped 0"},
        {"short row", "url,password,username\nhttps://a.test,pw\nhttps://b.test\n", "https://a.test|=pw; skipped 1"},
        {"later duplicate wins in its place",
         "url,username,password\nhttps://a.test,ada,old\nhttps://b.test,bob,b\nhttps://a.test,ada,new\n",
         "https://b.test|bob=b;https://a.test|ada=new; skipped 0"},
        {"scheme and port apart",
         "url,username,password\nhttp://a.test,ada,1\nhttps://a.test,ada,2\nhttps://a.test:444,ada,3\n",
         "http://a.test|ada=1;https://a.test|ada=2;https://a.test:444|ada=3; skipped 0"},
        {"quoted comma, quote, line break", "url,username,password\nhttps://a.test,ada,\"p,w\"\"x\ny\"\n",
         "https://a.test|ada=p,w\"x\ny; skipped 0"},
        {"quote after a space is kept", "url,username,password\nhttps://a.test, \"ada\",pw\n",
         "https://a.test|\"ada\"=pw; skipped 0"},
        {"text after a closing quote joins", "url,username,password\nhttps://a.test,\"ad\"a,pw\n",
         "https://a.test|ada=pw; skipped 0"},
        {"unterminated quote in the last line runs to the end", "url,username,password\nhttps://a.test,ada,\"p,w ",
         "https://a.test|ada=p,w ; skipped 0"},
        {"mixed line ends", "url,password\rhttps://a.test,1\nhttps://b.test,2\r\nhttps://c.test,3",
         "https://a.test|=1;https://b.test|=2;https://c.test|=3; skipped 0"},
    };
    for (const auto& c : cases) {
        // The case name is streamed because the loop gives all failures the same line.
        EXPECT_EQ(described(PasswordCSV::parse(c.text)), c.expected) << c.name;
    }
}

TEST(PasswordCSV, ReadsEveryRowAroundAQuoteThatNeverCloses) {
    // A quote left open ends its cell with its line; each line after it is a row again.
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::string header = "url,username,password\n";
    // Where the open quote stands decides whether its row survives. In the password cell, "pw
    // still yields pw. In the user name, "ada,1 becomes a single cell that includes the comma, so
    // no password is left and the row is skipped. With stray quotes in two rows, the second does
    // not close the first: b and d are read, a and c are skipped.
    const Case cases[] = {
        {"in a password", header + "https://a.test,ada,\"pw\nhttps://b.test,bob,2\nhttps://c.test,cat,3\n",
         "https://a.test|ada=pw;https://b.test|bob=2;https://c.test|cat=3; skipped 0"},
        {"in a user name, swallowing the password",
         header + "https://a.test,\"ada,1\r\nhttps://b.test,bob,2\r\nhttps://c.test,cat,3",
         "https://b.test|bob=2;https://c.test|cat=3; skipped 1"},
        {"in an address", header + "\"https://a.test,ada,1\nhttps://b.test,bob,2\n", "https://b.test|bob=2; skipped 1"},
        {"after a closed multi-line cell",
         header + "https://a.test,ada,\"two\nlines\"\nhttps://b.test,\"bob,2\nhttps://c.test,cat,\"x\"\"y\"\n",
         "https://a.test|ada=two\nlines;https://c.test|cat=x\"y; skipped 1"},
        {"with a doubled quote before the line end", header + "https://a.test,ada,\"p\"\"w\nhttps://b.test,bob,2\n",
         "https://a.test|ada=p\"w;https://b.test|bob=2; skipped 0"},
        {"in two rows", header + "https://a.test,\"ada,1\nhttps://b.test,bob,2\nhttps://c.test,\"cat,3\nhttps://d.test,dan,4\n",
         "https://b.test|bob=2;https://d.test|dan=4; skipped 2"},
        {"in a blank line's only cell", header + "\"\nhttps://a.test,ada,1\n", "https://a.test|ada=1; skipped 0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(described(PasswordCSV::parse(c.text)), c.expected) << c.name;
    }
}

TEST(PasswordCSV, RefusesWhatIsNoExport) {
    // Nothing at all, line breaks alone, a lone byte-order mark, a header without a password
    // column, and a line of spaces ahead of a good header.
    const char* texts[] = {"", "\n\r\n", "\xEF\xBB\xBF", "name,url,username\nx,https://a.test,ada\n", "   \nurl,password\n"};
    for (const char* text : texts) {
        try {
            PasswordCSV::parse(text);
            // Reached only when parse returns normally. It records a failure without leaving the
            // loop, so the remaining texts are still tried.
            ADD_FAILURE() << "parsed: " << text;
        } catch (const PasswordCSV::ParseError& error) {
            // The whole sentence is compared because the password manager's import passes it on to
            // the user unchanged.
            EXPECT_STREQ(error.what(), "This file is not a password export. Choose the CSV file that Chrome or Firefox saved.");
        }
    }
}

TEST(PasswordCSV, WrittenFilesReadBackWhole) {
    // The result is dereferenced unchecked, so each address given here must be one that fromURL
    // accepts.
    auto at = [](const char* url) { return *LoginOrigin::fromURL(url); };
    struct Case {
        const char* name;
        Entry entry;
    };
    // Fields that plain splitting would damage: separators, quotes, all three kinds of line end in
    // one password, and outer spaces that must survive although header names are trimmed.
    const Case cases[] = {
        {"plain", {at("https://a.test"), "ada", "pw"}},
        {"port and http", {at("http://127.0.0.1:8080"), "bob", "1"}},
        {"IPv6 and a port", {at("http://[::1]:8080"), "ivy", "6"}},
        {"IPv6 alone", {at("https://[2001:db8::1]/login"), "ivy", "6"}},
        {"comma and quotes", {at("https://b.test"), "o\"neil", "p,w\"\"x"}},
        {"line breaks", {at("https://c.test"), "cat", "one\ntwo\r\nthree\r"}},
        {"spaces kept in a password", {at("https://d.test"), "", "  padded  "}},
        {"a password that looks like a header", {at("https://e.test"), "eve", "\"url\",\"password\""}},
        {"unicode", {at("https://f.test"), "j\xC3\xB6rg", "\xE2\x9C\x93\xF0\x9F\x94\x91"}},
    };
    // Each case has its own site. Two cases with the same site and user name would collapse into
    // one as duplicates and break the combined comparison below.
    std::vector<Entry> all;
    for (const auto& c : cases) {
        auto read = PasswordCSV::parse(PasswordCSV::write({c.entry}));
        // Checked apart from the entries, so that a row dropped on reading is reported as such.
        EXPECT_EQ(read.skipped, 0) << c.name;
        EXPECT_EQ(read.entries, std::vector<Entry>{c.entry}) << c.name;
        all.push_back(c.entry);
    }
    EXPECT_EQ(PasswordCSV::parse(PasswordCSV::write(all)).entries, all) << "every case in one file";
    // An empty list still produces the header line, which parse accepts as an export with no
    // logins.
    EXPECT_EQ(PasswordCSV::write({}), "\"url\",\"username\",\"password\"\r\n");
    // As Firefox and Chromium write and read an IPv6 site.
    EXPECT_EQ(PasswordCSV::write({{at("http://[::1]:8080"), "ivy", "6"}}),
              "\"url\",\"username\",\"password\"\r\n\"http://[::1]:8080\",\"ivy\",\"6\"\r\n");
}

}  // namespace
}  // namespace vesk
