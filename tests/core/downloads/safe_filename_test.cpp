#include <gtest/gtest.h>

#include "core/downloads/downloads_model.h"

namespace vesk {
namespace {

std::string repeated(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

TEST(SafeFilename, CleansAnyTextIntoOneSafeName) {
    struct Case {
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {"folder/sub/report.pdf", "report.pdf"},
        {"folder/sub/", "sub"},
        {"a:b", "a-b"},
        {"back\\slash", "back-slash"},
        {"line\nbreak\rand\u2028more\u0085end", "line-break-and-more-end"},
        {"tab\there", "tabhere"},                      // other control characters go
        {"zero\u200Bwidth\u202Edirection", "zerowidthdirection"},  // format characters go
        {"..profile", "profile"},
        {" .profile", "profile"},                      // dots after white space would still hide it
        {"  Title  ", "Title"},
        {"...", "Download"},
        {"", "Download"},
        {"/", "Download"},
        {"\xff\xfe", "Download"},                      // broken UTF-8
        {"Caf\u00e9 \U0001F600", "Caf\u00e9 \U0001F600"},
    };
    for (const auto& c : cases) EXPECT_EQ(DownloadsModel::safeFilename(c.name), c.expected) << c.name;
}

TEST(SafeFilename, LongNamesKeepTheirExtensionAndFitTheFileSystem) {
    struct Case {
        std::string name;
        std::string expected;
    };
    const std::string exactly200 = repeated("a", 196) + ".pdf";
    const Case cases[] = {
        {repeated("a", 250) + ".pdf", repeated("a", 150) + ".pdf"},
        {repeated("a", 250), repeated("a", 150)},
        {exactly200, exactly200},
        // 150 characters of three bytes each would pass the file system's 255 bytes
        {repeated("\u6587", 100) + ".pdf", repeated("\u6587", 65) + ".pdf"},
        // a character is never split, even one of several code points
        {repeated("e\u0301", 120), repeated("e\u0301", 66)},
    };
    for (const auto& c : cases) {
        std::string safe = DownloadsModel::safeFilename(c.name);
        EXPECT_EQ(safe, c.expected) << c.name.size() << " bytes";
        EXPECT_LE(safe.size(), 200u);
    }
}

}  // namespace
}  // namespace vesk
