#pragma once
// The head of a History day: the day navigator with its calendar, the summary line and the hour
// ribbon.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gdkmm/texture.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/history/history_model.h"
#include "core/intelligence/intelligence_availability.h"
#include "ui/design/children.h"
#include "ui/design/fixed_size.h"
#include "ui/design/vesk_color.h"

namespace vesk {

class DayNavigator : public Gtk::Box {
public:
    DayNavigator(HistoryModel& history, bool compact);

    Gtk::Button& previous() { return *previous_; }
    Gtk::MenuButton& title() { return *title_; }
    std::string titleText() const { return titleLabel_->get_label(); }
    Gtk::Button& next() { return *next_; }
    Gtk::Button& today() { return *today_; }
    Gtk::Popover& calendar() { return *popover_; }
    // Picks a day in the calendar; a future day is refused (false).
    bool pick(Date day);
    // The short title ("Today", "Yesterday", a short date) where the header is crowded.
    void setCompact(bool compact);
    bool compact() const { return compact_; }

private:
    void update();
    std::string title(Date day) const;
    void fillCalendar();

    HistoryModel& history_;
    bool compact_;
    Gtk::Button* previous_ = nullptr;
    Gtk::MenuButton* title_ = nullptr;
    Gtk::Label* titleLabel_ = nullptr;
    Gtk::Button* next_ = nullptr;
    Gtk::Button* today_ = nullptr;
    Gtk::Popover* popover_ = nullptr;
    Subscriptions observations_;
    children::Teardown teardown_{*this, [this] { observations_.cut(); }};
};

class DaySummaryView : public Gtk::Box {
public:
    DaySummaryView(HistoryModel& history, IntelligenceAvailability availability);
    // The text the line shows now.
    std::string sentence() const;

private:
    void build();
    HistoryModel& history_;
    IntelligenceAvailability availability_;
    std::string text_;
};

// The day by hour: a track, one pill per episode and one tick per loose visit.
class RibbonView : public FixedSize {
public:
    struct Input {
        Date day;
        std::vector<TimelineEpisode> episodes;
        std::vector<Date> loose;
        std::optional<std::string> matchedEpisode;
        bool matchIsAI = true;
        std::function<void(const std::string&)> select;
        Calendar calendar = Calendar::current();  // the clocks of the pills' names
    };
    explicit RibbonView(Input input);
    // The x and width of an episode's pill at a width.
    std::pair<double, double> pillFrame(std::size_t index, double width) const;
    // An episode's pill: a focusable button for the pointer, the keyboard and assistive
    // technologies, drawn by the ribbon.
    GtkWidget* pill(std::size_t index) const { return pills_.at(index); }
    // Marks the episode a focus or search found, or none.
    void setMatch(std::optional<std::string> episode, bool isAI);

protected:
    int length(Gtk::Orientation orientation) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    // The track, the ticks and the pills as drawn for one width, scale, look and match.
    struct Shapes {
        int width = 0, scale = 0;
        VeskAppearance look;
        std::optional<std::string> matchedEpisode;
        bool matchIsAI = true;
        Glib::RefPtr<Gdk::Texture> track, ticks, pills;
    };
    double position(Date time, double width, bool clamp) const;
    const Shapes& shapes(int width, int scale, const VeskAppearance& look);
    void drawPills(cairo_t* c, double width, const VeskAppearance& look) const;
    void drawTicks(cairo_t* c, double width, int scale, const VeskAppearance& look) const;
    void snapshotHours(const Glib::RefPtr<Gtk::Snapshot>& snapshot, double width, const VeskAppearance& look);
    void snapshotFocusRing(const Glib::RefPtr<Gtk::Snapshot>& snapshot, double width, const VeskAppearance& look);
    void activated(GtkWidget* pill);
    void release();

    // The shapes' part of the ribbon's height: the hours' names sit below.
    static constexpr int kShapesHeight = 16;
    // A tick's sprite, placed at its time: 2 by 6 points with a point clear around it.
    static constexpr graphene_rect_t kTickSprite{{-2, 3}, {4, 8}};
    // The ticks' texture reaches this far beyond both ends, where a sprite at an end overhangs.
    static constexpr int kTicksOverhang = 2;
    Input input_;
    Shapes shapes_;
    int startHour_ = 7;
    std::vector<std::pair<int, std::string>> labels_;
    std::vector<GtkWidget*> pills_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk
