#include "core/text/graphemes.h"

#include <memory>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/utext.h>

namespace vesk::graphemes {
namespace {

bool isASCII(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// In ASCII every byte is a character except that CR LF is one.
bool asciiBoundary(std::string_view text, std::size_t offset) {
    return offset == 0 || offset >= text.size() || !(text[offset - 1] == '\r' && text[offset] == '\n');
}

// Each thread keeps its own iterator; making one costs far more than using it.
icu::BreakIterator* iterator() {
    thread_local std::unique_ptr<icu::BreakIterator> cached = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return cached.get();
}

// Byte offsets of every character boundary of non-ASCII text, 0 and the size included.
// Ill-formed bytes count as one character each.
std::vector<std::size_t> boundaries(std::string_view text) {
    std::vector<std::size_t> offsets;
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    icu::BreakIterator* breaks = iterator();
    if (U_SUCCESS(status) && breaks) {
        breaks->setText(utext, status);
        if (U_SUCCESS(status))
            for (int32_t at = breaks->first(); at != icu::BreakIterator::DONE; at = breaks->next())
                offsets.push_back(static_cast<std::size_t>(at));
        // Drops the iterator's reference to the text before the text goes away.
        UErrorCode ignored = U_ZERO_ERROR;
        UText* empty = utext_openUTF8(nullptr, "", 0, &ignored);
        breaks->setText(empty, ignored);
        utext_close(empty);
    }
    utext_close(utext);
    if (offsets.empty() || offsets.back() != text.size()) {
        // No iterator: fall back to code points so that nothing is ever cut inside one.
        offsets.clear();
        for (std::size_t i = 0; i < text.size(); ++i)
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) offsets.push_back(i);
        offsets.push_back(text.size());
    }
    return offsets;
}

}  // namespace

std::size_t count(std::string_view text) {
    if (isASCII(text)) {
        std::size_t n = text.size();
        for (std::size_t i = 1; i < text.size(); ++i)
            if (!asciiBoundary(text, i)) --n;
        return n;
    }
    return boundaries(text).size() - 1;
}

std::string_view prefix(std::string_view text, std::size_t n) {
    if (n == 0) return text.substr(0, 0);
    if (isASCII(text)) {
        std::size_t seen = 0;
        for (std::size_t i = 1; i <= text.size(); ++i)
            if (asciiBoundary(text, i) && ++seen == n) return text.substr(0, i);
        return text;
    }
    auto offsets = boundaries(text);
    return n + 1 >= offsets.size() ? text : text.substr(0, offsets[n]);
}

std::string_view suffix(std::string_view text, std::size_t n) {
    if (n == 0) return text.substr(text.size());
    if (isASCII(text)) {
        std::size_t seen = 0;
        for (std::size_t i = text.size(); i-- > 0;)
            if (asciiBoundary(text, i) && ++seen == n) return text.substr(i);
        return text;
    }
    auto offsets = boundaries(text);
    return n + 1 >= offsets.size() ? text : text.substr(offsets[offsets.size() - 1 - n]);
}

}  // namespace vesk::graphemes
