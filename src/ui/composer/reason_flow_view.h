#pragma once
// A sentence set word by word and broken into lines: each backtick span is a rounded code chip
// that never breaks, the first words can be semibold, and the last two words stay together.

#include <string>
#include <vector>

#include "core/base/lifetime.h"
#include "core/composer/reason_flow.h"
#include "ui/design/children.h"
#include "ui/design/height_for_width.h"

namespace vesk {

class ReasonFlowView : public HeightForWidth {
public:
    struct Style {
        double fontSize = 13;          // of the words, before the text scale
        const char* colour = "ink";    // colour class of the words that are not bold
        double lineHeight = 19;
        double gap = 3.6;              // between tokens separated by white space
        int boldWords = 0;             // leading tokens drawn semibold in ink
    };

    ReasonFlowView(const std::string& reason, Style style);

    // The token views in order: labels, code chips carrying the "vesk-code-chip" class.
    std::vector<Gtk::Widget*> tokenViews() const;

protected:
    Extent widths() const override;
    Extent heightsFor(int width) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    struct Token {
        Gtk::Widget* view;
        bool gapBefore;
        bool bold;
    };
    void applyFonts();
    void release();
    std::vector<FlowLayout::Item> measured() const;

    Style style_;
    std::vector<Token> tokens_;
    Subscriptions restyled_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk
