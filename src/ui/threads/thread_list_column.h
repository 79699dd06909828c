#pragma once
// The leading column of the full-thread page: "New thread", the project's threads and the sessions
// found in the agents' logs under "Running", "Needs you" and "Earlier", and a footer with the
// folder and the counts. Choosing a row points the navigator's page at it (a session is opened as
// a thread first). Rebuilt whenever the hub or the library publishes.

#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/threadsscreen/thread_list.h"
#include "core/workspace/thread_context.h"
#include "ui/design/children.h"

namespace vesk {

class AtWorkModel;
class ThreadsWorkspace;

class ThreadListColumn : public Gtk::Box {
public:
    static constexpr int kWidth = 240;

    // `tray`: the page's tasks at work, whose quiet ones say how long they have been quiet.
    ThreadListColumn(std::string projectID, std::optional<std::string> selected, ThreadContext context,
                     AtWorkModel* tray = nullptr);

    void setSelected(std::optional<std::string> selected);
    // The sections last built, and the button of each row by entry id.
    const std::vector<ThreadList::Section>& sections() const { return sections_; }
    Gtk::Button* row(const std::string& entryID) const;
    const std::string& countsLine() const { return counts_; }

private:
    void stopObserving();
    void rebuild();
    Gtk::Widget* rowView(const ThreadList::Entry& entry);
    static void activate(ThreadsWorkspace& workspace, const std::string& projectID, const ThreadList::Entry& entry);

    std::string projectID_;
    std::optional<std::string> selected_;
    ThreadContext context_;
    AtWorkModel* tray_ = nullptr;
    Gtk::Box list_{Gtk::Orientation::VERTICAL, 2};
    Gtk::Box footer_{Gtk::Orientation::VERTICAL, 3};
    std::vector<ThreadList::Section> sections_;
    std::vector<std::pair<std::string, Gtk::Button*>> rows_;
    std::string counts_;
    Subscriptions observations_;
    Subscriptions timers_;
    children::Teardown teardown_{*this, [this] { stopObserving(); }};
};

}  // namespace vesk
