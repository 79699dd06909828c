#pragma once
// The field under a thread in which the user answers the agent: its draft and chosen access kept in
// the threads navigator, follow-ups queued behind a running turn (edit, send now, remove), Return to
// send or queue, Alt+Return to steer, Shift+Return for a new line. With a start function (the
// new-thread pane) it starts a thread instead. Text and draft stay until the hub takes them.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include "core/base/lifetime.h"
#include "core/composer/composer_model.h"
#include "core/records/agent_types.h"
#include "core/threads/agent_thread.h"
#include "core/workspace/thread_context.h"
#include "ui/design/children.h"

namespace vesk {

class ReplyBox : public Gtk::Box {
public:
    // Starts a thread with the text and access; true when the hub took it.
    using Start = std::function<bool(const std::string& text, AgentAccess access)>;

    ReplyBox(AgentThread thread, ThreadContext context, std::string sendTitle, Start start = {});

    // A newer value of the same thread (turns, busy state and queues come from the hub).
    void setThread(AgentThread thread);
    // Return (now false) and Alt+Return (now true).
    void submit(bool now);

    std::string text() const;
    void setText(const std::string& text);
    AgentAccess access() const { return access_; }
    void setAccess(AgentAccess access);
    bool offline() const { return offline_; }
    std::string placeholder() const;
    // Whether sending may happen at all (the new-thread pane of an unknown project may not).
    void setSendAllowed(bool allowed);
    Gtk::TextView& field() { return field_; }
    Gtk::Button& sendButton() { return *send_; }

private:
    void stopObserving();
    // The access chosen in this box for the thread, else the one its last turn ran with (the edits
    // allowed for the thread hold for its follow-ups).
    void followThreadAccess();
    bool busy() const;
    // What keeps the thread's agent from taking a reply (missing, or not signed in), as the
    // composer says it; none for the new-thread pane, or while no agent is known at all.
    std::optional<ComposerModel::Problem> agentProblem() const;
    void rebuildProblem();
    // The problem's button: the thread's text to a new thread of the other agent, else the agents' settings.
    void act(const ComposerModel::Problem& problem);
    void rebuildQueue();
    void rebuildBar();
    void textChanged();
    void clearAfterSend();
    void resize();
    // Runs `act` after the current event, unless the box is gone by then.
    void later(std::function<void()> act);

    AgentThread thread_;
    ThreadContext context_;
    std::string sendTitle_;
    Start start_;
    AgentAccess access_ = AgentAccess::readOnly;
    bool offline_ = false;
    std::optional<std::string> editing_;
    Gtk::Box queue_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box offlineNotice_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Box problem_{Gtk::Orientation::VERTICAL, 0};
    std::optional<ComposerModel::Problem> shownProblem_;
    std::unique_ptr<Gtk::Popover> signInPopover_;
    Gtk::ScrolledWindow scroller_;
    Gtk::TextView field_;
    Gtk::Label placeholder_;
    Gtk::Box bar_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Button* send_ = nullptr;
    Subscriptions observations_;
    Subscriptions focusLater_;
    bool settingText_ = false;
    bool sendAllowed_ = true;
    Lifetime life_;
    children::Teardown teardown_{*this, [this] {
                                     stopObserving();
                                     if (signInPopover_ && signInPopover_->get_parent()) signInPopover_->unparent();
                                 }};
};

}  // namespace vesk
