/*
 * Turns suggestions into a column of GTK rows and reports which one was clicked. show pairs each
 * suggestion with an icon and keeps the pairs; build throws the rows away and makes new ones from
 * what was kept. build also runs when the design system signals a change, because the title
 * colours are written into the markup and would otherwise stay as they were. The rows take no
 * focus, and a click reaches activate only after its event is over.
 */
#include "ui/addressbar/suggestion_list.h"

#include <algorithm>
#include <cstdio>

#include <glibmm/markup.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "core/base/main_loop.h"
#include "core/seals/seal_assignment.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/design_system.h"
#include "ui/design/favicon.h"
#include "ui/design/hover.h"
#include "ui/design/seal_view.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"

namespace vesk {
namespace {

using Kind = AddressSuggestion::Kind;
using Token = VeskColor::Token;

// Expects channels from 0 to 1 and rounds to the nearest step: 0.5 becomes 128, written as 80.
// Alpha is dropped.
std::string hex(Token token, const VeskAppearance& appearance) {
    VeskRGBA c = vesk_color::value(token, appearance);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", static_cast<int>(c.red * 255 + 0.5),
                  static_cast<int>(c.green * 255 + 0.5), static_cast<int>(c.blue * 255 + 0.5));
    return buffer;
}

// Pango markup cannot use the CSS colour names, so the colour is resolved here for the given
// appearance. Without the escaping, an ampersand or angle bracket in a page title would make the
// markup invalid.
std::string span(const std::string& text, Token token, const VeskAppearance& appearance, bool semibold) {
    return "<span foreground=\"" + hex(token, appearance) + "\"" + (semibold ? " weight=\"600\"" : "") + ">" +
           Glib::Markup::escape_text(text) + "</span>";
}

Gtk::Image* symbolImage(const std::string& name, double points) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(symbols::iconName(name));
    image->set_pixel_size(static_cast<int>(vesk_text_scale::pt(points) + 0.5));
    image->add_css_class("vesk-ink3");
    accessibility::hide(*image);
    return image;
}

}  // namespace

namespace suggestion_rows {

// Cuts the title into runs, each flagged as matched or not, that together give back the whole
// title. Ranges are half-open byte offsets and must fall on UTF-8 character boundaries, since each
// run becomes markup of its own. Example: "github.com" with the range 0 to 3 gives "git" matched
// and "hub.com" unmatched.
std::vector<std::pair<std::string, bool>> pieces(const std::string& title, const std::vector<AddressSuggestion::Range>& matched) {
    std::vector<AddressSuggestion::Range> sorted = matched;
    // The single pass below needs ascending starts; the sort works on a copy, so the caller's
    // order stays.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::string, bool>> out;
    std::size_t cursor = 0;
    for (const auto& [from, to] : sorted) {
        // A range that overlaps one already taken, runs past the end or is reversed is dropped
        // whole. After 0 to 3, a range of 2 to 5 is skipped because it starts before the cursor at
        // 3.
        if (from < cursor || to > title.size() || from > to) continue;
        if (from > cursor) out.emplace_back(title.substr(cursor, from - cursor), false);
        out.emplace_back(title.substr(from, to - from), true);
        cursor = to;
    }
    if (cursor < title.size()) out.emplace_back(title.substr(cursor), false);
    return out;
}

std::string titleMarkup(const AddressSuggestion& suggestion, const VeskAppearance& appearance) {
    // The title of a dev server with a project is emphasised as a whole, so its matched ranges are
    // not used.
    if (suggestion.kind == Kind::devServer && suggestion.sealProject) {
        return span(suggestion.title, Token::ink, appearance, true);
    }
    std::string markup;
    for (const auto& [text, emphasised] : pieces(suggestion.title, suggestion.matched)) {
        markup += span(text, emphasised ? Token::ink : Token::ink2, appearance, emphasised);
    }
    return markup;
}

// The icons that tell the kinds apart are hidden from screen readers, so the kind is put into
// words here. A history row titled "Docs" with the detail "example.com" reads "Docs, example.com,
// history".
std::string spokenText(const AddressSuggestion& suggestion) {
    std::string text = suggestion.title;
    if (!suggestion.detail.empty()) text += ", " + suggestion.detail;
    switch (suggestion.kind) {
        case Kind::bookmark: return text + ", bookmark";
        case Kind::history: return text + ", history";
        case Kind::suggestion: return text + ", search suggestion";
        default: return text;
    }
}

bool selectionHighlight(const VeskAppearance& appearance) { return !appearance.dark && appearance.wall == VeskWall::gallery; }

void hang(Gtk::Popover& popover, Gtk::Widget& field, Gtk::Widget& list, int offset) {
    popover.add_css_class("vesk-suggestions");
    accessibility::label(popover, "Suggestions");
    // A parent set by hand is not undone by GTK: whoever owns the popover has to unparent it
    // before the field is destroyed.
    popover.set_parent(field);
    // An autohiding popover grabs input, which would interrupt typing in the field while the list
    // is open. Without it a click elsewhere does not close the list, so closing is left to the
    // caller.
    popover.set_autohide(false);
    popover.set_has_arrow(false);
    popover.set_can_focus(false);
    popover.set_focusable(false);
    popover.set_position(Gtk::PositionType::BOTTOM);
    popover.set_offset(0, offset);
    popover.set_child(list);
}

}  // namespace suggestion_rows

SuggestionList::SuggestionList(bool large) : Gtk::Box(Gtk::Orientation::VERTICAL, 0), large_(large) {
    add_css_class("vesk-suggestion-list");
    set_can_focus(false);
    set_focusable(false);
    appearance_ += DesignSystem::shared().changed().connect([this] { build(); });
}

// The pointers hold only until the next build, which replaces each row.
std::vector<Gtk::Widget*> SuggestionList::rows() const {
    std::vector<Gtk::Widget*> out;
    for (auto* child = const_cast<SuggestionList*>(this)->get_first_child(); child; child = child->get_next_sibling()) {
        out.push_back(child);
    }
    return out;
}

void SuggestionList::show(const std::vector<AddressSuggestion>& suggestions, int highlighted,
                          const std::vector<TabPointer>& tabs, const IconLookup& icons) {
    shown_.clear();
    for (const AddressSuggestion& suggestion : suggestions) {
        SiteIconPointer icon;
        if (suggestion.kind == Kind::switchToTab) {
            for (const auto& tab : tabs) {
                // The payload of a switch-to-tab suggestion is the tab's id. A matching tab
                // without a favicon leaves the icon empty, and the lookup by address below gets
                // its turn.
                if (tab->id() == suggestion.payload && tab->favicon.get()) icon = tab->favicon.get();
            }
        }
        if (!icon && suggestion.faviconAddress && icons) icon = icons(*suggestion.faviconAddress);
        shown_.push_back({suggestion, icon});
    }
    highlighted_ = highlighted;
    build();
}

void SuggestionList::build() {
    while (auto* child = get_first_child()) remove(*child);
    for (std::size_t i = 0; i < shown_.size(); ++i)
        append(*makeRow(shown_[i].suggestion, static_cast<int>(i) == highlighted_, shown_[i].icon));
}

Gtk::Widget* SuggestionList::makeRow(const AddressSuggestion& suggestion, bool highlighted, SiteIconPointer icon) {
    VeskAppearance appearance = DesignSystem::shared().appearance();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    row->add_css_class("vesk-suggestion-row");
    if (suggestion.kind == Kind::sendAsTask) row->add_css_class("task");
    if (highlighted) {
        row->add_css_class("highlighted");
        if (suggestion_rows::selectionHighlight(appearance)) row->add_css_class("selection");
    }
    if (large_) row->add_css_class("large");
    row->set_size_request(-1, static_cast<int>(rowHeight(large_)));
    row->set_can_focus(false);
    row->set_focusable(false);

    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup(suggestion_rows::titleMarkup(suggestion, appearance));
    title->set_ellipsize(Pango::EllipsizeMode::END);
    title->set_xalign(0);
    title->add_css_class("vesk-suggestion-title");

    if (suggestion.kind == Kind::devServer) {
        auto* icons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        auto* globe = symbolImage("globe", large_ ? 14 : 13);
        globe->set_size_request(16, 16);
        icons->append(*globe);
        if (suggestion.sealProject) {
            seal_view::Options options;
            options.monogram = seal_assignment::monogram(*suggestion.sealProject, {});
            options.size = 16;
            // The pigment is hashed from the seal key when there is one, else from the project
            // name, so the same key gives the same pigment in each rebuild.
            auto pigment = seal_pigment::hashed(suggestion.sealKey.value_or(*suggestion.sealProject));
            auto* seal = Gtk::make_managed<Seal>(pigment, options);
            seal->set_valign(Gtk::Align::CENTER);
            icons->append(*seal);
        }
        row->append(*icons);
        // Title and detail share one label here, so they are cut together at the end, whereas
        // other rows give the detail a label of its own. This replaces the markup set above.
        std::string markup = suggestion_rows::titleMarkup(suggestion, appearance);
        markup += span(" · " + suggestion.detail, Token::ink2, appearance, false);
        title->set_markup(markup);
        title->set_hexpand(true);
        row->append(*title);
    } else {
        Gtk::Widget* leading = nullptr;
        switch (suggestion.kind) {
            case Kind::search: case Kind::suggestion: leading = symbolImage("magnifyingglass", 12.5); break;
            case Kind::addSearchEngine:
                leading = symbolImage("plus", 12.5);
                break;
            case Kind::sendAsTask: leading = Gtk::make_managed<ActivityGlyph>(14, false); break;
            // Kinds without a symbol of their own, history and bookmarks among them, show the
            // site's icon. This is the one branch that uses the icon passed in.
            default: {
                auto* favicon = Gtk::make_managed<FaviconView>(16, VeskColor{Token::paperRaised});
                favicon->setPageURL(suggestion.faviconAddress);
                favicon->setIcon(icon);
                leading = favicon;
            }
        }
        leading->set_size_request(16, 16);
        leading->set_valign(Gtk::Align::CENTER);
        row->append(*leading);
        row->append(*title);
        // The empty box takes up the spare width, which pushes the detail and the mark to the
        // row's far end; its 8 pixels keep a gap when the title fills the row.
        auto* space = Gtk::make_managed<Gtk::Box>();
        space->set_hexpand(true);
        space->set_size_request(8, -1);
        row->append(*space);
        if (!suggestion.detail.empty()) {
            auto* detail = Gtk::make_managed<Gtk::Label>(suggestion.detail);
            detail->add_css_class("vesk-suggestion-detail");
            detail->add_css_class("vesk-ink3");
            row->append(*detail);
        }
        if (suggestion.kind == Kind::history || suggestion.kind == Kind::bookmark) {
            auto* mark = symbolImage(suggestion.kind == Kind::history ? "clock" : "bookmark", 10.5);
            mark->set_size_request(12, -1);
            accessibility::hide(*mark);
            row->append(*mark);
        }
    }
    accessibility::label(*row, suggestion_rows::spokenText(suggestion));
    // The row's label does not say that it is highlighted, so that is told as a state. The -1 ends
    // the variadic list and must stay last.
    gtk_accessible_update_state(GTK_ACCESSIBLE(row->gobj()), GTK_ACCESSIBLE_STATE_SELECTED, highlighted ? TRUE : FALSE, -1);

    auto click = Gtk::GestureClick::create();
    // The gesture is captured as a raw pointer because a counted one, held by its own signal
    // handler, would keep it alive for good. The suggestion is copied, since the row may be gone
    // by the time it is used.
    click->signal_released().connect([this, suggestion, click = click.get()](int, double, double) {
        auto state = click->get_current_event_state();
        bool newTab = (state & Gdk::ModifierType::CONTROL_MASK) == Gdk::ModifierType::CONTROL_MASK;
        // The list is rebuilt by what the row does: act after the click is over.
        main_loop::post([this, suggestion, newTab, alive = life_.watch()] {
            // The list can be destroyed between the post and this call, so its lifetime is checked
            // before any member, activate included, is touched.
            if (!alive.isOver() && activate) activate(suggestion, newTab);
        });
    });
    row->add_controller(click);
    onHover(*row, [row](bool inside) {
        if (inside) row->add_css_class("hovering");
        else row->remove_css_class("hovering");
    });
    return row;
}

}  // namespace vesk
