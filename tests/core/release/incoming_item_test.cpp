/*
 * Checks how an address or file handed to the app is sorted into a web address, a local page or
 * something unsupported with a message. Shortcut files are opened and replaced by the address
 * inside them, so the result can differ from the input. The tests write real files into a
 * temporary folder, then call classify() or the lower-level target() with file URLs.
 */
#include <plist/plist.h>

#include "core/release/incoming_item.h"
#include "support/testing.h"

namespace vesk {
namespace {

using Kind = IncomingItem::Kind;
using testing::TempFolder;
using testing::writeFile;

// Joins the path as it is, without percent-encoding, so test file names must avoid spaces and
// other characters that a URL would escape.
std::string fileURL(const std::filesystem::path& path) { return "file://" + path.string(); }

// Builds the binary form of a .webloc file. The dictionary takes ownership of the string node, so
// freeing the dictionary frees both.
std::string binaryLocation(const std::string& url) {
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "URL", plist_new_string(url.c_str()));
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(dict, &bytes, &length);
    // The length is passed explicitly because a binary property list can contain zero bytes, which
    // would end a plain C string early.
    std::string data(bytes, length);
    free(bytes);
    plist_free(dict);
    return data;
}

TEST(IncomingItem, ClassifiesAddressesAndFiles) {
    TempFolder temp;
    writeFile(temp / "page.html", "<p>hi</p>");
    writeFile(temp / "notes.txt", "text");
    // Uses Windows line endings, so the carriage return must not end up in the address.
    writeFile(temp / "link.url", "[InternetShortcut]\r\nURL=https://example.com/a\r\n");
    writeFile(temp / "ftp.url", "[InternetShortcut]\nURL=ftp://example.com/\n");
    writeFile(temp / "site.webloc", binaryLocation("https://example.org/b"));

    struct Case {
        std::string url;
        IncomingItem expected;
    };
    // Unsupported items keep the address they came with, while shortcuts take on their target's.
    // An http address without a host is refused like a foreign scheme. An ftp target doesn't count
    // as a web address. "gone.html" has a fitting extension but was never written, so the file's
    // existence is checked as well.
    const Case cases[] = {
        {"https://example.com/x", {Kind::web, "https://example.com/x", ""}},
        {"mailto:someone@example.com",
         {Kind::unsupported, "mailto:someone@example.com",
          "Vesk opens web pages. Open mailto: links in the app they belong to."}},
        {"http:///nohost", {Kind::unsupported, "http:///nohost",
                             "Vesk opens web pages. Open http: links in the app they belong to."}},
        {fileURL(temp / "page.html"), {Kind::localPage, fileURL(temp / "page.html"), ""}},
        {fileURL(temp / "link.url"), {Kind::web, "https://example.com/a", ""}},
        {fileURL(temp / "site.webloc"), {Kind::web, "https://example.org/b", ""}},
        {fileURL(temp / "ftp.url"),
         {Kind::unsupported, fileURL(temp / "ftp.url"), "ftp.url has no web address. Open it in the app that made it."}},
        {fileURL(temp / "gone.html"),
         {Kind::unsupported, fileURL(temp / "gone.html"),
          "gone.html could not be opened. Check that the file exists, then open it again."}},
        {fileURL(temp / "notes.txt"),
         {Kind::unsupported, fileURL(temp / "notes.txt"),
          "Vesk opens web pages, HTML files and web archives. Open notes.txt in another app."}},
    };
    for (const auto& c : cases) {
        auto item = IncomingItem::classify(c.url);
        EXPECT_EQ(item.kind, c.expected.kind) << c.url;
        EXPECT_EQ(item.url, c.expected.url) << c.url;
        EXPECT_EQ(item.message, c.expected.message) << c.url;
    }
}

TEST(InternetLocation, ReadsOnlyTheShortcutSection) {
    TempFolder temp;
    struct Case {
        const char* content;
        std::optional<std::string> target;
    };
    // The key counts only after the section header, so an address before it or under another
    // section is ignored. Section and key names match in any letter case, and blanks around key
    // and value are dropped. The single byte E9 isn't valid UTF-8, so it is read as Latin-1 and
    // returned as the two bytes C3 A9.
    const Case cases[] = {
        {"URL=https://before.example/\n[InternetShortcut]\n", std::nullopt},
        {"[Other]\nURL=https://other.example/\n", std::nullopt},
        {"[internetshortcut]\n  Url=https://mixed.example/\n", "https://mixed.example/"},
        {"[InternetShortcut]\nIconIndex=0\n\tURL= https://later.example/ \n", "https://later.example/"},
        {"<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Other</key><string>x</string></dict></plist>",
         std::nullopt},
        {"[InternetShortcut]\nURL=https://latin.example/caf\xe9\n", "https://latin.example/caf\xc3\xa9"},
    };
    for (const auto& c : cases) {
        writeFile(temp / "x.url", c.content);
        EXPECT_EQ(internet_location::target(fileURL(temp / "x.url")), c.target) << c.content;
    }
    std::string filler(internet_location::kMaxFileBytes - 40, ' ');
    writeFile(temp / "big.url", "[InternetShortcut]\nURL=https://big.example/\n" + filler.substr(0, filler.size() - 4));
    EXPECT_EQ(std::filesystem::file_size(temp / "big.url"), internet_location::kMaxFileBytes);
    EXPECT_EQ(internet_location::target(fileURL(temp / "big.url")), "https://big.example/");
    // One more byte goes over the limit, and the file then gives no target although its address is
    // intact near the start.
    writeFile(temp / "big.url", testing::readFile(temp / "big.url") + " ");
    EXPECT_EQ(internet_location::target(fileURL(temp / "big.url")), std::nullopt);
}

}  // namespace
}  // namespace vesk
