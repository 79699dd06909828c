#pragma once
// Small pieces the card and the review share: symbols at a scaled size and the "+12 −3" counts.

#include <cstdint>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/image.h>

namespace vesk::change_parts {

// A symbol at `size` points times the text scale.
Gtk::Image* symbol(const std::string& name, double size);
void setSymbol(Gtk::Image& image, const std::string& name, double size);

// "+12" in addInk and "−3" in delInk with tabular digits; struck through in ink3 when undone
// (Pango strikethrough attributes, given as markup).
Gtk::Box* counts(std::int64_t additions, std::int64_t deletions, bool struck, int spacing);

}  // namespace vesk::change_parts
