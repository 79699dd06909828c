/*
 * Shows the passage held in the model's today value and follows that value for as long as the line
 * lives. A change goes through update, which sets the text and drives a revealer; PassageRow then
 * places the text button and the close button, and FadingLabel draws the quote, fading it if it
 * was cut. Hover and keyboard focus meet in updateClose, which sets the close button's opacity.
 * The row is made visible before it fades in and hidden after it has faded out, and that order
 * keeps both fades visible.
 */
#include "ui/startpage/kept_passage_line.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/snapshot.h>

#include "core/memory/kept_passages_model.h"
#include "core/startpagescreen/start_texts.h"
#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/design/hover.h"
#include "ui/design/metrics.h"
#include "ui/design/vesk_color.h"
#include "ui/startpage/start_styles.h"

namespace vesk {

FadingLabel::FadingLabel() {
    // Markup and mnemonics are off so that a quote containing characters such as < or _ appears
    // exactly as written.
    label_.set_use_markup(false);
    label_.set_use_underline(false);
    label_.set_single_line_mode(true);
    label_.set_xalign(0);
    label_.set_parent(*this);
    set_overflow(Gtk::Overflow::HIDDEN);
}

// The label is a member parented by hand, so it has to be unparented by hand before it is
// destroyed. A null gobj() means the widget underneath is already gone.
FadingLabel::~FadingLabel() {
    if (gobj()) label_.unparent();
}

int FadingLabel::textWidth() const {
    int minimum = 0, natural = 0, ignored = 0;
    label_.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    return natural;
}

void FadingLabel::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                int& minimumBaseline, int& naturalBaseline) const {
    // A single line is equally high at any width, so the height is asked for without one. The
    // minimum width becomes 0 so that a parent may give less than the text needs; the natural
    // width stays the text's own.
    label_.measure(orientation, orientation == Gtk::Orientation::VERTICAL ? -1 : forSize, minimum, natural,
                   minimumBaseline, naturalBaseline);
    if (orientation == Gtk::Orientation::HORIZONTAL) minimum = 0;
}

void FadingLabel::size_allocate_vfunc(int width, int height, int baseline) {
    // The label gets at least its full text width, even past this widget's edge, where the hidden
    // overflow cuts it. Text 300 wide in a room of 200 is laid out at 300 and shown up to 200.
    label_.size_allocate(Gtk::Allocation(0, 0, std::max(width, textWidth()), height), baseline);
}

void FadingLabel::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const double width = get_width();
    const double height = get_height();
    if (!fades() || width <= 0) return snapshot_child(label_, snapshot);
    // Opaque up to the last 28 points, then a ramp to clear.
    const graphene_rect_t bounds{{0, 0}, {static_cast<float>(width), static_cast<float>(height)}};
    auto cairo = snapshot->append_cairo(&bounds);
    int x = 0, y = 0;
    // The layout is drawn at the label's own offsets, so the text does not shift when it changes
    // between the plain and the faded drawing.
    label_.get_layout_offsets(x, y);
    // Drawing the layout by hand bypasses the label's style colour, so the ink is resolved here
    // for the current appearance.
    const VeskRGBA ink = VeskColor{VeskColor::Token::ink2}.resolved(DesignSystem::shared().appearance());
    // The text goes into a group first and is then painted through the gradient, of which the mask
    // uses just the alpha.
    cairo->push_group();
    cairo->set_source_rgba(ink.red, ink.green, ink.blue, ink.alpha);
    cairo->move_to(x, y);
    label_.get_layout()->show_in_cairo_context(cairo);
    cairo->pop_group_to_source();
    // At width 200 the ramp runs from 172 to 200, and everything left of it stays opaque because a
    // gradient extends its end colours. Below 28 the start is held at 0 and the ramp spans the
    // whole width.
    auto fade = Cairo::LinearGradient::create(std::max(0.0, width - kFade), 0, width, 0);
    fade->add_color_stop_rgba(0, 0, 0, 0, 1);
    fade->add_color_stop_rgba(1, 0, 0, 0, 0);
    cairo->mask(fade);
}

// Both buttons belong to the caller and are merely parented here. The text is the line button's
// child and is kept just to ask for its width.
PassageRow::PassageRow(Gtk::Button& line, FadingLabel& text, Gtk::Button& hide, bool centered)
    : line_(line), text_(text), hide_(hide), centered_(centered) {
    line_.set_parent(*this);
    hide_.set_parent(*this);
}

// Reports width 0, and as height the taller of the two buttons. The real widths are worked out at
// allocation.
void PassageRow::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                               int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    minimum = natural = 0;
    if (orientation == Gtk::Orientation::HORIZONTAL) return;
    for (const Gtk::Widget* child : {static_cast<const Gtk::Widget*>(&line_), static_cast<const Gtk::Widget*>(&hide_)}) {
        int low = 0, high = 0, ignored = 0;
        child->measure(orientation, -1, low, high, ignored, ignored);
        minimum = std::max(minimum, low);
        natural = std::max(natural, high);
    }
}

void PassageRow::size_allocate_vfunc(int width, int height, int) {
    int ignored = 0, hideWidth = 0, hideHeight = 0;
    hide_.measure(Gtk::Orientation::HORIZONTAL, -1, ignored, hideWidth, ignored, ignored);
    hide_.measure(Gtk::Orientation::VERTICAL, hideWidth, ignored, hideHeight, ignored, ignored);
    const int room = std::max(width - KeptPassageLine::kCloseRoom, 0);
    const int text = std::min(text_.textWidth(), room);
    // With a close button 20 wide the gap is 4. At width 400, text of 300 centred starts at (400 -
    // 300 - 24) / 2 = 38 and the close button at 342. Text of 500 is held to 376, starts at 0, and
    // the close button ends exactly at 400.
    const int gap = KeptPassageLine::kCloseRoom - hideWidth;
    const int x = centered_ ? std::max((width - text - KeptPassageLine::kCloseRoom) / 2, 0) : 0;
    line_.size_allocate(Gtk::Allocation(x, 0, text, height), -1);
    hide_.size_allocate(Gtk::Allocation(x + text + gap, (height - hideHeight) / 2, hideWidth, hideHeight), -1);
}

KeptPassageLine::KeptPassageLine(KeptPassagesModel& kept, std::shared_ptr<BrowserModel> browser, bool centered)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), kept_(kept), browser_(browser) {
    start_styles::install();
    line_.add_css_class("vesk-kept-line");
    line_.set_has_frame(false);
    line_.set_focus_on_click(false);
    line_.set_child(text_);
    line_.set_tooltip_text("Open the page at this passage");
    gtk_accessible_update_property(GTK_ACCESSIBLE(line_.gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                   "Opens the page at the passage", -1);
    line_.signal_clicked().connect([this] {
        auto window = browser_.lock();
        // The passage is read at the click and copied, so it stays valid if opening it changes
        // today's value. Nothing happens when the passage or the window is gone.
        if (auto passage = kept_.today.get(); passage && window) open(kept_, *window, *passage);
    });
    hide_ = vesk_controls::iconButton("xmark", "Hide until tomorrow", std::nullopt, 20, 10);
    hide_->set_focus_on_click(false);
    // Transparent and not hidden, so the button keeps its measured size and can still take the
    // keyboard focus that reveals it.
    hide_->set_opacity(0);
    hide_->signal_clicked().connect([this] { kept_.hideToday(); });
    content_ = Gtk::make_managed<PassageRow>(line_, text_, *hide_, centered);
    content_->set_margin_top(8);
    onHover(*content_, [this](bool inside) { setHovering(inside); });
    // The controller sits on the row, so focus on either of its buttons shows the close button.
    auto focus = Gtk::EventControllerFocus::create();
    focus->signal_enter().connect([this] {
        focused_ = true;
        updateClose();
    });
    focus->signal_leave().connect([this] {
        focused_ = false;
        updateClose();
    });
    content_->add_controller(focus);
    row_.set_transition_type(Gtk::RevealerTransitionType::CROSSFADE);
    row_.set_child(*content_);
    // A cross-fading revealer keeps its child's height; once faded out it goes.
    row_.set_visible(false);
    // Both states are checked because this also fires when a fade in ends, and a new passage may
    // have turned a fade out around.
    row_.property_child_revealed().signal_changed().connect([this] {
        if (!row_.get_reveal_child() && !row_.get_child_revealed()) row_.set_visible(false);
    });
    append(row_);
    set_hexpand(true);
    connections_ += kept_.today.changed().connect([this] { update(); });
    // Today's passage is chosen only once a view shows it.
    signal_map().connect([this] { kept_.refreshToday(); });
    update();
}

KeptPassageLine::~KeptPassageLine() {
    // The model is held by reference and its handler captures this, so the connection must end
    // with the line.
    connections_.cut();
}

void KeptPassageLine::open(KeptPassagesModel& kept, BrowserModel& browser, const KeptPassage& passage) {
    auto tab = browser.active();
    if (!tab || !tab->isEmptyStartTab()) {
        browser.newTab();
        // Read again because the tab found above was missing or not an empty start tab; if there
        // is still no active tab, nothing is opened.
        tab = browser.active();
    }
    if (tab) kept.open(passage, tab);
}

std::string KeptPassageLine::spoken(const KeptPassage& passage) {
    return "Kept " + StartTexts::keptDay(passage.createdAt, Calendar::current()) + " on " +
           StartTexts::keptSite(passage.url) + ": " + passage.quote;
}

double KeptPassageLine::closeOpacity() const { return hide_->get_opacity(); }

// Without a passage the text is left alone, so the old quote stays readable while the row fades
// out.
void KeptPassageLine::update() {
    const auto& passage = kept_.today.get();
    if (passage) {
        text_.label().set_text(StartTexts::keptLine(passage->quote, passage->url, passage->createdAt, Calendar::current()));
        accessibility::label(line_, spoken(*passage));
        // The row reports width 0 whatever the quote, so a new quote has to ask for a new layout
        // explicitly.
        content_->queue_resize();
    }
    // Visible comes before reveal, since a revealer that is not on screen skips its transition.
    // Hiding is left to the child-revealed handler.
    if (passage) row_.set_visible(true);
    row_.set_reveal_child(passage.has_value());
}

void KeptPassageLine::setHovering(bool hovering) {
    setHover(hover_, hovering);
    whileMoving(*this, hoverTick_, hover_, [this] { updateClose(); });
    updateClose();
}

// Focus shows the button fully at once; otherwise the opacity follows the hover fade's level at
// this moment.
void KeptPassageLine::updateClose() { hide_->set_opacity(focused_ ? 1 : hover_.level(VeskFade::now())); }

}  // namespace vesk
