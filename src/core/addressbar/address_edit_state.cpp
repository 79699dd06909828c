#include "core/addressbar/address_edit_state.h"

#include <glib.h>

namespace vesk {

std::string AddressEditState::display() const {
    if (preview) return *preview;
    return completion ? typed + completion->suffix : typed;
}

TextRange AddressEditState::selection() const {
    if (!preview && completion) {
        return {editable_offsets::utf16Length(typed), editable_offsets::utf16Length(completion->suffix)};
    }
    return {editable_offsets::utf16Length(display()), 0};
}

bool AddressEditState::edited(const std::string& text, TextRange selection, bool composing, bool deleting,
                              const Complete& complete) {
    preview.reset();
    if (composing) {
        completion.reset();
        return false;
    }
    bool asks = selection.length == 0 && !deleting && selection.location == editable_offsets::utf16Length(text) &&
                !text.empty() && text != typed;
    typed = text;
    completion.reset();
    if (asks && complete) {
        auto offered = complete(text);
        if (offered && !offered->suffix.empty()) completion = std::move(offered);
    }
    return completion.has_value();
}

bool AddressEditState::settle() {
    if (preview || !completion) return false;
    typed += completion->suffix;
    completion.reset();
    return true;
}

namespace editable_offsets {

std::size_t utf16Length(std::string_view text) { return utf16(text, static_cast<std::size_t>(-1)); }

std::size_t characters(std::string_view text, std::size_t utf16Offset) {
    std::size_t units = 0, count = 0;
    const char* at = text.data();
    const char* end = at + text.size();
    while (at < end) {
        gunichar c = g_utf8_get_char_validated(at, end - at);
        std::size_t width = (c != static_cast<gunichar>(-1) && c != static_cast<gunichar>(-2) && c > 0xFFFF) ? 2 : 1;
        if (units + width > utf16Offset) return count;
        units += width;
        ++count;
        const char* next = g_utf8_find_next_char(at, end);
        at = next ? next : end;
    }
    return count;
}

std::size_t utf16(std::string_view text, std::size_t characterOffset) {
    std::size_t units = 0, count = 0;
    const char* at = text.data();
    const char* end = at + text.size();
    while (at < end && count < characterOffset) {
        gunichar c = g_utf8_get_char_validated(at, end - at);
        units += (c != static_cast<gunichar>(-1) && c != static_cast<gunichar>(-2) && c > 0xFFFF) ? 2 : 1;
        ++count;
        const char* next = g_utf8_find_next_char(at, end);
        at = next ? next : end;
    }
    return units;
}

}  // namespace editable_offsets
}  // namespace vesk
