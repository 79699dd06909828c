#pragma once
// What the address field shows while the user types: the typed text, the inline completion
// after it (selected), or the preview of a highlighted suggestion. Offsets count UTF-16 code
// units, as the editing rules are stated; `editable_offsets` converts them for the toolkit.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/addressbar/address_history_index.h"

namespace vesk {

struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
    bool operator==(const TextRange&) const = default;
};

struct AddressEditState {
    using Complete = std::function<std::optional<InlineCompletion>(const std::string&)>;

    std::string typed;
    std::optional<InlineCompletion> completion;  // never with an empty suffix
    std::optional<std::string> preview;

    // The preview, else the typed text and the completion's suffix.
    std::string display() const;
    // The completion selected after the typed text, else the caret at the end (UTF-16 units).
    TextRange selection() const;
    // The editor's text changed; answers whether a completion is shown now.
    bool edited(const std::string& text, TextRange selection, bool composing, bool deleting, const Complete& complete);
    // A shown completion becomes typed text.
    bool settle();

    bool operator==(const AddressEditState&) const = default;
};

// Commands the text field hands to its owner.
struct AddressFieldCommand {
    enum class Kind { open, up, down, escape, removeHighlighted };
    Kind kind = Kind::open;
    bool newTab = false;
    bool operator==(const AddressFieldCommand&) const = default;
};

namespace editable_offsets {
// UTF-16 length of UTF-8 text.
std::size_t utf16Length(std::string_view text);
// The character (code point) offset of a UTF-16 offset in the text; an offset inside a surrogate
// pair or past the end is clamped to the character that holds it or to the end.
std::size_t characters(std::string_view text, std::size_t utf16Offset);
// The UTF-16 offset of a character offset.
std::size_t utf16(std::string_view text, std::size_t characterOffset);
}  // namespace editable_offsets

}  // namespace vesk
