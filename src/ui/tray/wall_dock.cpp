/*
 * Builds the two dock buttons and refits them when the dock's width, the available projects or the
 * browser's surface changes. Each of these leads to WallDock::update, which measures text through
 * Pango, makes one DockLayout and gives each button its part. Clicks go only to the browser model;
 * the selected look is read back from its surface. A button's count has to be set before it is
 * shown, because show works from the stored text.
 */
#include "ui/tray/wall_dock.h"

#include <cmath>

#include <gtkmm/eventcontrollermotion.h>
#include <pango/pangocairo.h>

#include "core/commands/vesk_command.h"
#include "core/projects/project_library.h"
#include "core/wording/numbers.h"
#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"
#include "ui/design/wall_drawing.h"
#include "ui/tray/tray_style.h"

namespace vesk {
namespace {

// One line's width at an absolute size in points; tabular digits when `digits`.
double lineWidth(const std::string& text, double size, Pango::Weight weight, bool digits) {
    // The context comes from the default font map, so text can be measured without a widget or a
    // display surface. That map belongs to Pango and is not released here, while the context and
    // layout are owned and released below.
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    PangoLayout* layout = pango_layout_new(context);
    Pango::FontDescription font;
    font.set_family("sans-serif");
    font.set_weight(weight);
    // Pango counts in units of 1/1024, so a size of 12.5 is set as 12800; the width is divided by
    // the same scale on return.
    font.set_absolute_size(size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font.gobj());
    if (digits) {
        PangoAttrList* attributes = pango_attr_list_new();
        // The list takes over the attribute, and the layout keeps its own reference to the list,
        // so dropping ours is right. With tabular digits "111" measures as wide as "888" in fonts
        // that have the feature.
        pango_attr_list_insert(attributes, pango_attr_font_features_new("tnum"));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    pango_layout_set_text(layout, text.c_str(), -1);
    int width = 0, height = 0;
    pango_layout_get_size(layout, &width, &height);
    g_object_unref(layout);
    g_object_unref(context);
    return static_cast<double>(width) / PANGO_SCALE;
}

// Takes the first combination when a command has several, and gives empty text when it has none.
std::string shortcutOf(VeskCommand command) {
    auto combos = vesk_command::shortcuts(command);
    return combos.empty() ? "" : combos.front().description();
}

}  // namespace

// The weight has to match the title label's font in DockButton, or the layout would reserve the
// wrong room.
double PangoDockMeasure::label(const std::string& text, double size) const {
    return lineWidth(text, size, Pango::Weight::MEDIUM, false);
}

double PangoDockMeasure::count(const std::string& text, double size) const {
    return lineWidth(text, size, Pango::Weight::NORMAL, true);
}

// A button.

DockButton::DockButton(Content content) : Glib::ObjectBase("VeskDockButton"), content_(std::move(content)) {
    add_css_class("vesk-dock-button");
    vesk_controls::veskPlainButton(*this, {9, true});
    // A click leaves keyboard focus where it was; the button can still be reached from the
    // keyboard.
    set_focus_on_click(false);
    set_size_request(-1, 32);
    line_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    icon_ = Gtk::make_managed<Gtk::Image>();
    icon_->set_from_icon_name(symbols::iconName(content_.symbol));
    icon_->set_pixel_size(static_cast<int>(std::lround(vesk_text_scale::pt(13.5))));
    icon_->set_size_request(static_cast<int>(std::lround(vesk_text_scale::pt(DockLayout::iconWidth))), -1);
    accessibility::hide(*icon_);
    title_ = Gtk::make_managed<Gtk::Label>(content_.title);
    vesk_font::setOn(*title_, vesk_font::system(12.5, Pango::Weight::MEDIUM), false);
    title_->set_single_line_mode(true);
    space_ = Gtk::make_managed<Gtk::Box>();
    // The spacer takes the spare width and so pushes the count to the far edge, never closer to
    // the title than the count gap.
    space_->set_hexpand(true);
    space_->set_size_request(static_cast<int>(DockLayout::countGap), -1);
    count_ = Gtk::make_managed<Gtk::Label>();
    count_->add_css_class("vesk-dock-count");
    vesk_font::setOn(*count_, vesk_font::system(11), true);
    count_->set_single_line_mode(true);
    for (Gtk::Widget* part : {static_cast<Gtk::Widget*>(icon_), static_cast<Gtk::Widget*>(title_),
                              static_cast<Gtk::Widget*>(space_), static_cast<Gtk::Widget*>(count_)}) {
        line_->append(*part);
    }
    set_child(*line_);
    fadeOnHover(*this, hover_, hoverTick_);
}

std::string DockButton::help(const Content& content, bool showsCount) {
    std::string out = content.title;
    // A hidden count of 12 gives "Projects · 12", then two spaces and the shortcut; a shown one is
    // left out, since it can be read on the button.
    if (content.countText && !showsCount) out += " · " + *content.countText;
    return out + "  " + content.shortcut;
}

std::string DockButton::spoken(const Content& content) {
    return content.countText ? content.title + ", " + *content.countText : content.title;
}

// Only stores the text; labels, tooltip and spoken name follow at the next show.
void DockButton::setCount(std::optional<std::string> countText) { content_.countText = std::move(countText); }

void DockButton::show(const DockLayout& layout, const DockLayout::Button& button, bool selected) {
    selected_ = selected;
    selected ? add_css_class("selected") : remove_css_class("selected");
    // The layout may grant room for a count that doesn't exist, so both conditions are needed.
    const bool showsCount = button.showsCount && content_.countText.has_value();
    icon_->set_visible(button.showsIcon);
    icon_->set_margin_end(static_cast<int>(std::lround(layout.iconGap)));
    count_->set_visible(showsCount);
    // Left visible, the spacer would keep its minimum width and pull the icon and title off
    // centre.
    space_->set_visible(showsCount);
    count_->set_text(content_.countText.value_or(""));
    // Without a count the icon and title sit together in the middle.
    line_->set_halign(showsCount ? Gtk::Align::FILL : Gtk::Align::CENTER);
    line_->set_margin_start(static_cast<int>(std::lround(layout.padding)));
    line_->set_margin_end(static_cast<int>(std::lround(layout.padding)));
    // Rounding down keeps the pair within the width: two buttons of 100.6 ask for 200 in total,
    // where rounding to nearest would ask for 202.
    set_size_request(static_cast<int>(std::floor(button.width)), 32);
    set_tooltip_text(help(content_, showsCount));
    accessibility::label(*this, spoken(content_));
    // The argument list is variadic and must end with -1.
    gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_PRESSED,
                                selected ? GTK_ACCESSIBLE_TRISTATE_TRUE : GTK_ACCESSIBLE_TRISTATE_FALSE, -1);
    // The card is painted in snapshot_vfunc from `selected_`, so a change of selection needs its
    // own redraw.
    queue_draw();
}

// Selected: the raised label card; else the wall's hover wash while hovered.
void DockButton::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const double w = get_width(), h = get_height();
    if (selected_) {
        wall_drawing::elevation(snapshot, *this, 0, 0, w, h, 9, VeskElevation::label);
        wall_drawing::fill(snapshot, 0, 0, w, h, 9, wall_drawing::colour(*this, {VeskColor::Token::label}));
    } else if (double level = hover_.level(VeskFade::now()); level > 0) {
        VeskRGBA wash = wall_drawing::colour(*this, {VeskColor::Token::wallHover});
        // The fade level scales the wash's own alpha, so a level of 0.5 paints it at half
        // strength.
        wash.alpha *= level;
        wall_drawing::fill(snapshot, 0, 0, w, h, 9, wash);
    }
    // The base class draws last, which puts the icon and text above the card or wash.
    Gtk::Button::snapshot_vfunc(snapshot);
}

// The dock.

WallDock::WallDock(ProjectLibrary* library, BrowserModel& browser)
    : Glib::ObjectBase("VeskWallDock"),
      Gtk::Box(Gtk::Orientation::HORIZONTAL, static_cast<int>(DockLayout::spacing)),
      library_(library),
      browser_(browser) {
    tray_style::install();
    add_css_class("vesk-wall-dock");
    set_halign(Gtk::Align::START);
    set_valign(Gtk::Align::CENTER);
    projects_ = Gtk::make_managed<DockButton>(DockButton::Content{"Projects", "square.stack", std::nullopt, shortcutOf(VeskCommand::projects)});
    history_ = Gtk::make_managed<DockButton>(DockButton::Content{"History", "clock.arrow.circlepath", std::nullopt, shortcutOf(VeskCommand::history)});
    // The click handlers hold the model itself rather than the dock, so the model must outlive the
    // buttons.
    BrowserModel* model = &browser_;
    projects_->signal_clicked().connect([model] { model->toggleSurface(BrowserSurface::projects); });
    history_->signal_clicked().connect([model] { model->toggleSurface(BrowserSurface::history); });
    append(*projects_);
    append(*history_);
    links_ += browser_.surface.observe([this] { update(); });
    if (library_) links_ += library_->availableProjectIDs.observe([this] { update(); });
    // The first layout is made for width 0, until setWidth brings the real one.
    update();
}

void WallDock::release() {
    // The observers capture `this`, so they must be cut before the dock goes away.
    links_.cut();
}

void WallDock::setWidth(double width) {
    // An unchanged width skips the measuring and the relayout.
    if (width == width_) return;
    width_ = width;
    update();
}

void WallDock::update() {
    // Without a library the count is 0, the same as for an empty one.
    const int count = library_ ? static_cast<int>(library_->availableProjectIDs.get().size()) : 0;
    const PangoDockMeasure measure;
    layout_ = DockLayout::make(width_, count, {measure, vesk_text_scale::factor(), {}});
    // Zero becomes no text at all, so the label, tooltip and spoken name never say "0".
    projects_->setCount(count > 0 ? std::optional(vesk_number::whole(count)) : std::nullopt);
    const BrowserSurface surface = browser_.surface.get();
    // Both buttons compare against one surface value, so at most one of them is selected.
    projects_->show(layout_, layout_.projects, surface == BrowserSurface::projects);
    history_->show(layout_, layout_.history, surface == BrowserSurface::history);
}

}  // namespace vesk
