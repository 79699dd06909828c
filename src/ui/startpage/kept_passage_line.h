#pragma once
// Today's kept passage as one line of the hero: the quote cut to one line, its site and the day it
// was kept. A click opens the page at the passage in the start tab; a close button, shown while the
// line is hovered or focused, hides it until tomorrow. Without a passage the line takes no height.

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/browser/browser_model.h"
#include "core/memory/kept_passage.h"
#include "ui/design/children.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"

namespace vesk {

class KeptPassagesModel;

// A one-line label that, given less than its width, fades out over its last 28 points.
class FadingLabel : public Gtk::Widget {
public:
    static constexpr double kFade = 28;
    FadingLabel();
    ~FadingLabel() override;

    Gtk::Label& label() { return label_; }
    // The text's own width, and whether it is wider than the room it was given.
    int textWidth() const;
    bool fades() const { return textWidth() > get_width(); }

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    Gtk::Label label_;
};

// The passage button and, 4 after it, the close button; centred or at the leading edge. It asks
// for no width of its own, so a long quote never widens the hero.
class PassageRow : public Gtk::Widget {
public:
    PassageRow(Gtk::Button& line, FadingLabel& text, Gtk::Button& hide, bool centered);

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    Gtk::Button& line_;
    FadingLabel& text_;
    Gtk::Button& hide_;
    bool centered_;
    children::Teardown teardown_{*this};
};

class KeptPassageLine : public Gtk::Box {
public:
    // Room the close button and its gap take beside the text.
    static constexpr int kCloseRoom = 24;

    KeptPassageLine(KeptPassagesModel& kept, std::shared_ptr<BrowserModel> browser, bool centered);
    ~KeptPassageLine() override;

    // Opens the passage in the window's empty start tab, or in a new tab when the active one is not.
    static void open(KeptPassagesModel& kept, BrowserModel& browser, const KeptPassage& passage);
    // "Kept Jun 18 on example.com: " and the whole quote.
    static std::string spoken(const KeptPassage& passage);

    bool showsPassage() const { return row_.get_reveal_child(); }
    // The passage row's fade in or out has ended.
    bool settled() const { return row_.get_reveal_child() == row_.get_child_revealed(); }
    Gtk::Button& passageButton() { return line_; }
    Gtk::Button& hideButton() { return *hide_; }
    FadingLabel& text() { return text_; }
    // The close button's opacity: 1 while hovered or focused from the keyboard, else 0.
    double closeOpacity() const;

private:
    void update();
    void setHovering(bool hovering);
    void updateClose();

    KeptPassagesModel& kept_;
    std::weak_ptr<BrowserModel> browser_;
    Gtk::Revealer row_;
    Gtk::Button line_;
    FadingLabel text_;
    Gtk::Button* hide_ = nullptr;
    PassageRow* content_ = nullptr;
    VeskFade hover_;
    FrameTick hoverTick_;
    bool focused_ = false;
    Subscriptions connections_;
    children::Teardown teardown_{*this, [this] { hoverTick_.stop(); }};
};

}  // namespace vesk
