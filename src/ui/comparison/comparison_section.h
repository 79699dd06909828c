#pragma once
// A comparison thread's face in its transcript: what the comparison model is doing for it, the
// summary, the sites left out, the table of quoted values and a footer with Refresh, Copy as
// Markdown and when the table was made. Every action goes to the comparison model.

#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <sigc++/connection.h>

#include "core/tabcomparison/comparison_section_state.h"
#include "core/tabcomparison/tab_comparison_model.h"
#include "core/workspace/thread_context.h"

namespace vesk {

class ComparisonSection : public Gtk::Box {
public:
    ComparisonSection(ThreadContext context, std::string threadID, TabComparisonModel& model);
    ~ComparisonSection() override;

    const std::string& threadID() const { return threadID_; }
    // The caption as shown.
    std::string caption() const { return caption_ ? caption_->get_text().raw() : std::string(); }

private:
    void schedule();
    void rebuild();
    void release();
    Gtk::Widget* notice(const std::string& symbol, const std::string& text, bool failure, bool withSettings);
    Gtk::Widget* table(const Comparison& comparison, ComparisonSectionState::Table form);
    Gtk::Widget* cell(const Comparison::Row& row, const Comparison::Tab& tab);
    Gtk::Widget* footer(const Comparison& comparison, bool working);
    void copy(const Comparison& comparison);
    void updateCaption();

    ThreadContext context_;
    std::string threadID_;
    TabComparisonModel& model_;
    std::vector<sigc::connection> observations_;
    sigc::connection idle_;
    sigc::connection captionClock_;
    std::vector<sigc::connection> copyResets_;
    Gtk::Label* caption_ = nullptr;
    Gtk::Button* copyButton_ = nullptr;
    bool copied_ = false;
};

}  // namespace vesk
