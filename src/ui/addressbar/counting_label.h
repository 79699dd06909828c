#pragma once
// The chip's label: one line in the medium 11.5-pt system font with tabular digits, cut to a room
// with its end fading out over 12 pt. A new text counts to its value: each changed digit rolls
// upwards (the old one leaves at the top, the new one comes from below), other changed text cross-
// fades and what stays the same slides to its new place. Instant with animations off.

#include <optional>
#include <string>
#include <vector>

#include <gtkmm/drawingarea.h>

#include "ui/design/fade.h"

namespace vesk {

namespace counting_text {

// One piece of the change from an old text to a new one, by byte offsets into each.
struct Piece {
    enum class Motion { still, roll, fade };
    Motion motion = Motion::still;
    std::string from, to;  // empty where the piece has no side (a digit that comes or goes)
    std::size_t fromAt = 0, toAt = 0;
    bool operator==(const Piece&) const = default;
};

// Numbers are paired in order and compared digit by digit from their right ends; the text between
// them keeps its common start and end still. When the two texts do not hold the same sequence of
// numbers and words, the whole text cross-fades.
std::vector<Piece> pieces(const std::string& from, const std::string& to);

}  // namespace counting_text

class CountingLabel : public Gtk::DrawingArea {
public:
    CountingLabel();
    ~CountingLabel() override;

    // Shows `text` in a frame of at most `room`; `animated` counts from the text shown before.
    void set(const std::string& text, double room, bool animated);
    const std::string& text() const { return to_; }
    bool moving() const { return motion_.moving(VeskFade::now()); }
    bool cut() const { return cut_; }
    const std::vector<counting_text::Piece>& pieces() const { return pieces_; }

private:
    void draw(const Cairo::RefPtr<Cairo::Context>& cairo, int width, int height);

    std::string from_, to_;
    std::vector<counting_text::Piece> pieces_;
    VeskFade motion_{1};
    bool cut_ = false;
    guint tick_ = 0;
};

}  // namespace vesk
