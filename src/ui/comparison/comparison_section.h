#pragma once
// A comparison thread's face in its transcript: what the comparison model is doing for it, the
// summary, the sites left out, the table of quoted values and a footer with Refresh, Copy as
// Markdown and when the table was made. Every action goes to the comparison model.

#include <functional>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/comparison/comparison_section_state.h"
#include "core/comparison/tab_comparison_model.h"
#include "core/workspace/thread_context.h"
#include "ui/design/children.h"
#include "ui/design/height_for_width.h"

namespace vesk {

class ComparisonTable;

// A notice on a rounded wash: icon, sentence and buttons on one line when they fit, else the
// sentence wrapped beside the icon with the buttons beneath, indented 22 pt.
class ComparisonNotice : public HeightForWidth {
public:
    using Actions = std::function<Gtk::Widget*()>;  // builds the buttons (a managed widget)

    ComparisonNotice(const std::string& symbol, const std::string& text, bool failure, const Actions& actions);

    bool wide() const { return wide_.get_child_visible(); }

protected:
    Extent widths() const override;
    Extent heightsFor(int width) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    int wideWidth() const;

    Gtk::Box wide_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Box narrow_{Gtk::Orientation::VERTICAL, 8};
    children::Teardown teardown_{*this};
};

class ComparisonSection : public Gtk::Box {
public:
    ComparisonSection(ThreadContext context, std::string threadID, TabComparisonModel& model);

    const std::string& threadID() const { return threadID_; }
    // The caption as shown.
    std::string caption() const { return caption_ ? caption_->get_text().raw() : std::string(); }
    ComparisonTable& table() { return *table_; }
    Gtk::Revealer& summary() { return summary_; }
    Gtk::Widget* footer() { return footer_.get_first_child(); }

private:
    void schedule();
    void rebuild();
    void release();
    Gtk::Widget* notice(const std::string& symbol, const std::string& text, bool failure, bool withSettings);
    Gtk::Widget* makeFooter(const Comparison& comparison, bool working);
    void copy(const Comparison& comparison);
    void updateCaption();

    ThreadContext context_;
    std::string threadID_;
    TabComparisonModel& model_;
    Gtk::Box status_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Revealer summary_;
    Gtk::Label summaryText_;
    Gtk::Label leftOut_;
    ComparisonTable* table_ = nullptr;
    Lifetime::Watch workspaceAlive_;  // a section that outlives its workspace shows nothing more
    Gtk::Box footer_{Gtk::Orientation::VERTICAL, 0};
    Subscriptions observations_;
    sigc::connection idle_;
    Subscriptions copyResets_;
    Gtk::Label* caption_ = nullptr;
    Gtk::Button* copyButton_ = nullptr;
    bool copied_ = false;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk
