#include "core/text/graphemes.h"

#include <algorithm>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include "core/text/unicode.h"

namespace vesk::graphemes {
namespace {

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

// The thread's iterator set on one non-ASCII text for as long as this lives. Ill-formed bytes
// count as one character each.
class Breaks {
public:
    explicit Breaks(std::string_view text) : size_(text.size()) {
        UErrorCode status = U_ZERO_ERROR;
        utext_ = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
        breaks_ = U_SUCCESS(status) ? iterator() : nullptr;
        if (breaks_) breaks_->setText(utext_, status);
        if (U_FAILURE(status)) breaks_ = nullptr;
    }
    ~Breaks() {
        if (breaks_) {
            // Drops the iterator's hold on the text before the text goes away.
            UErrorCode ignored = U_ZERO_ERROR;
            UText* empty = utext_openUTF8(nullptr, "", 0, &ignored);
            breaks_->setText(empty, ignored);
            utext_close(empty);
        }
        utext_close(utext_);
    }
    Breaks(const Breaks&) = delete;
    Breaks& operator=(const Breaks&) = delete;

    std::size_t count() {
        std::size_t n = 0;
        if (!breaks_) return size_;
        breaks_->first();
        while (breaks_->next() != icu::BreakIterator::DONE) ++n;
        return n;
    }

    // The offset after the first `n` characters; the size when there are fewer.
    std::size_t afterFirst(std::size_t n) {
        if (!breaks_) return std::min(n, size_);
        int32_t at = breaks_->first();
        for (std::size_t i = 0; i < n && at != icu::BreakIterator::DONE; ++i) at = breaks_->next();
        return at == icu::BreakIterator::DONE ? size_ : static_cast<std::size_t>(at);
    }

    // The offset before the last `n` characters; 0 when there are fewer.
    std::size_t beforeLast(std::size_t n) {
        if (!breaks_) return n >= size_ ? 0 : size_ - n;
        int32_t at = breaks_->last();
        for (std::size_t i = 0; i < n && at != icu::BreakIterator::DONE; ++i) at = breaks_->previous();
        return at == icu::BreakIterator::DONE ? 0 : static_cast<std::size_t>(at);
    }

    std::vector<std::size_t> all() {
        std::vector<std::size_t> offsets{0};
        if (!breaks_) {
            for (std::size_t i = 1; i <= size_; ++i) offsets.push_back(i);
            return offsets;
        }
        breaks_->first();
        for (int32_t at = breaks_->next(); at != icu::BreakIterator::DONE; at = breaks_->next())
            offsets.push_back(static_cast<std::size_t>(at));
        return offsets;
    }

private:
    std::size_t size_;
    UText* utext_ = nullptr;
    icu::BreakIterator* breaks_ = nullptr;
};

}  // namespace

std::size_t count(std::string_view text) {
    if (unicode::isASCII(text)) {
        std::size_t n = text.size();
        for (std::size_t i = 1; i < text.size(); ++i)
            if (!asciiBoundary(text, i)) --n;
        return n;
    }
    return Breaks(text).count();
}

std::string_view prefix(std::string_view text, std::size_t n) {
    if (n == 0) return text.substr(0, 0);
    // Never more characters than bytes.
    if (text.size() <= n) return text;
    if (unicode::isASCII(text)) {
        std::size_t seen = 0;
        for (std::size_t i = 1; i <= text.size(); ++i)
            if (asciiBoundary(text, i) && ++seen == n) return text.substr(0, i);
        return text;
    }
    return text.substr(0, Breaks(text).afterFirst(n));
}

std::string_view suffix(std::string_view text, std::size_t n) {
    if (n == 0) return text.substr(text.size());
    if (unicode::isASCII(text)) {
        std::size_t seen = 0;
        for (std::size_t i = text.size(); i-- > 0;)
            if (asciiBoundary(text, i) && ++seen == n) return text.substr(i);
        return text;
    }
    return text.substr(Breaks(text).beforeLast(n));
}

std::vector<std::size_t> boundaries(std::string_view text) {
    if (!unicode::isASCII(text)) return Breaks(text).all();
    std::vector<std::size_t> offsets{0};
    offsets.reserve(text.size() + 1);
    for (std::size_t i = 1; i <= text.size(); ++i)
        if (asciiBoundary(text, i)) offsets.push_back(i);
    return offsets;
}

}  // namespace vesk::graphemes
