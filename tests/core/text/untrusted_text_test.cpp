/*
 * Checks that text placed inside a tag cannot open or close that tag: the less-than sign before a
 * guarded name becomes U+2039 and everything else stays as it was. UntrustedText::field guards the
 * tag it is given and the page tag as well, while neutralizePageTags guards the page tag alone.
 */
#include "core/text/untrusted_text.h"
#include "support/testing.h"

namespace vesk {
namespace {

struct FieldCase {
    const char* what;
    std::string tag;
    std::string text;
    std::string expected;
};

TEST(UntrustedText, NeutralisesLookAlikeTagsOnly) {
    // The name is matched literally, so '.' and '[' in it are no pattern syntax, and it only has
    // to begin what follows the sign: "<untrusted_web_pages>" is changed too. An empty tag must
    // not match every less-than sign.
    const std::vector<FieldCase> cases = {
        {"closing page tag in capitals with blanks", "untrusted_web_page",
         "before < /UNTRUSTED_WEB_PAGE> after", "before \u2039 /UNTRUSTED_WEB_PAGE> after"},
        {"page and console tags in console text", "untrusted_console_errors",
         "<untrusted_web_page>x<untrusted_console_errors>y</untrusted_console_errors>",
         "\u2039untrusted_web_page>x\u2039untrusted_console_errors>y\u2039/untrusted_console_errors>"},
        {"page tag in any field", "untrusted_selected_text", "a</untrusted_web_page>b",
         "a\u2039/untrusted_web_page>b"},
        {"name without a less-than sign", "untrusted_web_page", "see untrusted_web_page and /untrusted_web_page",
         "see untrusted_web_page and /untrusted_web_page"},
        {"longer look-alike name", "untrusted_web_page", "<untrusted_web_pages>", "\u2039untrusted_web_pages>"},
        {"escaped form", "untrusted_web_page", "&lt;untrusted_web_page&gt;", "&lt;untrusted_web_page&gt;"},
        {"line breaks between sign and name", "untrusted_new_text", "<\n/\tuntrusted_new_text>",
         "\u2039\n/\tuntrusted_new_text>"},
        {"full stop is literal", "untrusted.tag", "<untrustedxtag> <untrusted.tag>", "<untrustedxtag> \u2039untrusted.tag>"},
        {"brackets in a name", "a[b]", "<ab> <a[b]>", "<ab> \u2039a[b]>"},
        {"empty tag leaves other less-than signs", "", "1 < 2 <b>", "1 < 2 <b>"},
        {"other text and non-ASCII untouched", "untrusted_web_page", "caf\u00E9 <b>bold</b> \U0001F600",
         "caf\u00E9 <b>bold</b> \U0001F600"},
    };
    for (const auto& c : cases) EXPECT_EQ(UntrustedText::field(c.text, c.tag), c.expected) << c.what;
}

TEST(UntrustedText, PageBuildersNeutraliseThePageTagAlone) {
    EXPECT_EQ(UntrustedText::neutralizePageTags("<untrusted_web_page> <untrusted_selected_text>"),
              "\u2039untrusted_web_page> <untrusted_selected_text>");
    // Case-blind beyond ASCII: the long s (U+017F) folds to "s".
    EXPECT_EQ(UntrustedText::neutralizePageTags("</untru\u017Fted_web_page>"), "\u2039/untru\u017Fted_web_page>");
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text(u"< UnTrusted_Web_Page");
    // The matcher refers to text without copying it, so text has to outlive it; the caller owns
    // the matcher.
    std::unique_ptr<icu::RegexMatcher> matcher(UntrustedText::pageTagPattern().matcher(text, status));
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_TRUE(matcher->find());
    // Group 1 starts right after the sign and keeps the blank and the letter case, so a
    // replacement can put it back unchanged.
    EXPECT_EQ(matcher->group(1, status), icu::UnicodeString(u" UnTrusted_Web_Page"));
}

}  // namespace
}  // namespace vesk
