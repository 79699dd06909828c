#pragma once
// The column beside the page that shows one agent thread at a time: the chips of the threads that
// matter now, the shown thread's header, its transcript and reply box, or the empty state. The
// shown thread is the hub's selection (the newest thread when none is selected); Escape closes it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include "core/atwork/at_work.h"
#include "core/base/lifetime.h"
#include "core/threads/agent_thread.h"
#include "core/workspace/thread_context.h"
#include "ui/design/children.h"

namespace vesk {

class ComparisonHeaderSlot;
class ReplyBox;
class ThreadChipsBarView;
class ThreadHeader;

class ThreadsPanel : public Gtk::Box {
public:
    // The at-work tray's rows, when a tray exists.
    using TrayRows = std::function<std::vector<AtWorkRow>()>;

    ThreadsPanel(ThreadContext context, TrayRows tray = {});

    // The thread the panel shows: the selected one, the newest when none is selected, none when
    // the selection names no thread.
    std::optional<AgentThread> thread() const;

    const ThreadContext& context() const { return context_; }
    ThreadChipsBarView& chipsBar() { return *chips_; }
    ThreadHeader* header() const { return header_; }
    // Shown in place of the header for a thread that carries a comparison.
    ComparisonHeaderSlot* comparisonHeader() const { return comparisonHeader_; }
    ReplyBox* replyBox() const { return reply_; }

private:
    void stopObserving();
    void update();
    void removeHeader();
    void fillEmptySelection();

    ThreadContext context_;
    TrayRows tray_;
    ThreadChipsBarView* chips_ = nullptr;
    Gtk::Box top_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box body_{Gtk::Orientation::VERTICAL, 0};
    ThreadHeader* header_ = nullptr;
    ComparisonHeaderSlot* comparisonHeader_ = nullptr;
    ReplyBox* reply_ = nullptr;
    std::optional<std::string> shownID_;
    bool emptyShown_ = false;
    Subscriptions observations_;
    children::Teardown teardown_{*this, [this] { stopObserving(); }};
};

// "No threads yet" with the brand mark and the line about the send-a-task shortcut.
Gtk::Widget* emptyThreads();

}  // namespace vesk
