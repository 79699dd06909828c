#pragma once
// One project's threads over the whole page card: the header bar (back to Projects, the project's
// seal and name, the thread's title and branch, status and Stop, Files and Terminal, the thread
// menu), the thread list column, the conversation or the new-thread pane, and on wide pages the
// details column. Keeps the window title "<project> · <thread> — Vesk".

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include "core/atwork/at_work.h"
#include "core/base/lifetime.h"
#include "core/sessions/records.h"
#include "core/threads/agent_thread.h"
#include "core/threads/threads_navigator.h"
#include "core/workspace/thread_context.h"
#include "ui/design/children.h"
#include "ui/threads/thread_details.h"

namespace vesk {

class ReplyBox;
class ThreadHeader;
class ThreadListColumn;

// A plain widget, not a box: it lays out its header and row itself, so it learns its width at
// each allocation (a box allocates through its layout manager, past `size_allocate_vfunc`).
class FullThreadView : public Gtk::Widget {
public:
    static constexpr int kWideWidth = 1100;
    static constexpr int kColumnWidth = 680;

    // Room the window's buttons need over the header's start and end.
    struct Clearance {
        std::function<double()> leading;
        std::function<double()> trailing;
    };

    FullThreadView(ThreadsNavigator::FullThread target, ThreadContext context, Clearance clearance = {});

    void setTarget(ThreadsNavigator::FullThread target);
    const ThreadsNavigator::FullThread& target() const { return target_; }

    // The shown thread, the library's project, and the name the page gives the project.
    std::optional<AgentThread> thread() const;
    std::optional<AgentProject> project() const;
    std::string projectName() const;
    // Whether the project has neither threads in the hub nor sessions in the agents' logs.
    bool threadsEmpty() const;
    std::string windowTitle() const;

    Gtk::Box& headerBar() { return header_; }
    ThreadListColumn& listColumn() { return *list_; }
    AtWorkModel* atWork() const { return tray_.get(); }
    // The conversation's reply box, or the new-thread pane's.
    ReplyBox* replyBox() const { return reply_; }
    bool wide() const { return wide_; }

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    void stopObserving();
    void refresh();
    void rebuildHeader();
    void rebuildConversation();
    void rebuildDetails();
    void updateTitle();
    // The header's room at its ends, as the window's buttons ask for it now.
    std::pair<int, int> wantedRoom() const;
    void applyRoom(std::pair<int, int> room);

    ThreadsNavigator::FullThread target_;
    ThreadContext context_;
    Clearance clearance_;
    // The page's own tasks at work, for its list's quiet rows; not the workspace's tray.
    std::unique_ptr<AtWorkModel> tray_;
    Gtk::Box leadingRoom_;
    Gtk::Box trailingRoom_;
    std::pair<int, int> room_{0, 0};
    Gtk::Box header_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Box row_{Gtk::Orientation::HORIZONTAL, 0};
    ThreadListColumn* list_ = nullptr;
    Gtk::Box conversation_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box details_{Gtk::Orientation::VERTICAL, 0};
    ThreadHeader* compactHeader_ = nullptr;
    ReplyBox* reply_ = nullptr;
    std::optional<std::string> conversationFor_;  // the thread id shown, "" for the pane
    std::optional<ThreadDetails::Shown> detailsFor_;  // the facts in the details column
    bool paneHadThreads_ = false;
    bool wide_ = false;
    bool onScreen_ = false;
    std::optional<std::string> titleShown_;
    Subscriptions observations_;
    sigc::connection relayout_;
    sigc::connection roomFollow_;
    children::Teardown teardown_{*this, [this] { stopObserving(); }};
};

namespace full_thread {
// Opens a terminal in the folder; nothing when none is found.
void openTerminal(const std::string& folder);
}  // namespace full_thread

}  // namespace vesk
