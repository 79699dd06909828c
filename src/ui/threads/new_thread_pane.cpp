/*
 * Centres an introduction above a reply box and turns what the box sends into a new thread in the
 * hub. The box works on a draft thread made up here, and its send callback is start(), whose
 * result tells it whether the text was taken. On success start() points the navigator at the new
 * thread, and the full-thread page then shows that conversation in place of this pane.
 */
#include "ui/threads/new_thread_pane.h"

#include <glib.h>

#include "core/commands/vesk_command.h"
#include "core/seals/seal_assignment.h"
#include "core/seals/seal_book.h"
#include "core/threads/agent_hub.h"
#include "core/threads/threads_navigator.h"
#include "core/wording/path_format.h"
#include "core/workspace/threads_workspace.h"
#include "ui/design/seal_view.h"
#include "ui/threads/reply_box.h"
#include "ui/threads/thread_widgets.h"

namespace vesk {

namespace tw = thread_widgets;

std::string NewThreadPane::title(const std::string& name, bool hasThreads) {
    return hasThreads ? "New thread in " + name : "No threads in " + name + " yet";
}

NewThreadPane::NewThreadPane(std::string projectID, std::optional<AgentProject> project, std::string name,
                             ThreadContext context, bool hasThreads)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), projectID_(std::move(projectID)), project_(std::move(project)),
      context_(std::move(context)) {
    add_css_class("vesk-new-thread");
    set_hexpand(true);
    set_vexpand(true);
    // This empty box and its twin below the introduction both expand, so they share the spare
    // height and hold the introduction midway above the reply box.
    auto* above = tw::box(Gtk::Orientation::VERTICAL, 0);
    above->set_vexpand(true);
    append(*above);

    auto* intro = tw::box(Gtk::Orientation::VERTICAL, 6);
    intro->set_halign(Gtk::Align::CENTER);
    intro->set_margin_bottom(24);
    seal_view::Options seal;
    // The project's seal as every view shows it.
    const SealBook* seals = context_.workspace ? &context_.workspace->projectSeals() : nullptr;
    seal.monogram = seals ? seals->monogram(name) : seal_assignment::monogram(name, {});
    seal.size = 28;
    auto* mark = Gtk::make_managed<Seal>(seals ? seals->pigment(projectID_) : seal_pigment::hashed(projectID_), seal);
    mark->set_halign(Gtk::Align::CENTER);
    intro->append(*mark);
    auto* heading = tw::label(title(name, hasThreads), {"title", "ink"});
    heading->set_xalign(0.5);
    heading->set_margin_top(6);
    intro->append(*heading);
    std::string hint = hasThreads
                           ? "Describe the task. It runs in " + PathFormat::shortened(projectID_, g_get_home_dir()) + "."
                           : "Send the first task from here or with " +
                                 vesk_command::shortcuts(VeskCommand::sendTask).front().description() + ".";
    auto* hintLabel = tw::label(hint, {"hint", "ink2"}, 0);
    hintLabel->set_xalign(0.5);
    hintLabel->set_justify(Gtk::Justification::CENTER);
    intro->append(*hintLabel);
    append(*intro);

    auto* below = tw::box(Gtk::Orientation::VERTICAL, 0);
    below->set_vexpand(true);
    append(*below);

    // This record only gives the reply box something to work on and is not handed to the hub here.
    // Its id is derived from the project, and without a workspace the provider falls back to
    // codex.
    AgentThread draft;
    draft.id = ThreadsNavigator::draftID(projectID_);
    draft.kind = AgentThread::Kind::project;
    draft.projectPath = projectID_;
    draft.provider = context_.workspace ? context_.workspace->provider().get() : AgentProvider::codex;
    draft.createdAt = draft.updatedAt = now();
    reply_ = Gtk::make_managed<ReplyBox>(draft, context_, "Start",
                                         [this](const std::string& text, AgentAccess access) { return start(text, access); });
    // Sending is off while the library has no record of the project; start() makes the same check
    // again, as it reads the folder from that record.
    reply_->setSendAllowed(project_.has_value());
    reply_->set_size_request(-1, -1);
    reply_->set_halign(Gtk::Align::FILL);
    reply_->set_margin_start(28);
    reply_->set_margin_end(28);
    reply_->set_margin_bottom(16);
    append(*reply_);
}

// False means nothing was started, either because the project or workspace is missing or because
// the hub threw.
bool NewThreadPane::start(const std::string& text, AgentAccess access) {
    if (!project_ || !context_.workspace) return false;
    // Starting changes the hub, which may rebuild the page and this pane: only copies are used.
    ThreadsWorkspace* workspace = context_.workspace;
    ThreadContext context = context_;
    std::string projectID = projectID_;
    std::string folder = project_->path;
    AgentTurnOptions options;
    options.access = access;
    options.context = "";
    try {
        std::string id = workspace->hub().startThread(AgentHub::Destination::inProject(folder), workspace->provider().get(), text, options);
        // The page replaces the pane once the box has finished with the send.
        tw::afterClick([workspace, projectID, id] {
            workspace->threadsNavigator().fullThread.set(ThreadsNavigator::FullThread{projectID, id});
        });
        return true;
    } catch (...) {
        // Reports through the copied context, since this pane may already be gone when the hub
        // throws.
        context.report(std::current_exception());
        return false;
    }
}

}  // namespace vesk
