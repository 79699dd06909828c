#pragma once
// The middle of the full-thread page when no thread is chosen: the project's seal, "New thread in
// <name>" (or "No threads in <name> yet") with a hint, and a reply box that starts a thread. Its
// draft and access live in the navigator under the project's draft id. Starting needs a project the
// library knows; a refused start keeps the text.

#include <optional>
#include <string>

#include <gtkmm/box.h>

#include "core/sessions/records.h"
#include "core/workspace/thread_context.h"

namespace vesk {

class ReplyBox;

class NewThreadPane : public Gtk::Box {
public:
    NewThreadPane(std::string projectID, std::optional<AgentProject> project, std::string name, ThreadContext context,
                  bool hasThreads);

    ReplyBox& replyBox() { return *reply_; }
    // Starts the thread; true when the hub took it.
    bool start(const std::string& text, AgentAccess access);

    static std::string title(const std::string& name, bool hasThreads);

private:
    std::string projectID_;
    std::optional<AgentProject> project_;
    ThreadContext context_;
    ReplyBox* reply_ = nullptr;
};

}  // namespace vesk
