#pragma once
// The scrolling transcript of one thread: its turns from top to bottom, the running turn growing
// at the bottom. Follows the end while the reader is there, offers "New activity" to a reader who
// scrolled up, and jumps to the end when another thread is shown. Observes the hub; a running
// turn's items are taken at most every 100 ms.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <sigc++/connection.h>

#include "core/agents/agent_run.h"
#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/workspace/thread_context.h"
#include "ui/transcript/turn_body.h"

namespace vesk {

class ComparisonSection;

class ThreadStream : public Gtk::Overlay {
public:
    // `groupExpansion` keeps the user's open or closed tool groups; a process-wide map when none.
    ThreadStream(ThreadContext context, std::string threadID, double bottomInset,
                 std::map<std::string, bool>* groupExpansion = nullptr);
    ~ThreadStream() override;

    // Shows another thread in the same stream: hides the pill and jumps to the end.
    void setThread(const std::string& threadID);
    const std::string& threadID() const { return threadID_; }

    bool atBottom() const { return atBottom_; }
    bool showsNewActivity() const { return pill_->get_visible(); }
    void scrollToEnd();
    Gtk::ScrolledWindow& scroller() { return scroller_; }
    TurnBody* turnBody(const std::string& turnID) const;

private:
    void schedule();
    void refresh();
    // A comparison thread's section heads the stream.
    void showComparison(bool shown);
    void watchRun(const std::shared_ptr<AgentRun>& run);
    void activity();
    void track();

    ThreadContext context_;
    std::string threadID_;
    std::map<std::string, bool>& groupExpansion_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Box column_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box loading_{Gtk::Orientation::HORIZONTAL, 8};
    ComparisonSection* comparison_ = nullptr;
    Gtk::Label* earlier_ = nullptr;
    Gtk::Box turns_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box bottom_;
    Gtk::Box fade_;
    Gtk::Button* pill_ = nullptr;

    std::map<std::string, TurnBody*> bodies_;
    std::size_t turnCount_ = 0;
    bool atBottom_ = true;
    bool following_ = true;
    bool scrolledFromTop_ = false;

    std::shared_ptr<AgentRun> run_;
    std::vector<TranscriptItem> liveItems_;
    int events_ = 0;
    Subscriptions runItems_;
    OwnedTimer coalesce_;
    sigc::connection idle_;
    sigc::connection followEnd_;
    Subscriptions observations_;
    Lifetime life_;
};

}  // namespace vesk
