#pragma once
// The wall dock: the Projects and History buttons at the wall's foot. Each switches the window
// between browsing and its surface and shows when that surface is on screen; Projects shows the
// number of projects when the dock layout finds room, else its tooltip and spoken label carry it.

#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/browser/browser_model.h"
#include "core/wallscreen/dock_layout.h"
#include "ui/design/children.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"

namespace vesk {

class ProjectLibrary;

// Text widths in the system font through Pango, at sizes already scaled.
class PangoDockMeasure : public DockTextMeasure {
public:
    double label(const std::string& text, double size) const override;
    double count(const std::string& text, double size) const override;
};

class DockButton : public Gtk::Button {
public:
    struct Content {
        std::string title;
        std::string symbol;
        std::optional<std::string> countText;  // absent without a count above 0
        std::string shortcut;
    };
    explicit DockButton(Content content);

    void show(const DockLayout& layout, const DockLayout::Button& button, bool selected);
    // The title; " · " and the count when the count is hidden; two spaces and the shortcut.
    static std::string help(const Content& content, bool showsCount);
    // The title, and ", " with the count whenever there is one.
    static std::string spoken(const Content& content);
    void setCount(std::optional<std::string> countText);
    bool selected() const { return selected_; }
    bool countShown() const { return count_->get_visible(); }
    bool iconShown() const { return icon_->get_visible(); }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    Content content_;
    Gtk::Image* icon_ = nullptr;
    Gtk::Label* title_ = nullptr;
    Gtk::Box* space_ = nullptr;
    Gtk::Label* count_ = nullptr;
    Gtk::Box* line_ = nullptr;
    bool selected_ = false;
    VeskFade hover_;
    FrameTick hoverTick_;
    children::Teardown teardown_{*this, [this] { hoverTick_.stop(); }};
};

class WallDock : public Gtk::Box {
public:
    WallDock(ProjectLibrary* library, BrowserModel& browser);

    void setWidth(double width);
    DockButton& projects() { return *projects_; }
    DockButton& history() { return *history_; }
    const DockLayout& layout() const { return layout_; }

private:
    void update();
    void release();

    ProjectLibrary* library_;
    BrowserModel& browser_;
    double width_ = 0;
    DockLayout layout_;
    DockButton* projects_ = nullptr;
    DockButton* history_ = nullptr;
    Subscriptions links_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk
