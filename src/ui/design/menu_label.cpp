/*
 * Doubles each underscore byte by byte: "a_b" becomes "a__b", and multi-byte UTF-8 characters stay
 * whole.
 */
#include "ui/design/menu_label.h"

namespace vesk::menu_label {

std::string verbatim(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '_') out += '_';
    }
    return out;
}

}  // namespace vesk::menu_label
