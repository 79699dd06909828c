#pragma once
// Splits the HTML of a bookmarks file into text and tags, one after the other, without building a
// tree: the format leaves <DT> and <p> open, and its lists nest only through <DL>.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk::NetscapeBookmarks {

struct HtmlTag {
    std::string name;  // lower case
    bool closing = false;
    std::vector<std::pair<std::string, std::string>> attributes;  // names in lower case, values decoded

    // The value of the attribute `name` (lower case); empty when it is absent.
    std::string attribute(std::string_view name) const;
    bool is(std::string_view tagName, bool isClosing = false) const { return name == tagName && closing == isClosing; }
};

class HtmlTags {
public:
    explicit HtmlTags(std::string_view html) : html_(html) {}

    // The next tag, with the decoded text before it put in `text`; none at the end, where `text`
    // holds the rest. Comments and declarations are passed over.
    std::optional<HtmlTag> next(std::string& text);

private:
    HtmlTag tag(std::string_view name, bool closing);
    std::string attributeValue();
    void skipSpace();

    std::string_view html_;
    std::size_t at_ = 0;
};

// Character references replaced: named ones of HTML 4, decimal and hexadecimal ones (a code point
// that is no character becomes U+FFFD); an ampersand that starts none stays as it is.
std::string decoded(std::string_view text);

}  // namespace vesk::NetscapeBookmarks
