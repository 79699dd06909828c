#pragma once
// One compared page's value for one attribute, and the clamped lines of a column's title.
// `ComparisonCellView` draws its own fill, focus ring and the spring a refresh leaves on a changed
// value; `FadingLines` shows at most a few lines and fades the last one out when the text goes on.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "core/base/dates.h"
#include "core/threads/comparison_record.h"
#include "ui/design/children.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"
#include "ui/design/height_for_width.h"
#include "ui/design/vesk_color.h"

namespace vesk {

class ComparisonCellView : public Gtk::Button {
public:
    struct Inputs {
        Comparison::Cell cell;
        std::string row;
        std::string tabTitle;
        bool focused = false;
        std::optional<Date> refreshedAt;  // the cell's width is the column's, given by its grid
    };

    ComparisonCellView(Inputs inputs, std::function<void()> open);

    void setFocused(bool focused);
    bool focused() const { return inputs_.focused; }
    bool hovering() const { return hovering_; }
    // The scale the cell is drawn at now: 1, or on its way back from 1.06 after a refresh.
    double scale() const;
    bool stamping() const;
    // The value as shown: "Not stated", the value, or the previous value struck through, " → " and the value.
    std::string shownText() const { return text_.get_text(); }

    // "Price, Shop, $899, was $999".
    static std::string spoken(const Inputs& inputs);
    // Whether a changed value springs when it comes on screen at `now`.
    static bool stamps(const Comparison::Cell& cell, std::optional<Date> refreshedAt, Date now, bool reduceMotion);

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
    void on_map() override;

private:
    void release();

    Inputs inputs_;
    Gtk::Label text_;
    bool hovering_ = false;
    VeskFade stamp_{1};
    FrameTick tick_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

// A wrapped text shown at most `lines` lines of `lineHeight` tall; when more follows, the last
// shown line fades into `surface` over its trailing 16 pt and the tooltip holds the whole text.
// The font comes from the classes given to `label()`.
class FadingLines : public HeightForWidth {
public:
    FadingLines(const std::string& text, double lineHeight, int lines,
                VeskColor surface = VeskColor{VeskColor::Token::paperRaised});

    Gtk::Label& label() { return label_; }
    // The height the whole text needs at the width last given; 0 before the first layout.
    double natural() const { return natural_; }
    bool fading() const { return natural_ > lineHeight_ * lines_ + 1; }

    static constexpr double kFadeWidth = 16;

protected:
    Extent widths() const override;
    Extent heightsFor(int width) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    double textHeight(int width) const;

    Gtk::Label label_;
    double lineHeight_;
    int lines_;
    VeskColor surface_;
    double natural_ = 0;
    children::Teardown teardown_{*this};
};

}  // namespace vesk
