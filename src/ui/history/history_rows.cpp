/*
 * Builds the widgets of a History day: page rows, task rows, gaps between episodes, episode cards,
 * and the header and rows of what is still pending. The builders return managed widgets and report
 * clicks through callbacks, most of which come from the row context and may be empty. An episode
 * card combines the smaller pieces: a column of times, a rail, and a card whose body holds either
 * its pages or a line of its sites. Opening or closing a card replaces that body, while a match
 * restyles the widgets already there. A task's line is a widget of its own, because it chooses at
 * allocation which pieces to leave out.
 */
#include "ui/history/history_rows.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include "core/history/day_headlines.h"
#include "core/historyscreen/history_screen.h"
#include "core/site/address.h"
#include "core/site/title_cleaner.h"
#include "core/wording/vesk_time.h"
#include "ui/card/passage_quote.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/agent_mark.h"
#include "ui/design/cairo_shapes.h"
#include "ui/design/context_menu.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/design/favicon.h"
#include "ui/design/layouts.h"
#include "ui/design/line_clamp.h"
#include "ui/design/live_view.h"
#include "ui/design/menu_label.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"
#include "ui/design/wall_drawing.h"
#include "ui/history/history_styles.h"
#include "ui/history/history_widgets.h"

namespace vesk::history_rows {
namespace {

using history_widgets::colour;
using history_widgets::text;
using history_widgets::tooltip;

namespace hs = history_screen;
using Token = VeskColor::Token;

// With `truncates` the label may shrink to an ellipsis and so gives way when a row is tight.
// Without it, the minimum width is that of the whole text, which suits times and joining words.
Gtk::Label* oneLine(const std::string& content, std::initializer_list<const char*> classes, bool truncates) {
    auto* label = text(content, classes);
    label->set_single_line_mode(true);
    if (truncates) label->set_ellipsize(Pango::EllipsizeMode::END);
    return label;
}

// A flat button that carries its own content: the whole rectangle takes the click.
Gtk::Button* plainButton(Gtk::Widget& content) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add_css_class("vesk-history-row-button");
    button->set_child(content);
    // A click leaves the keyboard focus where it was; the button can still be reached with the
    // keys.
    button->set_focus_on_click(false);
    return button;
}

// Hours-and-minutes badge of a task's state.
Gtk::Widget* badge(const HistoryAgentAction& action) {
    using S = HistoryAgentAction::Status;
    switch (action.status) {
    case S::running: {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
        box->append(*Gtk::make_managed<ActivityGlyph>(12, false));
        box->append(*text("Running", {"brass-ink"}));
        return box;
    }
    case S::needsYou: {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
        auto* dot = Gtk::make_managed<Gtk::DrawingArea>();
        dot->set_content_width(6);
        dot->set_content_height(6);
        dot->set_valign(Gtk::Align::CENTER);
        dot->set_draw_func([](const Cairo::RefPtr<Cairo::Context>& cr, int, int) {
            // Centre 3,3 and radius 3 fill the 6 by 6 area exactly.
            cairo_shapes::circle(cr->cobj(), 3, 3, 3);
            cairo_shapes::setSource(cr->cobj(), colour(Token::needsYou));
            cr->fill();
        });
        box->append(*dot);
        box->append(*text("Needs you", {"needs-you"}));
        return box;
    }
    case S::done: {
        // A finished task with failed steps takes the look of a failure but still says it is done:
        // 1 gives "Done · 1 step failed", 3 gives "Done · 3 steps failed", and 0 falls through to
        // the plain "Done".
        if (action.failedSteps) {
            auto* label = StartActionLabelStyle::label(
                "Done \u00b7 " + std::to_string(action.failedSteps) + (action.failedSteps == 1 ? " step failed" : " steps failed"),
                "exclamationmark.circle");
            label->add_css_class("bad");
            return label;
        }
        auto* label = StartActionLabelStyle::label("Done", "checkmark");
        label->add_css_class("ok");
        return label;
    }
    case S::failed: {
        auto* label = StartActionLabelStyle::label("Failed", "exclamationmark.circle");
        label->add_css_class("bad");
        return label;
    }
    case S::stopped: return text("Stopped", {"ink3"});
    }
    // Reached for a status outside the cases above. An empty label keeps the result non-null, as
    // taskLine() sets the badge's margins without a check.
    return text("", {});
}

// A task's pieces on one line. Where its ideal width does not fit, it drops the project, then the
// time: the first variant whose ideal width fits shows, chosen at allocation; a quoted text or a
// project name counts 60 towards the ideal width.
class TaskLine : public Gtk::Widget {
public:
    // Variants count from 0, the fullest line. A piece shows while the variant is below its
    // dropsAt, so 1 means the fullest line alone and SIZE_MAX means every variant. The pieces
    // stand from left to right in the order of the vector.
    struct Piece {
        Gtk::Widget* widget;
        std::size_t dropsAt = SIZE_MAX;  // the first variant that leaves it out
        bool stretchy = false;
        bool fills = false;  // takes the room left over
    };

    // `variants` has to be at least 1, since chosen() falls back to variants_ - 1. The pieces
    // become direct children of this widget, with no box between, so measuring, placing, drawing
    // and unparenting them is done by this class.
    TaskLine(std::vector<Piece> pieces, std::size_t variants) : pieces_(std::move(pieces)), variants_(variants) {
        for (auto& each : pieces_) each.widget->set_parent(*this);
    }

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override {
        minimum = natural = 0;
        minimumBaseline = naturalBaseline = -1;
        if (orientation == Gtk::Orientation::VERTICAL) {
            // At a known width only the variant shown there counts.
            std::optional<std::size_t> shown;
            if (forSize >= 0) shown = chosen(forSize);
            for (const auto& each : pieces_) {
                if (shown && !shows(each, *shown)) continue;
                int min = 0, nat = 0, ignored = 0;
                each.widget->measure(orientation, -1, min, nat, ignored, ignored);
                minimum = std::max(minimum, min);
                natural = std::max(natural, nat);
            }
            return;
        }
        // The minimum is that of the narrowest variant, so a parent may squeeze the line until the
        // optional pieces drop out. The natural width is the largest ideal, which asks for room
        // for the fullest line.
        for (std::size_t variant = 0; variant < variants_; ++variant) {
            int least = 0;
            for (const auto& each : pieces_) {
                if (shows(each, variant)) least += width(each).first;
            }
            minimum = variant == 0 ? least : std::min(minimum, least);
            natural = std::max(natural, ideal(variant));
        }
    }
    void size_allocate_vfunc(int width, int height, int baseline) override {
        std::size_t shown = chosen(width);
        std::vector<GtkRequestedSize> sizes;
        std::vector<const Piece*> placed;
        // `extra` is what remains once every shown piece has its minimum. It goes below zero when
        // even the chosen variant does not fit; the pieces then keep their minimums and run past
        // the end.
        int extra = width;
        for (const auto& each : pieces_) {
            bool visible = shows(each, shown);
            // A dropped piece stays a child but is no longer mapped. It gets no allocation in this
            // pass, and the visibility has to be switched back on before the piece can be placed
            // again.
            if (each.widget->get_child_visible() != visible) each.widget->set_child_visible(visible);
            if (!visible) continue;
            auto [min, nat] = this->width(each);
            sizes.push_back({nullptr, min, nat});
            placed.push_back(&each);
            extra -= min;
        }
        // As a row of boxes: each towards its natural width, what is left to the filler.
        if (extra > 0) extra = gtk_distribute_natural_allocation(extra, static_cast<guint>(sizes.size()), sizes.data());
        int x = 0;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            int w = sizes[i].minimum_size + (placed[i]->fills ? std::max(extra, 0) : 0);
            placed[i]->widget->size_allocate({x, 0, w, height}, baseline);
            x += w;
        }
    }
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
        // Dropped pieces need no test, because GTK draws nothing for a child that is not mapped.
        for (const auto& each : pieces_) snapshot_child(*each.widget, snapshot);
    }

private:
    static bool shows(const Piece& piece, std::size_t variant) { return variant < piece.dropsAt; }
    static std::pair<int, int> width(const Piece& piece) {
        int minimum = 0, natural = 0, ignored = 0;
        piece.widget->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
        return {minimum, natural};
    }
    // Stretchy pieces count a flat 60, so a long quotation does not push the project or the time
    // out by itself. Say the fixed pieces take 140, the quotation 60, the project with its " to "
    // 80 and the time 40: the ideals are 320, then 240 without the project, then 200 without the
    // time too. At a width of 250 the second variant shows.
    int ideal(std::size_t variant) const {
        int total = 0;
        for (const auto& each : pieces_) {
            if (shows(each, variant)) total += each.stretchy ? 60 : width(each).second;
        }
        return total;
    }
    // The first variant whose ideal width fits, else the last.
    std::size_t chosen(int width) const {
        // The search runs from the fullest variant down, so the variants have to come in order of
        // shrinking content.
        for (std::size_t variant = 0; variant < variants_; ++variant) {
            if (ideal(variant) <= width) return variant;
        }
        return variants_ - 1;
    }
    // Children given a parent with set_parent() have to be unparented by hand before the widget is
    // finalized. Clearing the list afterwards leaves no pointers to widgets that may be gone.
    void release() {
        for (auto& each : pieces_) each.widget->unparent();
        pieces_.clear();
    }

    std::vector<Piece> pieces_;
    std::size_t variants_;
    // Declared last, so it is destroyed first, while pieces_ still exists for release() to walk.
    children::Teardown teardown_{*this, [this] { release(); }};
};

// The pieces of a task's line from its variants, each longer one holding the next one's pieces.
Gtk::Widget* taskLine(const std::vector<hs::TaskLine>& lines, const HistoryAgentAction& action) {
    // Finds the index of the first variant that lacks a part, which is that part's dropsAt. With
    // the variants "project and time", "time" and "neither", the project gets 1 and the time 2. A
    // part that no variant leaves out gets SIZE_MAX and stays at any width.
    auto firstWithout = [&](auto has) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!has(lines[i])) return i;
        }
        return SIZE_MAX;
    };
    // The widgets are made from the first variant alone, so it has to hold every piece that can
    // show, and `lines` must not be empty. The later variants serve to tell where a piece drops
    // out.
    const hs::TaskLine& line = lines.front();
    std::vector<TaskLine::Piece> pieces;
    AgentMark::Options options;
    options.provider = action.agent;
    options.model = action.model;
    options.size = 16;
    options.surface = VeskColor{Token::paperSunk};
    auto* mark = Gtk::make_managed<AgentMark>(options);
    mark->set_margin_end(7);
    mark->set_valign(Gtk::Align::CENTER);
    pieces.push_back({mark});
    pieces.push_back({oneLine(line.opening, {}, false)});
    auto* quoted = oneLine("\u201C" + line.quoted + "\u201D", {"ink"}, true);
    Pango::AttrList semibold;
    auto weight = Pango::Attribute::create_attr_weight(Pango::Weight::SEMIBOLD);
    semibold.insert(weight);
    quoted->set_attributes(semibold);
    // The quotation stays in every variant. Being stretchy and ellipsized, it is cut short before
    // the line goes on losing pieces.
    pieces.push_back({quoted, SIZE_MAX, true});
    if (line.project) {
        std::size_t drops = firstWithout([](const hs::TaskLine& each) { return each.project.has_value(); });
        // Cut in the middle, so both ends of a long project name stay readable.
        auto* project = Gtk::make_managed<ShortName>(*line.project, static_cast<int>(std::lround(vesk_text_scale::pt(180))));
        // The joining word shares the project's dropsAt, so the two disappear together and no
        // loose " to " is left behind.
        pieces.push_back({oneLine(" to ", {}, false), drops});
        pieces.push_back({project, drops, true});
    }
    if (line.time) {
        std::size_t drops = firstWithout([](const hs::TaskLine& each) { return each.time.has_value(); });
        pieces.push_back({oneLine(" \u00B7 " + *line.time, {}, false), drops});
    }
    // The badge takes the room left over, showing at its end.
    auto* state = badge(action);
    state->set_halign(Gtk::Align::END);
    state->set_margin_start(6);
    pieces.push_back({state, SIZE_MAX, false, true});
    return Gtk::make_managed<TaskLine>(std::move(pieces), lines.size());
}

Gtk::Widget* favicon(const std::string& url, double size, const HistoryRowContext& context) {
    auto* view = Gtk::make_managed<FaviconView>(size, VeskColor{Token::paperRaised});
    // An address that does not parse gets neither a page nor an icon, but the view still takes its
    // place, so the titles beside the icons stay in line.
    if (parseAddress(url)) {
        view->setPageURL(url);
        if (context.icon) view->setIcon(context.icon(url));
    }
    view->set_valign(Gtk::Align::CENTER);
    return view;
}

}  // namespace

// The timeline's line down an episode or a gap, with an episode's dot where it starts. Drawn as
// fills, not a cairo surface each: a day shows a dozen of them in its first frame.
class EpisodeRail : public Gtk::Widget {
public:
    struct Dot {
        bool matched = false, brass = true;
    };
    // An episode's rail has a dot, and the last one's line ends at it; a gap's is the line alone.
    EpisodeRail(std::optional<Dot> dot, bool isLast) : dot_(dot), isLast_(isLast) {
        // An episode's rail asks for the spare height. A gap's rail does not, and draws over
        // whatever height its row gives it.
        set_vexpand(dot_.has_value());
        accessibility::hide(*this);
    }
    void setMatch(bool matched, bool brass) {
        // A gap's rail has no dot to mark, and an unchanged state needs no redraw.
        if (!dot_ || (matched == dot_->matched && brass == dot_->brass)) return;
        dot_ = Dot{matched, brass};
        queue_draw();
    }

protected:
    void measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override {
        // No height is asked for: the rail follows the height of its row and never makes the row
        // taller.
        minimum = natural = orientation == Gtk::Orientation::HORIZONTAL ? kWidth : 0;
        minimumBaseline = naturalBaseline = -1;
    }
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
        // The dot has a radius of 4.5 and its top at 17, so its centre lies at 21.5. The line of
        // the last episode ends at that centre, under the dot, which is drawn after it.
        const double mid = get_width() / 2.0, cy = 17 + 4.5;
        const double length = dot_ && isLast_ ? cy : get_height();
        wall_drawing::fill(snapshot, mid - 0.5, 0, 1, length, 0, colour(Token::line2));
        if (!dot_) return;
        auto disc = [&](double r, VeskRGBA paint) {
            wall_drawing::fill(snapshot, mid - r, cy - r, 2 * r, 2 * r, r, paint);
        };
        // A matched dot is a solid disc over a faint halo. The halo's radius of 7.5 is wider than
        // the rail: at a width of 12 it reaches 1.5 past either side.
        if (dot_->matched) {
            Token accent = dot_->brass ? Token::brass : Token::focus;
            disc(7.5, colour(accent, 0.18));
            disc(4.5, colour(accent));
            return;
        }
        // The disc in the paper colour covers the line first; without it the line would show
        // through the open ring.
        disc(4.5, colour(Token::paper));
        wall_drawing::innerLine(snapshot, mid - 4.5, cy - 4.5, 9, 9, 4.5, 1.5, colour(Token::ink3));
    }

private:
    static constexpr int kWidth = 12;
    std::optional<Dot> dot_;
    bool isLast_;
};

namespace {

// The accent classes of a matched card or plate.
void markMatched(Gtk::Widget& widget, bool matched, bool brass) {
    const char* accent = brass ? "matched-brass" : "matched-focus";
    // The other accent goes first, so a match that changes from one kind to the other does not
    // leave both classes on the widget.
    widget.remove_css_class(brass ? "matched-focus" : "matched-brass");
    matched ? widget.add_css_class(accent) : widget.remove_css_class(accent);
}

}  // namespace

// The entries name actions of the "visit" group that attachVisitMenu() installs, so an entry and
// its action have to be renamed together. `showsInDay` should be true just where that group has a
// "show" action. The entry for leaving out a site appears when the address yields a site, the same
// test that decides whether its action exists.
Glib::RefPtr<Gio::MenuModel> visitMenu(const HistoryVisit& visit, bool showsInDay) {
    auto menu = Gio::Menu::create();
    auto top = Gio::Menu::create();
    top->append("Open in New Tab", "visit.open");
    if (showsInDay) top->append("Show in Day", "visit.show");
    top->append("Copy Link", "visit.copy");
    menu->append_section(top);
    auto remove = Gio::Menu::create();
    remove->append("Remove from History", "visit.remove");
    menu->append_section(remove);
    if (auto site = history_sites::normalized(visit.url)) {
        auto exclude = Gio::Menu::create();
        exclude->append(menu_label::verbatim("Don’t Save Pages from " + *site), "visit.exclude");
        menu->append_section(exclude);
    }
    return menu;
}

void attachVisitMenu(Gtk::Widget& widget, const HistoryVisit& visit, const HistoryRowActions& actions,
                     std::function<void()> showInDay) {
    // The handlers hold their own copies of the visit and the callbacks, so the caller's objects
    // may go once this returns. An empty callback leaves its action in place but without effect;
    // an empty showInDay adds no action at all.
    auto group = Gio::SimpleActionGroup::create();
    group->add_action("open", [actions, visit] {
        if (actions.open) actions.open(visit);
    });
    if (showInDay) group->add_action("show", showInDay);
    // The visit's address goes on the clipboard as plain text only.
    group->add_action("copy", [&widget, url = visit.url] { widget.get_clipboard()->set_text(url); });
    if (auto site = history_sites::normalized(visit.url)) {
        group->add_action("exclude", [actions, site = *site] {
            if (actions.excludeSite) actions.excludeSite(site);
        });
    }
    group->add_action("remove", [actions, visit] {
        if (actions.remove) actions.remove(visit);
    });
    widget.insert_action_group("visit", group);
    // Delete runs the same action as the menu's entry, so both ways of removing stay alike.
    // Connecting with `false` puts the handler before the default one, which lets its answer
    // decide whether the key goes further.
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [&widget](guint key, guint, Gdk::ModifierType modifiers) {
            if (key != GDK_KEY_Delete && key != GDK_KEY_KP_Delete) return false;
            // Lock keys are not part of this test, so Delete still works with Caps Lock on, while
            // Shift+Delete, Control+Delete and Alt+Delete pass through.
            if ((modifiers & (Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::SHIFT_MASK |
                              Gdk::ModifierType::ALT_MASK)) != Gdk::ModifierType{})
                return false;
            widget.activate_action("visit.remove");
            return true;
        },
        false);
    widget.add_controller(keys);
    // The menu is made anew when it opens, from the captured visit and from whether "show" was
    // registered above, so its entries agree with the group.
    bool shows = static_cast<bool>(showInDay);
    context_menu::attach(widget, [visit, shows] { return visitMenu(visit, shows); });
}

PageRow::PageRow(const HistoryVisit& visit, bool matched, bool brassAccent, const std::vector<KeptPassage>& passages,
                 const HistoryRowContext& context)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0) {
    history_styles::install();
    // A page without a title goes by its address. The address is also handed to the cleaner
    // alongside a real title.
    std::string title = TitleCleaner::clean(visit.title.empty() ? visit.url : visit.title,
                                            std::optional<std::string_view>(visit.url));
    std::string time = hs::visitTime(visit, context.calendar);

    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 9);
    content->append(*favicon(visit.url, 16, context));
    title_ = oneLine(title, {"ink", "s125"}, true);
    // The title takes the spare width, which moves the time to the end; when room is short the
    // title is cut and the time stays whole.
    title_->set_hexpand(true);
    content->append(*title_);
    content->append(*oneLine(time, {"ink3", "s11"}, false));
    content->set_size_request(-1, 28);

    plate_ = plainButton(*content);
    plate_->add_css_class("vesk-history-page");
    tooltip(*plate_, visit.url);
    accessibility::label(*plate_, title + ", " + time);
    plate_->signal_clicked().connect([open = context.actions.open, visit] {
        if (open) open(visit);
    });
    // The menu and the Delete key sit on the plate, the part that takes the focus, and not on the
    // row, which also holds the quotations.
    attachVisitMenu(*plate_, visit, context.actions);
    append(*plate_);
    // This needs both plate_ and title_, so it follows their making.
    setMatched(matched, brassAccent);

    for (const auto& passage : passages) {
        auto* quote = Gtk::make_managed<PassageQuote>(passage.quote, 2, 12, 17, VeskColor{Token::ink2}, false);
        // 25 is the icon's 16 plus the gap of 9, the distance at which the title starts within the
        // plate's content.
        quote->set_margin_start(25);
        quote->set_margin_top(1);
        quote->set_margin_bottom(5);
        accessibility::label(*quote, "Kept: " + passage.quote);
        append(*quote);
    }
}

void PageRow::setMatched(bool matched, bool brassAccent) {
    markMatched(*plate_, matched, brassAccent);
    // A title without attributes has no bold to take off, so clearing the match across many pages
    // leaves the plain ones alone. Otherwise the list replaces the old attributes, and an empty
    // one removes the bold.
    if (!matched && !gtk_label_get_attributes(title_->gobj())) return;
    Pango::AttrList list;
    if (matched) {
        auto weight = Pango::Attribute::create_attr_weight(Pango::Weight::SEMIBOLD);
        list.insert(weight);
    }
    title_->set_attributes(list);
}

PageRow* pageRow(const HistoryVisit& visit, bool matched, bool brassAccent, const std::vector<KeptPassage>& passages,
                 const HistoryRowContext& context) {
    return Gtk::make_managed<PageRow>(visit, matched, brassAccent, passages, context);
}

Gtk::Widget* actionRow(const HistoryAgentAction& action, std::function<void()> open, const Calendar& calendar) {
    history_styles::install();
    Gtk::Widget* content = nullptr;
    std::string help;
    // The presence of a page count decides the form: a comparison is laid out here from fixed
    // words, its subject and its time, while any other action becomes a task line that can drop
    // pieces.
    if (action.comparedPages) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
        auto* symbol = Gtk::make_managed<Gtk::Image>();
        symbol->set_from_icon_name(symbols::iconName("tablecells"));
        symbol->set_pixel_size(13);
        symbol->set_size_request(16, 16);
        symbol->set_margin_end(7);
        row->append(*symbol);
        row->append(*oneLine("You compared " + std::to_string(*action.comparedPages) + " pages · ", {}, false));
        auto* subject = oneLine(action.text, {"ink"}, true);
        row->append(*subject);
        row->append(*oneLine(" · " + VeskTime::clock(action.startedAt, calendar), {}, false));
        // The spacer takes the spare width, so the pieces stay together at the start and a short
        // subject is not pulled apart from its time.
        auto* space = Gtk::make_managed<Gtk::Box>();
        space->set_hexpand(true);
        space->set_size_request(6, -1);
        row->append(*space);
        content = row;
        help = "Open the comparison";
    } else {
        content = taskLine(hs::taskLines(action, calendar), action);
        help = hs::taskTooltip(action, calendar);
    }
    content->add_css_class("vesk-history-action");
    auto* button = plainButton(*content);
    tooltip(*button, help);
    // The comparison is read out as one sentence in place of its separate labels. A task line gets
    // no label of its own.
    if (action.comparedPages) accessibility::label(*button, hs::comparisonText(action, calendar));
    button->signal_clicked().connect([open = std::move(open)] {
        if (open) open();
    });
    return button;
}

Gtk::Widget* gapRow(double away) {
    history_styles::install();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    row->set_size_request(-1, 26);
    auto* empty = Gtk::make_managed<Gtk::Box>();
    // The empty box is as wide as the column of times on an episode, and the row uses the same gap
    // of 12, so the rail starts at 74 in both and the line runs on from card to card.
    empty->set_size_request(62, -1);
    row->append(*empty);
    row->append(*Gtk::make_managed<EpisodeRail>(std::nullopt, false));
    auto* words = text(hs::gapText(away), {"vesk-eyebrow", "small", "ink3"});
    words->set_margin_start(2);
    row->append(*words);
    return row;
}

namespace {

// Return, Enter and Space open or close the card as a click does; screen readers find it as a
// button whose action says what it does ("episode.show-pages" or "episode.hide-pages").
void opensFromKeys(Gtk::Box& card, const std::function<void()>& toggle) {
    card.set_focusable(true);
    // GTK refuses a change of role once a widget's accessible is realized, so this has to happen
    // while the card is being built.
    g_object_set(card.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_BUTTON, nullptr);
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [toggle](guint key, guint, Gdk::ModifierType modifiers) {
            // Control with one of these keys is left for others; Shift and Alt make no difference.
            // The controller works in the bubble phase, so a focused button inside the card
            // answers its own keys before they get here.
            bool opens = key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter ||
                         key == GDK_KEY_space || key == GDK_KEY_KP_Space;
            if (!opens || (modifiers & Gdk::ModifierType::CONTROL_MASK) == Gdk::ModifierType::CONTROL_MASK) return false;
            if (toggle) toggle();
            return true;
        },
        false);
    card.add_controller(keys);
}

// Page plates take the room of the outset within the card's padding; every other line keeps it.
void inset(Gtk::Widget& line) {
    // The outset is added to the margins a line already has. Call it after setting them, as a
    // later set_margin_start() or set_margin_end() would throw the inset away.
    line.set_margin_start(line.get_margin_start() + kPlateOutset);
    line.set_margin_end(line.get_margin_end() + kPlateOutset);
}

// The episode's start in bold over its length, right-aligned beside the rail.
Gtk::Box* episodeTimes(const TimelineEpisode& episode, const std::string& clock) {
    auto* times = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 1);
    // The fixed request keeps the rails of all episodes in one line however short the time reads;
    // gapRow() relies on the same 62.
    times->set_size_request(62, -1);
    times->set_margin_top(13);
    auto* start = oneLine(clock, {"ink", "s12"}, false);
    start->set_xalign(1);
    Pango::AttrList bold;
    auto weight = Pango::Attribute::create_attr_weight(Pango::Weight::SEMIBOLD);
    bold.insert(weight);
    start->set_attributes(bold);
    times->append(*start);
    auto* length = oneLine(VeskTime::span((episode.endedAt - episode.startedAt).count()), {"ink3", "s11"}, false);
    length->set_xalign(1);
    times->append(*length);
    return times;
}

// The title on up to two lines, the pages and passages count on its baseline.
Gtk::Box* episodeTitleLine(const std::string& words, const std::string& meta) {
    auto* titleLine = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* title = text(words, {"vesk-displayS", "ink"});
    clampLines(*title, 2);
    auto* titleBox = WidthFirst::wrap(*title);
    titleBox->set_hexpand(true);
    titleBox->set_valign(Gtk::Align::BASELINE);
    titleLine->append(*titleBox);
    // The count is not ellipsized, so when the line is tight it is the title that wraps and is
    // then clamped.
    auto* metaLabel = oneLine(meta, {"ink3", "s115"}, false);
    metaLabel->set_valign(Gtk::Align::BASELINE);
    titleLine->append(*metaLabel);
    return titleLine;
}

// A click on the card's own area toggles it; rows inside take their own clicks first. One help
// tag, made when it shows, says what a click does then.
void togglesOnClick(Gtk::Box& card, const std::function<void()>& toggle, std::shared_ptr<std::string> help) {
    auto click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_PRIMARY);
    click->signal_released().connect([card = &card, toggle](int, double x, double y) {
        // The gesture also sees releases over the rows inside. Walking up from the deepest widget
        // at the point finds out whether a button lies between it and the card; if so, the click
        // is that button's and the card stays as it is. The card is held as a bare pointer, since
        // it owns the gesture.
        Gtk::Widget* hit = card->pick(x, y);
        for (Gtk::Widget* at = hit; at && at != card; at = at->get_parent()) {
            if (dynamic_cast<Gtk::Button*>(at)) return;
        }
        if (toggle) toggle();
    });
    card.add_controller(click);
    opensFromKeys(card, toggle);
    card.set_has_tooltip(true);
    card.signal_query_tooltip().connect(
        [help = std::move(help)](int, int, bool, const Glib::RefPtr<Gtk::Tooltip>& shown) {
            // The text is read when the tag shows. offersToggle() writes to the same shared
            // string, so the tag follows the card's state without a new connection.
            shown->set_text(*help);
            return true;
        },
        false);
}

}  // namespace

EpisodeRow::EpisodeRow(const EpisodeInput& input, const KeptByVisit& kept, const HistoryRowContext& context,
                       std::function<void()> toggle)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 12), visits_(input.visits), context_(context), toggle_(std::move(toggle)) {
    std::size_t keptCount = 0;
    // Keeps just the passages of this episode's visits, so that pages can be built again on a
    // later opening, and counts passages, not pages: three visits of which two have 2 and 1
    // passages give 3. The count goes into the card's heading and its spoken label.
    for (const auto& visit : visits_) {
        if (auto found = kept.find(visit.id); found != kept.end()) {
            kept_.insert(*found);
            keptCount += found->second.size();
        }
    }
    history_styles::install();
    const auto& episode = input.episode;
    set_valign(Gtk::Align::START);
    std::string clock = VeskTime::clock(episode.startedAt, context.calendar);
    append(*episodeTimes(episode, clock));
    rail_ = Gtk::make_managed<EpisodeRail>(EpisodeRail::Dot{}, input.isLast);
    append(*rail_);

    auto* card = card_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    card->add_css_class("vesk-history-card");
    card->set_hexpand(true);
    card->set_margin_bottom(10);
    std::string meta = hs::episodeMeta(input.visits.size(), keptCount);
    auto* titleLine = episodeTitleLine(episode.title, meta);
    inset(*titleLine);
    card->append(*titleLine);
    auto* summary = text(hs::keepingLastWords(episode.summary), {"ink2", "s125"});
    summary->set_wrap(true);
    summary->set_margin_top(3);
    inset(*summary);
    card->append(*summary);
    body_ = Gtk::make_managed<Disclosure>();
    // The first body is shown without an animation; later changes come through disclose().
    body_->show(pagesOrSites(input.expanded), std::nullopt);
    card->append(*body_);
    // The tasks are appended after the body, outside it, so they show whether the card is open or
    // closed.
    for (const auto& action : input.actions) {
        auto* actionWidget = actionRow(action, [open = context.actions.openThread, id = action.threadID] {
            if (open) open(id);
        }, context.calendar);
        actionWidget->set_margin_top(8);
        inset(*actionWidget);
        card->append(*actionWidget);
    }

    // The tag's handler and offersToggle() have to share the one string in help_, so it must exist
    // before either call and must not be replaced later.
    togglesOnClick(*card, toggle_, help_);
    offersToggle(input.expanded);
    gtk_accessible_update_property(GTK_ACCESSIBLE(card->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   (episode.title + ", " + meta + ", " + clock).c_str(), -1);
    append(*card);
    // This comes last, as it reaches the rail, the card and any pages, which all have to be there.
    setMatch(input.matchedVisit, input.matchIsAI);
}

Gtk::Widget* EpisodeRow::pagesOrSites(bool expanded) {
    // The old pages belong to the body that is about to be replaced. Dropping their pointers first
    // keeps setMatch() from touching widgets that may be gone; a closed card leaves the list
    // empty.
    pages_.clear();
    if (expanded) {
        auto* pages = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
        pages->set_margin_top(5);
        for (const auto& visit : visits_) {
            auto found = kept_.find(visit.id);
            // Pages are made without a match and recorded by visit, so that setMatch() can find
            // and mark them. A visit with nothing kept gets an empty list and shows no quotation.
            auto* page = pageRow(visit, false, true, found == kept_.end() ? std::vector<KeptPassage>{} : found->second, context_);
            pages_.emplace_back(visit.id, page);
            pages->append(*page);
        }
        return pages;
    }
    auto* sites = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    sites->set_margin_top(7);
    for (const auto& visit : hs::siteVisits(visits_)) sites->append(*favicon(visit.url, 14, context_));
    auto* line = oneLine(HistoryDayLayout::sites(visits_, 2), {"ink3", "s115"}, true);
    line->set_margin_start(4);
    sites->append(*line);
    // The line of sites takes the outset as its margin, as inset() does for other lines. The pages
    // above get none, since their plates use that room.
    sites->set_margin_start(kPlateOutset);
    sites->set_margin_end(kPlateOutset);
    return sites;
}

void EpisodeRow::offersToggle(bool expanded) {
    // A new group under the same name replaces the old one, so the card offers either "show-pages"
    // or "hide-pages" and not both. The help text changes along with it.
    auto group = Gio::SimpleActionGroup::create();
    group->add_action(expanded ? "hide-pages" : "show-pages", [toggle = toggle_] {
        if (toggle) toggle();
    });
    card_->insert_action_group("episode", group);
    *help_ = expanded ? "Hide pages" : "Show pages";
}

void EpisodeRow::disclose(bool expanded, const std::optional<VeskAnimation>& animation) {
    // The body is built anew, so its pages start unmarked; a match has to be set again with
    // setMatch() after this. The toggle callback is not run, so the callback itself may call this
    // without going round in circles.
    body_->show(pagesOrSites(expanded), animation);
    offersToggle(expanded);
}

void EpisodeRow::setMatch(const std::optional<std::string>& visitID, bool isAI) {
    // Any visit ID marks the rail and the card, even when the card is closed and the page itself
    // is not there to mark.
    rail_->setMatch(visitID.has_value(), isAI);
    markMatched(*card_, visitID.has_value(), isAI);
    // An ID never equals an empty optional, so clearing the match also unmarks every page.
    for (auto& [id, page] : pages_) page->setMatched(id == visitID, isAI);
}

EpisodeRow* episodeRow(const EpisodeInput& input, const KeptByVisit& kept, const HistoryRowContext& context,
                       std::function<void()> toggle) {
    return Gtk::make_managed<EpisodeRow>(input, kept, context, std::move(toggle));
}

bool differsOnlyInMatch(EpisodeInput a, EpisodeInput b) {
    // The inputs are taken by value, so the match can be levelled on a copy before comparing the
    // rest. Equal inputs also give true. A true answer means setMatch() is enough to bring a built
    // row up to date.
    a.matchedVisit = b.matchedVisit;
    a.matchIsAI = b.matchIsAI;
    return a == b;
}

bool differsOnlyInMatchAndOpening(EpisodeInput a, EpisodeInput b) {
    // With the opening levelled as well, a true answer means that disclose() followed by
    // setMatch() covers the difference, and the row need not be built again.
    a.expanded = b.expanded;
    return differsOnlyInMatch(std::move(a), std::move(b));
}

Gtk::Widget* pendingHeader(const PendingInput& input, std::function<void()> addToTimeline) {
    history_styles::install();
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    header->set_margin_start(86);
    header->set_margin_bottom(4);
    auto* title = text(hs::pendingTitle(input.hasEpisodes, input.pending), {"vesk-eyebrow", "ink3"});
    title->set_hexpand(true);
    header->append(*title);
    // Without episodes the title stands alone. With them, a running update takes precedence over
    // the button, and where the availability is anything but ready neither is shown.
    if (!input.hasEpisodes) return header;
    if (input.updating) {
        header->append(*Gtk::make_managed<Spinner>(12, false, true));
        header->append(*text("Adding to the timeline…", {"ink3", "s115"}));
    } else if (input.availability == IntelligenceAvailability::ready) {
        auto* label = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        label->append(*Gtk::make_managed<ActivityGlyph>(12, false));
        label->append(*text("Add to the timeline", {}));
        auto* button = vesk_controls::button({""}, {VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::small});
        button->set_child(*label);
        // The button's child is a box with a glyph and a text, so its spoken name is given
        // outright.
        accessibility::label(*button, "Add to the timeline");
        button->set_focus_on_click(false);
        button->signal_clicked().connect([addToTimeline] {
            if (addToTimeline) addToTimeline();
        });
        header->append(*button);
    }
    return header;
}

Gtk::Widget* pendingRow(const std::variant<HistoryVisit, HistoryAgentAction>& row, bool matched, bool brassAccent,
                        const KeptByVisit& kept, const HistoryRowContext& context) {
    if (const auto* visit = std::get_if<HistoryVisit>(&row)) {
        auto found = kept.find(visit->id);
        auto* page = pageRow(*visit, matched, brassAccent,
                             found == kept.end() ? std::vector<KeptPassage>{} : found->second, context);
        // The plate reaches out by the outset, so the margin is that much smaller. The page's
        // content then starts at the same 86 as the header and the task rows, which have no such
        // plate.
        page->set_margin_start(86 - kPlateOutset);
        return page;
    }
    // The variant has just two alternatives, so once it is not a visit this get cannot throw.
    const auto& action = std::get<HistoryAgentAction>(row);
    auto* made = actionRow(action, [open = context.actions.openThread, id = action.threadID] {
        if (open) open(id);
    }, context.calendar);
    made->set_margin_top(4);
    made->set_margin_bottom(4);
    made->set_margin_start(86);
    return made;
}

}  // namespace vesk::history_rows
