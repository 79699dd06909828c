#pragma once
// The 30-pixel strip over the page with the top-level bookmarks, then the top-level folders; what
// does not fit goes behind "More bookmarks". It writes nothing: every action goes through the
// window's model.

#include <memory>
#include <vector>

#include <giomm/simpleactiongroup.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/bookmarks/bar_entry.h"
#include "core/browser/browser_model.h"
#include "ui/design/children.h"
#include "ui/design/fixed_size.h"

namespace vesk {

struct BookmarksBarSetting {
    static constexpr int height = 30;
    static constexpr double inset = 10, spacing = 2, overflowWidth = 28;
};

// Shown while the preference "VeskBookmarksBar" is true.
class BookmarksBar : public FixedSize {
public:
    static constexpr const char* kPreference = "VeskBookmarksBar";

    BookmarksBar(std::shared_ptr<BrowserModel> browser, double topCornerRadius);

    void setTopCornerRadius(double radius);
    // The title width the fitting uses: as a title label of the bar lays it out, in the font its
    // style gives at the text scale.
    double titleWidth(const std::string& title) const;

    const std::vector<BarEntry>& entries() const { return entries_; }
    // How many entries the row shows; the rest are in the overflow menu.
    std::size_t shown() const { return shown_; }
    std::vector<Gtk::Button*> entryButtons() const { return buttons_; }
    Gtk::Button& overflow() { return *overflow_; }
    Gtk::Label& emptyText() { return *empty_; }
    const Glib::RefPtr<Gio::SimpleActionGroup>& actions() const { return actions_; }

protected:
    int length(Gtk::Orientation orientation) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void rebuild();
    void followPreference();
    void release();
    Gtk::Button* makeButton(const BarEntry& entry);
    void popUp(Gtk::Widget& anchor, const Glib::RefPtr<Gio::MenuModel>& menu);
    BookmarkCollection collection() const;

    std::shared_ptr<BrowserModel> browser_;
    double radius_;
    Glib::RefPtr<Gio::SimpleActionGroup> actions_;
    std::vector<BarEntry> entries_;
    std::vector<Gtk::Button*> buttons_;
    std::vector<Gtk::Label*> titles_;
    std::vector<double> widths_;
    std::size_t shown_ = 0;
    Gtk::Label* empty_ = nullptr;
    Gtk::Button* overflow_ = nullptr;
    Subscriptions observed_;
    Lifetime life_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk
