#pragma once
// One line of text with tabular digits that counts to each new value, cut to a room with its end
// fading out over 12 pt: each changed digit rolls (counting up, the old one leaves at the top and
// the new one comes from below; counting down, the other way), other changed text cross-fades and
// what stays the same slides to its new place. Instant with animations off.

#include <optional>
#include <string>
#include <vector>

#include <gtkmm/drawingarea.h>
#include <pangomm/layout.h>

#include "core/base/lifetime.h"
#include "ui/design/children.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"
#include "ui/design/vesk_color.h"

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

struct CountingLabelLook {
    double size = 11.5;  // before the text scale
    Pango::Weight weight = Pango::Weight::MEDIUM;
    VeskColor::Token ink = VeskColor::Token::ink2;
    int height = 24;
};

class CountingLabel : public Gtk::DrawingArea {
public:
    using Look = CountingLabelLook;

    explicit CountingLabel(Look look = {});

    // Shows `text` in a frame of at most `room`; `animated` counts from the text shown before,
    // downwards when `down`.
    void set(const std::string& text, double room, bool animated, bool down = false);
    // A solid line through the text in `ink`, or none.
    void strike(std::optional<VeskColor::Token> ink);
    bool struck() const { return strike_.has_value(); }
    bool countsDown() const { return down_; }
    const std::string& text() const { return to_; }
    bool moving() const { return motion_.moving(VeskFade::now()); }
    bool cut() const { return cut_; }
    const std::vector<counting_text::Piece>& pieces() const { return pieces_; }

private:
    void draw(const Cairo::RefPtr<Cairo::Context>& cairo, int width, int height);
    Glib::RefPtr<Pango::Layout> layoutOf(const std::string& text);
    // Sizes the frame for `text` in `room_`, as it is drawn at the current text size.
    void fit(const std::string& text);

    Look look_;
    bool down_ = false;
    std::optional<VeskColor::Token> strike_;

    std::string from_, to_;
    std::vector<counting_text::Piece> pieces_;
    VeskFade motion_{1};
    bool cut_ = false;
    double room_ = 0;
    FrameTick tick_;
    Subscriptions design_;
    children::Teardown teardown_{*this, [this] {
                                     tick_.stop();
                                     design_.cut();
                                 }};
};

}  // namespace vesk
