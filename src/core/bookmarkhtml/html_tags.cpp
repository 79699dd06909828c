/*
 * Walks the HTML once with a cursor, at_, that moves only forward. next gathers the text before a
 * tag and calls tag with the cursor just past the tag's name; tag then reads attributes up to and
 * including the closing '>'. Text and attribute values go through decoded, which replaces
 * character references. Input that breaks off inside a tag, comment or quoted value ends that
 * piece at the end of the string instead of failing. The HTML is held as a view, so its storage
 * must outlive the reader.
 */
#include "core/bookmarkhtml/html_tags.h"

#include <charconv>

#include <glib.h>

#include "core/text/unicode.h"
#include "core/xml/xml_document.h"

namespace vesk::NetscapeBookmarks {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isLetter(char c) { return g_ascii_isalpha(c); }

void appendCodePoint(std::string& out, gunichar point) {
    // Zero, surrogates such as 0xD800 and values above 0x10FFFF become the replacement character.
    if (point == 0 || !g_unichar_validate(point)) point = 0xFFFD;
    // GLib may write up to 6 bytes and adds no terminator.
    char bytes[6];
    out.append(bytes, static_cast<std::size_t>(g_unichar_to_utf8(point, bytes)));
}

// The code point of the reference `name` (between "&" and ";"), if it is one.
std::optional<gunichar> reference(std::string_view name) {
    if (name.size() >= 2 && name[0] == '#') {
        bool hex = name[1] == 'x' || name[1] == 'X';
        std::string_view digits = name.substr(hex ? 2 : 1);
        std::uint32_t value = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
        // Digits must fill the whole name: "#65" gives 65, while "#65x" and "#x" are no references
        // and stay as text.
        if (digits.empty() || end != digits.data() + digits.size()) return std::nullopt;
        // Too large for 32 bits but still all digits, so it counts as a reference to an invalid
        // character.
        if (error == std::errc::result_out_of_range) return 0xFFFD;
        if (error != std::errc()) return std::nullopt;
        return value;
    }
    if (name.empty() || name.size() > 16) return std::nullopt;
    return xml::htmlEntity(name);
}

}  // namespace

std::string HtmlTag::attribute(std::string_view wanted) const {
    for (const auto& [key, value] : attributes) {
        // The first of duplicate attributes wins, and the comparison is exact, so `wanted` has to
        // be in lower case.
        if (key == wanted) return value;
    }
    return {};
}

std::string decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t amp = text.find('&', at);
        if (amp == std::string_view::npos) break;
        out.append(text.substr(at, amp - at));
        std::size_t semicolon = text.find(';', amp + 1);
        std::optional<gunichar> point;
        // A distance of 17 leaves a name of 16 characters, the longest that `reference` looks up
        // by name.
        if (semicolon != std::string_view::npos && semicolon - amp <= 17)
            point = reference(text.substr(amp + 1, semicolon - amp - 1));
        if (point) {
            appendCodePoint(out, *point);
            // Continues after the semicolon, so the output is not decoded again: "&#38;lt;"
            // becomes "&lt;".
            at = semicolon + 1;
        } else {
            out += '&';
            // Steps over the ampersand alone, so a later reference is still found: "&#x; &#66;"
            // becomes "&#x; B".
            at = amp + 1;
        }
    }
    out.append(text.substr(std::min(at, text.size())));
    return out;
}

std::optional<HtmlTag> HtmlTags::next(std::string& text) {
    // `start` is where the pending text begins, and it stays put when the cursor steps over a "<"
    // that opens no tag: "a < b <DT>" gives the text "a < b " and then the tag "dt". Text is
    // appended to what the caller's string already holds.
    std::size_t start = at_;
    while (at_ < html_.size()) {
        std::size_t open = html_.find('<', at_);
        if (open == std::string_view::npos) break;
        std::string_view rest = html_.substr(open + 1);
        if (rest.starts_with("!--") || rest.starts_with('!') || rest.starts_with('?')) {
            // A comment may contain ">", so only "-->" ends it; without an end, the rest of the
            // input is skipped.
            std::string_view end = rest.starts_with("!--") ? "-->" : ">";
            std::size_t close = html_.find(end, open + 1);
            text += decoded(html_.substr(start, open - start));
            at_ = close == std::string_view::npos ? html_.size() : close + end.size();
            start = at_;
            continue;
        }
        bool closing = rest.starts_with('/');
        std::size_t nameStart = open + 1 + (closing ? 1 : 0);
        if (nameStart >= html_.size() || !isLetter(html_[nameStart])) {
            at_ = open + 1;  // a "<" that starts no tag is text
            continue;
        }
        std::size_t nameEnd = nameStart;
        while (nameEnd < html_.size() && !isSpace(html_[nameEnd]) && html_[nameEnd] != '>' && html_[nameEnd] != '/')
            ++nameEnd;
        text += decoded(html_.substr(start, open - start));
        at_ = nameEnd;
        return tag(html_.substr(nameStart, nameEnd - nameStart), closing);
    }
    text += decoded(html_.substr(start));
    at_ = html_.size();
    return std::nullopt;
}

HtmlTag HtmlTags::tag(std::string_view name, bool closing) {
    HtmlTag result{unicode::lowercased(name), closing, {}};
    while (true) {
        skipSpace();
        // Slashes between attributes are dropped, so "<br/>" has no attributes.
        while (at_ < html_.size() && html_[at_] == '/') {
            ++at_;
            skipSpace();
        }
        if (at_ >= html_.size()) return result;
        if (html_[at_] == '>') {
            ++at_;
            return result;
        }
        std::size_t keyStart = at_;
        // A "=" in first place joins the key instead of leaving it empty: "=a=b" gives the key
        // "=a" and the value "b". A key without "=" gets an empty value.
        while (at_ < html_.size() && !isSpace(html_[at_]) && html_[at_] != '>' && html_[at_] != '/' &&
               (html_[at_] != '=' || at_ == keyStart))
            ++at_;
        std::string key = unicode::lowercased(html_.substr(keyStart, at_ - keyStart));
        skipSpace();
        std::string value;
        if (at_ < html_.size() && html_[at_] == '=') {
            ++at_;
            skipSpace();
            value = attributeValue();
        }
        result.attributes.emplace_back(std::move(key), std::move(value));
    }
}

std::string HtmlTags::attributeValue() {
    if (at_ < html_.size() && (html_[at_] == '"' || html_[at_] == '\'')) {
        char quote = html_[at_++];
        std::size_t close = html_.find(quote, at_);
        // An unclosed quote takes everything to the end of the input, ">" included.
        if (close == std::string_view::npos) close = html_.size();
        std::string value = decoded(html_.substr(at_, close - at_));
        at_ = std::min(close + 1, html_.size());
        return value;
    }
    // Unlike a key, an unquoted value keeps its slashes: HREF=/a/b gives "/a/b".
    std::size_t start = at_;
    while (at_ < html_.size() && !isSpace(html_[at_]) && html_[at_] != '>') ++at_;
    return decoded(html_.substr(start, at_ - start));
}

void HtmlTags::skipSpace() {
    while (at_ < html_.size() && isSpace(html_[at_])) ++at_;
}

}  // namespace vesk::NetscapeBookmarks
