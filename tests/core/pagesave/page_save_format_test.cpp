#include <gtest/gtest.h>

#include "core/pagesave/page_save_format.h"

namespace vesk {
namespace {

TEST(PageSaveFormat, RenamingSwapsOnlyTheLastComponentsExtension) {
    using enum PageSaveFormat;
    struct Case {
        std::string name;
        PageSaveFormat format;
        std::string expected;
    };
    const Case cases[] = {
        {"Example Domain.mhtml", pdf, "Example Domain.pdf"},
        {"Example Domain.pdf", webArchive, "Example Domain.mhtml"},
        {"Node.js docs.mhtml", pdf, "Node.js docs.pdf"},  // only the last extension goes
        {"notes", pdf, "notes.pdf"},                      // the user removed the extension
        {"notes.", pdf, "notes.pdf"},
        {".hidden", pdf, ".hidden.pdf"},
        {"v1.2/page", pdf, "v1.2/page.pdf"},              // a dot in a folder is no extension
        {"Страница.mhtml", pdf, "Страница.pdf"},
    };
    for (const auto& c : cases) EXPECT_EQ(page_save_format::renamed(c.name, c.format), c.expected) << c.name;
}

}  // namespace
}  // namespace vesk
