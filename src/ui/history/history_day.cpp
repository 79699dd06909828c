/*
 * Makes the controls and drawings around one day of history: a bar that steps between days, a
 * sentence about the day with its buttons, and a ribbon of episodes on an hour scale. The bar and
 * the sentence read the shared model, and a chosen day goes back through history_.select(), after
 * which the model's observers bring the bar up to date. The ribbon works from its own Input
 * instead. Its child pills carry focus, activation and accessibility but draw nothing, while the
 * visible shapes are cached textures; pills_ and input_.episodes share their indices, so the two
 * must stay in step until release().
 */
#include "ui/history/history_day.h"

#include <cmath>
#include <cstdio>

#include <glibmm/markup.h>

#include <glibmm/datetime.h>
#include <glibmm/timezone.h>
#include <gtkmm/calendar.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/scrolledwindow.h>

#include "core/historyscreen/history_day_layout.h"
#include "core/historyscreen/history_screen.h"
#include "core/wording/vesk_time.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/cairo_shapes.h"
#include "ui/design/children.h"
#include "ui/design/controls.h"
#include "ui/design/layouts.h"
#include "ui/design/design_system.h"
#include "ui/design/live_view.h"
#include "ui/design/text_scale.h"
#include "ui/history/history_styles.h"
#include "ui/history/history_widgets.h"

namespace vesk {
namespace {

using history_widgets::colour;
using history_widgets::hex;
using history_widgets::text;

namespace hs = history_screen;
using Token = VeskColor::Token;

Glib::TimeZone zoneOf(const Calendar& calendar) {
    // An empty zone name stands for the system's local zone.
    return calendar.timeZone.empty() ? Glib::TimeZone::create_local() : Glib::TimeZone::create(calendar.timeZone);
}

// A ribbon's pill for the keyboard and assistive technologies: a bare focusable button that draws
// nothing and tells its help tag when asked. A day has dozens; a Gtk::Button each, with its click
// gesture and wrapper, made the ribbon a good part of the view's first frame.
struct RibbonPill {
    // Must stay the first field: GObject casts treat a pill's address as its parent's.
    GtkWidget parent;
    // The pill's own copy, null until ribbonPill() sets it and freed in finalize.
    char* help;
};
struct RibbonPillClass {
    GtkWidgetClass parent;
};
// The macro looks for ribbon_pill_init and ribbon_pill_class_init by name and defines
// ribbon_pill_get_type() and ribbon_pill_parent_class, used below.
G_DEFINE_TYPE(RibbonPill, ribbon_pill, GTK_TYPE_WIDGET)

void ribbon_pill_init(RibbonPill* self) { gtk_widget_set_focusable(GTK_WIDGET(self), TRUE); }

void ribbon_pill_class_init(RibbonPillClass* type) {
    G_OBJECT_CLASS(type)->finalize = [](GObject* object) {
        g_free(reinterpret_cast<RibbonPill*>(object)->help);
        // Chaining up comes last, since it frees the instance that holds `help`.
        G_OBJECT_CLASS(ribbon_pill_parent_class)->finalize(object);
    };
    auto* widget = GTK_WIDGET_CLASS(type);
    widget->query_tooltip = [](GtkWidget* pill, int, int, gboolean, GtkTooltip* tooltip) -> gboolean {
        gtk_tooltip_set_text(tooltip, reinterpret_cast<RibbonPill*>(pill)->help);
        // TRUE tells GTK to show the tooltip just filled in.
        return TRUE;
    };
    // As a button's: Return, Enter and space activate it, and so does an assistive technology.
    gtk_widget_class_set_activate_signal(
        widget, g_signal_new("activate", G_TYPE_FROM_CLASS(type), GSignalFlags(G_SIGNAL_RUN_FIRST | G_SIGNAL_ACTION), 0,
                             nullptr, nullptr, nullptr, G_TYPE_NONE, 0));
    // The keys below run this action, which emits the class's "activate" signal, so keyboard and
    // mouse both end in RibbonView::activated().
    gtk_widget_class_install_action(widget, "pill.activate", nullptr,
                                    [](GtkWidget* pill, const char*, GVariant*) { gtk_widget_activate(pill); });
    // No modifiers: Ctrl+Return and the like stay free for other shortcuts.
    for (guint key : {GDK_KEY_space, GDK_KEY_KP_Space, GDK_KEY_Return, GDK_KEY_ISO_Enter, GDK_KEY_KP_Enter})
        gtk_widget_class_add_binding_action(widget, key, GdkModifierType(0), "pill.activate", nullptr);
    gtk_widget_class_set_css_name(widget, "pill");
    gtk_widget_class_set_accessible_role(widget, GTK_ACCESSIBLE_ROLE_BUTTON);
}

// The new widget's reference is floating; gtk_widget_set_parent() takes it over, so the caller
// must give the pill a parent.
GtkWidget* ribbonPill(const std::string& name, const std::string& help) {
    auto* pill = static_cast<RibbonPill*>(g_object_new(ribbon_pill_get_type(), nullptr));
    pill->help = g_strdup(help.c_str());
    // Without this flag GTK would not ask query_tooltip at all.
    gtk_widget_set_has_tooltip(GTK_WIDGET(pill), TRUE);
    // The -1 ends the variable list of properties and must stay last.
    gtk_accessible_update_property(GTK_ACCESSIBLE(pill), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(), -1);
    return GTK_WIDGET(pill);
}

}  // namespace

// The model is held by reference and must outlive the bar.
DayNavigator::DayNavigator(HistoryModel& history, bool compact)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 4), history_(history), compact_(compact) {
    history_styles::install();
    set_valign(Gtk::Align::CENTER);
    previous_ = vesk_controls::iconButton("chevron.left", "Previous day with history", "Ctrl+[", 26, 15);
    previous_->signal_clicked().connect([this] {
        // previousDay() may find nothing, and update() turns the arrow off by the same test.
        if (auto day = hs::previousDay(history_.days.get(), history_.day.get())) history_.select(*day);
    });
    append(*previous_);
    title_ = Gtk::make_managed<Gtk::MenuButton>();
    title_->add_css_class("vesk-history-title");
    history_widgets::tooltip(*title_, "Choose a day");
    titleLabel_ = Gtk::make_managed<Gtk::Label>();
    title_->set_child(*titleLabel_);
    popover_ = Gtk::make_managed<Gtk::Popover>();
    popover_->set_position(Gtk::PositionType::BOTTOM);
    // Filled at each opening, so the calendar and the list match the model at that moment.
    popover_->signal_show().connect([this] { fillCalendar(); });
    title_->set_popover(*popover_);
    append(*title_);
    next_ = vesk_controls::iconButton("chevron.right", "Next day with history", "Ctrl+]", 26, 15);
    next_->signal_clicked().connect([this] {
        // Past the last day with history the arrow goes to today, which need not have any history
        // of its own.
        history_.select(hs::nextDay(history_.days.get(), history_.day.get()).value_or(now()));
    });
    append(*next_);
    today_ = vesk_controls::button({"Today"}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::regular});
    today_->set_focus_on_click(false);
    today_->set_margin_start(6);
    today_->signal_clicked().connect([this] { history_.select(now()); });
    append(*today_);
    // Both values matter to update(): the day gives the title, the list decides the back arrow and
    // the widest title.
    observations_ += history_.day.observe([this] { update(); });
    observations_ += history_.days.observe([this] { update(); });
    update();
}

void DayNavigator::update() {
    Date day = history_.day.get();
    previous_->set_sensitive(hs::previousDay(history_.days.get(), day).has_value());
    // An exact comparison, so it holds only if the model's day is the start of a day, not a time
    // within it.
    bool isToday = day == history_.todayStart();
    next_->set_sensitive(!isToday);
    today_->set_sensitive(!isToday);
    titleLabel_->set_label(title(day));
    // As wide as the widest title the arrows step through, so they stay put as the title changes.
    int widest = 0;
    auto measure = [&](Date each) {
        int width = 0, height = 0;
        // A layout made by the label uses the label's own font, so its width is the one the title
        // will need. Titles of 90, 120 and 104 pixels make the label ask for 120.
        titleLabel_->create_pango_layout(title(each))->get_pixel_size(width, height);
        widest = std::max(widest, width);
    };
    for (const auto& each : history_.days.get()) measure(each.day);
    // The shown day and today may both be missing from the list, yet the arrows can reach them.
    measure(day);
    measure(history_.todayStart());
    titleLabel_->set_size_request(widest, -1);
    accessibility::nameFromContent(*title_);
}

std::string DayNavigator::title(Date day) const {
    const Calendar& calendar = history_.calendar();
    return compact_ ? VeskTime::dayLabel(day, now(), calendar) : VeskTime::format(day, "EEEEMMMMd", calendar);
}

void DayNavigator::setCompact(bool compact) {
    // An unchanged mode returns early, as update() measures a title for each listed day.
    if (compact == compact_) return;
    compact_ = compact;
    update();
}

// Returns false for a time later than now and leaves the popover open; otherwise selects the day
// and closes it.
bool DayNavigator::pick(Date day) {
    if (day > now()) return false;
    history_.select(day);
    popover_->popdown();
    return true;
}

void DayNavigator::fillCalendar() {
    const Calendar& calendar = history_.calendar();
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    column->add_css_class("vesk-history");
    column->set_size_request(260, -1);
    column->set_margin_top(14);
    column->set_margin_bottom(14);
    column->set_margin_start(14);
    column->set_margin_end(14);
    auto* grid = Gtk::make_managed<Gtk::Calendar>();
    accessibility::label(*grid, "Day");
    auto zone = zoneOf(calendar);
    // 43200 seconds is 12 hours. Aiming at noon keeps the date right when the clocks change: 12
    // hours after midnight is then 11:00 or 13:00, still the same day. The conversion makes the
    // calendar read the date in the history's zone.
    auto shown = Glib::DateTime::create_now_utc(static_cast<gint64>(unixSeconds(history_.day.get()) + 43200))
                     .to_timezone(zone);
    // Selected before the handler is connected, so that filling the popover does not count as a
    // pick.
    grid->select_day(shown);
    grid->signal_day_selected().connect([this, grid, zone, shown] {
        auto picked = grid->get_date();
        // Built at noon in the same zone, well clear of both ends of the day, since a clock change
        // can skip midnight itself.
        auto noon = Glib::DateTime::create(zone, picked.get_year(), picked.get_month(), picked.get_day_of_month(), 12, 0, 0);
        // Today needs its own case: at 09:00 today's noon is three hours ahead and pick() would
        // refuse it, while now() passes.
        Date day = history_.calendar().isSameDay(dateFromUnixSeconds(static_cast<double>(noon.to_unix())), now())
                       ? now()
                       : dateFromUnixSeconds(static_cast<double>(noon.to_unix()));
        // A future day cannot be picked: the grid goes back to the shown day.
        if (!pick(day)) grid->select_day(shown);
    });
    column->append(*grid);
    const auto& days = history_.days.get();
    if (!days.empty()) {
        column->append(*text("Days with history", {"vesk-eyebrow", "small", "ink3"}));
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
        scroller->set_max_content_height(180);
        // A short list takes just its own height; from 180 on it scrolls.
        scroller->set_propagate_natural_height(true);
        auto* list = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
        for (const auto& entry : days) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
            auto* date = text(VeskTime::format(entry.day, "EEEEMMMMd", calendar), {});
            date->set_hexpand(true);
            row->append(*date);
            row->append(*text(hs::pages(entry.visitCount), {"ink3"}));
            auto* button = Gtk::make_managed<Gtk::Button>();
            button->add_css_class("vesk-history-day");
            if (entry.day == history_.day.get()) button->add_css_class("shown");
            button->set_child(*row);
            // The day is copied into the handler, because `entry` is a reference into a list the
            // model can replace while the popover is open.
            button->signal_clicked().connect([this, day = entry.day] { pick(day); });
            list->append(*button);
        }
        scroller->set_child(*list);
        column->append(*scroller);
    }
    // Replaces the column of the previous opening.
    popover_->set_child(*column);
}

DaySummaryView::DaySummaryView(HistoryModel& history, IntelligenceAvailability availability)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 8), history_(history), availability_(availability) {
    history_styles::install();
    set_halign(Gtk::Align::START);
    set_size_request(-1, -1);
    build();
}

std::string DaySummaryView::sentence() const { return text_; }

// Turns the model's present values into one summary and builds the widgets its rule calls for. It
// appends without clearing, so a second call on the same view would add a second set.
void DaySummaryView::build() {
    using R = hs::Summary::Rule;
    hs::SummaryInput input;
    input.visits = history_.visits.get().size();
    input.episodes = history_.episodes.get().size();
    input.day = history_.day.get();
    input.todayStart = history_.todayStart();
    input.activity = history_.timelineActivity.get();
    if (const auto& headline = history_.headline.get()) input.headline = headline->text;
    input.captureHistory = history_.captureHistory.get();
    auto summary = hs::summary(input, history_.calendar());
    // Kept without markup, for sentence().
    text_ = summary.lead + summary.rest;

    auto* first = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 9);
    if (summary.writtenByVesk) {
        auto* glyph = Gtk::make_managed<ActivityGlyph>(14, false, "Written by Vesk");
        glyph->set_valign(Gtk::Align::START);
        glyph->set_margin_top(3);
        first->append(*glyph);
    }
    auto* line = Gtk::make_managed<Gtk::Label>();
    line->add_css_class("vesk-body");
    line->add_css_class("ink2");
    line->set_xalign(0);
    line->set_wrap(true);
    line->set_max_width_chars(70);
    // Both parts are escaped, as an ampersand or an angle bracket in them would otherwise be read
    // as markup. The lead names its colour itself to stand out from the label's "ink2".
    line->set_markup(summary.lead.empty() ? Glib::Markup::escape_text(summary.rest)
                                          : "<span weight=\"600\" foreground=\"" +
                                                hex(colour(Token::ink)) + "\">" +
                                                Glib::Markup::escape_text(summary.lead) + "</span>" +
                                                Glib::Markup::escape_text(summary.rest));
    first->append(*WidthFirst::wrap(*line));
    if (summary.rule == R::stretches) {
        if (history_.isWritingHeadline.get()) history_widgets::tooltip(*first, "Writing a sentence about this day");
    }
    append(*first);

    auto* controls = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto small = [](const std::string& title, VeskButtonStyle::Kind kind) {
        auto* button = vesk_controls::button({title}, {kind, VeskButtonStyle::Size::small});
        button->set_focus_on_click(false);
        return button;
    };
    switch (summary.rule) {
    case R::nothingSaved:
    case R::stretches: break;
    case R::historyOff: {
        auto* on = small("Turn on", VeskButtonStyle::Kind::secondary);
        // The handlers here hold the model and not the view, so they depend on the model's
        // lifetime alone.
        on->signal_clicked().connect([&history = history_] { history.setCaptureHistory(true); });
        controls->append(*on);
        break;
    }
    case R::failed: {
        auto* failed = StartActionLabelStyle::label("Couldn’t describe this day just now.", "exclamationmark.circle");
        failed->add_css_class("bad");
        history_widgets::tooltip(*failed, input.activity.message);
        controls->append(*failed);
        auto* retry = small("Try again", VeskButtonStyle::Kind::quiet);
        retry->signal_clicked().connect([&history = history_] {
            // Read again at the click, since the state may have moved on after the button was
            // built. A retry uses the day that failed, which need not be the one now shown.
            auto activity = history.timelineActivity.get();
            if (activity.state == HistoryModel::TimelineActivity::State::failed) history.updateTimeline(activity.day, false);
        });
        controls->append(*retry);
        break;
    }
    case R::arranging: {
        controls->append(*Gtk::make_managed<Spinner>(12, false, true));
        controls->append(*text("Arranging them into stretches…", {"ink3", "s125"}));
        auto* stop = small("Stop", VeskButtonStyle::Kind::quiet);
        stop->signal_clicked().connect([&history = history_] { history.stopTimelineUpdate(); });
        controls->append(*stop);
        break;
    }
    case R::describe: {
        // Unavailable means no button at all; a state that is neither that nor ready still shows
        // it, but insensitive.
        if (availability_ == IntelligenceAvailability::unavailable) break;
        auto* label = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        label->append(*Gtk::make_managed<ActivityGlyph>(13, false));
        label->append(*Gtk::make_managed<Gtk::Label>("Describe this day"));
        // The empty title is replaced by the glyph and text set next, so the accessible name is
        // given by hand.
        auto* describe = small("", VeskButtonStyle::Kind::secondary);
        describe->set_child(*label);
        accessibility::label(*describe, "Describe this day");
        history_widgets::tooltip(*describe, "Arrange the day into stretches with a title and summary each");
        describe->set_sensitive(availability_ == IntelligenceAvailability::ready);
        describe->signal_clicked().connect([&history = history_] { history.updateTimeline(history.day.get(), false); });
        controls->append(*describe);
        break;
    }
    }
    // An empty row would still cost the box's spacing of 8 below the sentence.
    if (controls->get_first_child()) append(*controls);
}

void RibbonView::setMatch(std::optional<std::string> episode, bool isAI) {
    // An unchanged match costs no redraw. A changed one needs no new layout either: shapes() sees
    // the difference and paints the pill texture alone again.
    if (input_.matchedEpisode == episode && input_.matchIsAI == isAI) return;
    input_.matchedEpisode = std::move(episode);
    input_.matchIsAI = isAI;
    queue_draw();
}

RibbonView::RibbonView(Input input) : input_(std::move(input)) {
    history_styles::install();
    // Taken over episodes and loose times alike, and left empty when there are neither; the layout
    // picks the ribbon's first hour from it.
    std::optional<Date> earliest;
    for (const auto& episode : input_.episodes) {
        if (!earliest || episode.startedAt < *earliest) earliest = episode.startedAt;
    }
    for (Date time : input_.loose) {
        if (!earliest || time < *earliest) earliest = time;
    }
    auto ribbon = HistoryDayLayout::ribbon(input_.day, earliest);
    startHour_ = ribbon.startHour;
    for (const auto& label : ribbon.labels) labels_.emplace_back(label.hour, label.text);
    for (const auto& episode : input_.episodes) {
        std::string clock = VeskTime::clock(episode.startedAt, input_.calendar);
        GtkWidget* pill = ribbonPill(episode.title + ", " + clock, episode.title + " · " + clock);
        gtk_widget_set_opacity(pill, 0.01);
        // Swapped, so the ribbon comes first and the pill second. The bare `this` is also the key
        // by which release() finds these handlers.
        g_signal_connect_swapped(pill, "activate", G_CALLBACK(+[](RibbonView* self, GtkWidget* activated) { self->activated(activated); }), this);
        gtk_widget_set_parent(pill, GTK_WIDGET(gobj()));
        // The focus and its visibility show in the pill's state.
        g_signal_connect_swapped(pill, "state-flags-changed", G_CALLBACK(+[](RibbonView* self) { self->queue_draw(); }),
                                 this);
        pills_.push_back(pill);
    }
    // One gesture for every pill: a click focuses the pill under it and activates it on release.
    auto click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_PRIMARY);
    auto pillAt = [this](double x, double y) -> GtkWidget* {
        // pick() gives the widget under the point, which may be the ribbon itself or null; both
        // count as no pill.
        Gtk::Widget* hit = pick(x, y);
        auto found = hit ? std::find(pills_.begin(), pills_.end(), hit->gobj()) : pills_.end();
        return found == pills_.end() ? nullptr : *found;
    };
    click->signal_pressed().connect([pillAt](int, double x, double y) {
        if (GtkWidget* pill = pillAt(x, y)) gtk_widget_grab_focus(pill);
    });
    // The pill is looked up anew where the button is let go, so a release off the pills activates
    // none.
    click->signal_released().connect([pillAt](int, double x, double y) {
        if (GtkWidget* pill = pillAt(x, y)) gtk_widget_activate(pill);
    });
    add_controller(click);
    accessibility::label(*this, "Your day by hour");
}

void RibbonView::activated(GtkWidget* pill) {
    auto found = std::find(pills_.begin(), pills_.end(), pill);
    // The pill's place in pills_ is its episode's index: the third pill selects episodes[2].
    if (found != pills_.end() && input_.select) input_.select(input_.episodes.at(found - pills_.begin()).id);
}

void RibbonView::release() {
    // A focused pill lives on in its window, whose going changes the pill's state once more.
    if (gobj()) children::releaseFocus(*this);
    for (auto* pill : pills_) {
        // Handlers go first: unparenting changes a pill's state flags, which would otherwise call
        // back into the ribbon.
        g_signal_handlers_disconnect_by_data(pill, this);
        gtk_widget_unparent(pill);
    }
    // Emptied so that a second call finds no pills to unparent.
    pills_.clear();
}

// Maps a time to points along the ribbon, which runs from startHour_ to 24. With a start of 6 and
// a width of 720, 09:30 lies at 3.5 / 18 * 720 = 140. Hours are time elapsed since input_.day, so
// on a day of 25 hours the last one falls past the right end and is clamped to it. startHour_ must
// stay below 24, or the scale has no length.
double RibbonView::position(Date time, double width, bool clamp) const {
    double hours = (time - input_.day).count() / 3600.0;
    double at = (hours - startHour_) / (24.0 - startHour_);
    if (clamp) at = std::clamp(at, 0.0, 1.0);
    return at * width;
}

std::pair<double, double> RibbonView::pillFrame(std::size_t index, double width) const {
    const auto& episode = input_.episodes.at(index);
    double x0 = position(episode.startedAt, width, true);
    double x1 = position(episode.endedAt, width, true);
    // A pill is at least 8 wide and moves left to fit: at width 720 with a start of 6, an episode
    // from 23:54 to 24:00 spans 716 to 720, so it becomes 8 wide at 712.
    double w = std::max(x1 - x0, 8.0);
    return {std::min(x0, width - w), w};
}

int RibbonView::length(Gtk::Orientation orientation) const {
    // 35 takes in the track's 14 and the row of hour labels, centred at 27.
    return orientation == Gtk::Orientation::VERTICAL ? 35 : 100;
}

void RibbonView::size_allocate_vfunc(int width, int, int) {
    for (std::size_t i = 0; i < pills_.size(); ++i) {
        auto [x, w] = pillFrame(i, width);
        // Rounded outwards to whole pixels, so the area that takes clicks can differ from the
        // drawn pill by a fraction of a pixel.
        GtkAllocation frame{static_cast<int>(std::floor(x)), 0, std::max(8, static_cast<int>(std::ceil(w))), 14};
        gtk_widget_size_allocate(pills_[i], &frame, -1);
    }
}

// The shapes are drawn into textures kept until the width, scale or look changes, the pills also
// until the match does: a day has hundreds of ticks, and a renderer replays a drawing far slower
// than it draws a texture.
const RibbonView::Shapes& RibbonView::shapes(int width, int scale, const VeskAppearance& look) {
    // A null track means nothing has been drawn yet, whatever the other fields say.
    bool sameFrame = shapes_.track && shapes_.width == width && shapes_.scale == scale && shapes_.look == look;
    if (sameFrame && shapes_.matchedEpisode == input_.matchedEpisode && shapes_.matchIsAI == input_.matchIsAI)
        return shapes_;
    auto drawn = [scale](int w, int h, const std::function<void(cairo_t*)>& draw) {
        // Drawn at device resolution with the context scaled to match, so the painters work in
        // points: width 720 at scale 2 gives a texture 1440 pixels wide.
        return Glib::wrap(cairo_shapes::texture(w * scale, h * scale, [&](cairo_t* c) {
            cairo_scale(c, scale, scale);
            draw(c);
        }));
    };
    auto paint = [&look](cairo_t* c, Token token) { cairo_shapes::setSource(c, VeskColor{token}.resolved(look)); };
    if (!sameFrame) {
        // Replaces the whole set, so no ticks from an old width survive; with no loose times
        // `ticks` stays null and the snapshot skips it.
        shapes_ = {width, scale, look, {}, true, {}, {}, {}};
        shapes_.track = drawn(width, kShapesHeight, [&](cairo_t* c) {
            // Inset by half the 0.5 line, so the stroke's outer edge lands on 0 and on the full
            // width and is not cut by the texture.
            cairo_shapes::roundedRect(c, 0.25, 0.25, width - 0.5, 13.5, 6.75);
            paint(c, Token::paperSunk);
            cairo_fill_preserve(c);
            cairo_set_line_width(c, 0.5);
            paint(c, Token::line);
            cairo_stroke(c);
        });
        if (!input_.loose.empty()) {
            // A tick at either end reaches past the ribbon, so this texture is wider on both sides
            // and its origin moved in; snapshot_vfunc() places it the same distance to the left.
            shapes_.ticks = drawn(width + 2 * kTicksOverhang, kShapesHeight, [&](cairo_t* c) {
                cairo_translate(c, kTicksOverhang, 0);
                drawTicks(c, width, scale, look);
            });
        }
    }
    shapes_.matchedEpisode = input_.matchedEpisode;
    shapes_.matchIsAI = input_.matchIsAI;
    shapes_.pills = drawn(width, kShapesHeight, [&](cairo_t* c) { drawPills(c, width, look); });
    return shapes_;
}

void RibbonView::drawPills(cairo_t* c, double width, const VeskAppearance& look) const {
    auto paint = [&](Token token, double alpha = 1) { cairo_shapes::setSource(c, VeskColor{token, alpha}.resolved(look)); };
    // The pills in one fill, the matched one over them with its halo: a fill each cost more than
    // the rest of the ribbon.
    std::optional<std::size_t> matched;
    for (std::size_t i = 0; i < input_.episodes.size(); ++i) {
        if (input_.matchedEpisode == input_.episodes[i].id) {
            matched = i;
            continue;
        }
        auto [x, w] = pillFrame(i, width);
        // Adds to the current path without filling. Under cairo's default winding rule,
        // overlapping pills of the same direction merge and leave no holes.
        cairo_shapes::roundedRect(c, x, 2, w, 10, 5);
    }
    paint(Token::line2);
    cairo_fill(c);
    if (!matched) return;
    auto [x, w] = pillFrame(*matched, width);
    Token accent = input_.matchIsAI ? Token::brass : Token::focus;
    // The halo, 3 points wider on each side, goes down first so that the solid pill covers its
    // middle.
    cairo_shapes::roundedRect(c, x - 3, -1, w + 6, 16, 8);
    paint(accent, 0.18);
    cairo_fill(c);
    cairo_shapes::roundedRect(c, x, 2, w, 10, 5);
    paint(accent);
    cairo_fill(c);
}

// One sprite placed at each tick's time, between pixels as it falls, so that close ones darken
// where they overlap: a texture for each made a day's hundreds of ticks as many nodes to render.
void RibbonView::drawTicks(cairo_t* c, double width, int scale, const VeskAppearance& look) const {
    const auto spriteWidth = static_cast<int>(kTickSprite.size.width),
               spriteHeight = static_cast<int>(kTickSprite.size.height);
    cairo_surface_t* sprite =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, spriteWidth * scale, spriteHeight * scale);
    // With the device scale set, the sprite is drawn and placed in points while holding scale
    // times the pixels.
    cairo_surface_set_device_scale(sprite, scale, scale);
    cairo_t* tick = cairo_create(sprite);
    // A point of clear space around the tick lets it sit between pixels.
    cairo_shapes::roundedRect(tick, 1, 1, 2, 6, 1);
    cairo_shapes::setSource(tick, VeskColor{Token::line2}.resolved(look));
    cairo_fill(tick);
    cairo_destroy(tick);
    for (Date time : input_.loose) {
        // Clamped, so a time outside the scale shows at the nearest end.
        double x = kTickSprite.origin.x + position(time, width, true), y = kTickSprite.origin.y;
        cairo_set_source_surface(c, sprite, x, y);
        // The filter belongs to the pattern, and each cairo_set_source_surface() makes a new one,
        // so it is set again for each tick.
        cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_BILINEAR);
        cairo_rectangle(c, x, y, spriteWidth, spriteHeight);
        cairo_fill(c);
    }
    // The context keeps its own reference to the source it last used, so the sprite can be let go
    // here.
    cairo_surface_destroy(sprite);
}

void RibbonView::snapshotHours(const Glib::RefPtr<Gtk::Snapshot>& snapshot, double width, const VeskAppearance& look) {
    auto layout = create_pango_layout("");
    layout->set_font_description(vesk_font::system(10.5));
    const VeskRGBA ink = VeskColor{Token::ink3}.resolved(look);
    const GdkRGBA colour{float(ink.red), float(ink.green), float(ink.blue), float(ink.alpha)};
    for (const auto& [hour, label] : labels_) {
        layout->set_text(label);
        int w = 0, h = 0;
        layout->get_pixel_size(w, h);
        double x = (hour - startHour_) / (24.0 - startHour_) * width;
        // Centred on its hour, then kept inside: a label 30 wide at hour 24 of a 720 ribbon would
        // start at 705 and moves to 690. The inner max keeps the upper bound from falling below 0
        // on a ribbon narrower than the label, which std::clamp does not allow.
        x = std::clamp(x - w / 2.0, 0.0, std::max(0.0, width - w));
        const graphene_point_t at = GRAPHENE_POINT_INIT(float(x), float(19 + 8 - h / 2.0));
        gtk_snapshot_save(snapshot->gobj());
        gtk_snapshot_translate(snapshot->gobj(), &at);
        gtk_snapshot_append_layout(snapshot->gobj(), layout->gobj(), &colour);
        gtk_snapshot_restore(snapshot->gobj());
    }
}

void RibbonView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const int width = get_width(), scale = get_scale_factor();
    // The appearance read once: a few hundred ticks and pills share its colours.
    const auto look = DesignSystem::shared().appearance();
    // A reference into the cache, good until the next call of shapes().
    const Shapes& drawn = shapes(width, scale, look);
    const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, float(width), float(kShapesHeight));
    gtk_snapshot_append_texture(snapshot->gobj(), drawn.track->gobj(), &bounds);
    if (drawn.ticks) {
        const graphene_rect_t reach =
            GRAPHENE_RECT_INIT(-float(kTicksOverhang), 0, float(width + 2 * kTicksOverhang), float(kShapesHeight));
        gtk_snapshot_append_texture(snapshot->gobj(), drawn.ticks->gobj(), &reach);
    }
    gtk_snapshot_append_texture(snapshot->gobj(), drawn.pills->gobj(), &bounds);
    snapshotHours(snapshot, width, look);
    for (auto* pill : pills_) gtk_widget_snapshot_child(GTK_WIDGET(gobj()), pill, snapshot->gobj());
    snapshotFocusRing(snapshot, width, look);
}

// The pills draw nothing themselves: the ribbon rings the one with the keyboard focus.
void RibbonView::snapshotFocusRing(const Glib::RefPtr<Gtk::Snapshot>& snapshot, double width, const VeskAppearance& look) {
    for (std::size_t i = 0; i < pills_.size(); ++i) {
        // Visible focus, not focus alone: a pill focused by a click need not get a ring.
        if (!gtk_widget_has_visible_focus(pills_[i])) continue;
        auto [x, w] = pillFrame(i, width);
        const VeskRGBA ink = VeskColor{Token::focus}.resolved(look);
        const GdkRGBA colour{float(ink.red), float(ink.green), float(ink.blue), float(ink.alpha)};
        // Two points wider than the pill on each side with a border of 2, so the ring's inner edge
        // meets the pill drawn from 2 to 12.
        const graphene_rect_t around = GRAPHENE_RECT_INIT(float(x - 2), 0.f, float(w + 4), 14.f);
        GskRoundedRect ring;
        gsk_rounded_rect_init_from_rect(&ring, &around, 7.f);
        const float widths[4] = {2, 2, 2, 2};
        const GdkRGBA colours[4] = {colour, colour, colour, colour};
        gtk_snapshot_append_border(snapshot->gobj(), &ring, widths, colours);
    }
}

}  // namespace vesk
