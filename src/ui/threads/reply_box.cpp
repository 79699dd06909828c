#include "ui/threads/reply_box.h"

#include <cmath>

#include <giomm/simpleactiongroup.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/overlay.h>

#include "core/base/next_turn.h"
#include "core/composer/composer_model.h"
#include "core/text/unicode.h"
#include "core/threads/agent_hub.h"
#include "core/threads/threads_navigator.h"
#include "core/workspace/thread_actions.h"
#include "core/workspace/threads_workspace.h"
#include "ui/composer/route_views.h"
#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/controls.h"
#include "ui/design/text_scale.h"
#include "ui/settings/open_settings_pane_button.h"
#include "ui/spelling/field_spelling.h"
#include "ui/threads/thread_widgets.h"

namespace vesk {

namespace tw = thread_widgets;

namespace {

constexpr int kMaxLines = 8;

std::string accessTitle(AgentAccess access) { return access == AgentAccess::projectWrite ? "Can edit files" : "Read only"; }
const char* accessSymbol(AgentAccess access) { return access == AgentAccess::projectWrite ? "pencil" : "eye"; }

}  // namespace

ReplyBox::ReplyBox(AgentThread thread, ThreadContext context, std::string sendTitle, Start start)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0),
      thread_(std::move(thread)),
      context_(std::move(context)),
      sendTitle_(std::move(sendTitle)),
      start_(std::move(start)) {
    add_css_class("vesk-reply-box");
    add_css_class("vesk-elevation-e3");
    ThreadsNavigator* navigator = context_.workspace ? &context_.workspace->threadsNavigator() : nullptr;
    followThreadAccess();

    append(queue_);
    offlineNotice_.add_css_class("offline");
    offlineNotice_.add_css_class("ink2");
    offlineNotice_.set_margin_bottom(6);
    offlineNotice_.append(*tw::symbol("globe", 12));
    offlineNotice_.append(*tw::label("You’re offline. Send this when you’re back online.", {}, 0));
    offlineNotice_.set_visible(false);
    append(offlineNotice_);
    problem_.set_margin_bottom(6);
    append(problem_);

    field_.set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    field_.set_accepts_tab(false);
    field_.set_top_margin(0);
    field_.set_bottom_margin(0);
    field_spelling::attach(field_);
    std::string name = context_.workspace ? context_.workspace->destinationName(thread_) : thread_.title;
    accessibility::label(field_, "Reply to " + name);
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_child(field_);
    placeholder_.add_css_class("ink3");
    placeholder_.set_xalign(0);
    placeholder_.set_valign(Gtk::Align::START);
    placeholder_.set_halign(Gtk::Align::START);
    placeholder_.set_can_target(false);
    placeholder_.set_wrap(true);
    accessibility::hide(placeholder_);
    auto* fieldStack = Gtk::make_managed<Gtk::Overlay>();
    fieldStack->set_child(scroller_);
    fieldStack->add_overlay(placeholder_);
    append(*fieldStack);

    bar_.set_margin_top(6);
    append(bar_);

    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType state) {
            if (key != GDK_KEY_Return && key != GDK_KEY_KP_Enter) return false;
            if ((state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK) {
                field_.get_buffer()->insert_interactive_at_cursor("\n");
                return true;
            }
            submit((state & Gdk::ModifierType::ALT_MASK) == Gdk::ModifierType::ALT_MASK);
            return true;
        },
        false);
    field_.add_controller(keys);
    auto clicks = Gtk::GestureClick::create();
    clicks->signal_pressed().connect([this](int, double, double) { field_.grab_focus(); });
    add_controller(clicks);

    if (navigator) {
        auto draft = navigator->drafts.find(thread_.id);
        if (draft != navigator->drafts.end()) setText(draft->second);
    }
    field_.get_buffer()->signal_changed().connect([this] { textChanged(); });

    if (context_.workspace) {
        AgentHub& hub = context_.workspace->hub();
        observations_ += hub.queues.observe([this] { rebuildQueue(); });
        observations_ += hub.busyThreadIDs.observe([this] {
            rebuildQueue();
            rebuildBar();
        });
        // A request for this thread's box: take it, then focus on the next turn of the main loop.
        auto takeFocusRequest = [this, navigator] {
            if (start_ || navigator->replyFocus.get() != thread_.id) return;
            navigator->replyFocus.set(std::nullopt);
            // Before the next frame: a default idle waits behind every frame while something animates.
            focusLater_.cut();
            focusLater_ += main_loop::idle(
                life_, [this] { field_.grab_focus(); }, main_loop::Idle::beforeFrames);
        };
        observations_ += navigator->replyFocus.observe(takeFocusRequest);
        takeFocusRequest();
        AgentRuntime& runtime = context_.workspace->runtime();
        auto agentsChanged = [this] {
            rebuildProblem();
            rebuildBar();
        };
        observations_ += runtime.providers.observe(agentsChanged);
        observations_ += runtime.isCheckingInstallations.observe(agentsChanged);
    }
    rebuildProblem();
    rebuildQueue();
    rebuildBar();
    resize();
}

void ReplyBox::later(std::function<void()> act) { thread_widgets::afterClick(life_.guard(std::move(act))); }

void ReplyBox::stopObserving() {
    observations_.cut();
    life_.end();
}

void ReplyBox::setThread(AgentThread thread) {
    thread_ = std::move(thread);
    followThreadAccess();
    rebuildProblem();
    rebuildBar();
}

std::optional<ComposerModel::Problem> ReplyBox::agentProblem() const {
    if (start_ || !context_.workspace) return std::nullopt;
    auto problem = ComposerProblem::agentProblem(context_.workspace->runtime(), thread_.provider);
    using Kind = ComposerModel::Problem::Kind;
    if (problem && problem->kind != Kind::agentMissing && problem->kind != Kind::agentNotReady) return std::nullopt;
    return problem;
}

void ReplyBox::rebuildProblem() {
    auto problem = agentProblem();
    // Kept while it says the same: a sign-in check that ends may not take a button being clicked away.
    if (problem == shownProblem_) return;
    shownProblem_ = problem;
    tw::clear(problem_);
    problem_.set_visible(problem.has_value());
    if (!problem) return;
    problem_.append(*problemRow(
        *problem, [this, problem = *problem] { later([this, problem] { act(problem); }); },
        [this, provider = problem->provider](Gtk::Widget& button) {
            if (context_.workspace)
                popUpSignInHelp(signInPopover_, *this, button, context_.workspace->runtime(), provider,
                                context_.workspace->lifetime());
        }));
}

void ReplyBox::act(const ComposerModel::Problem& problem) {
    if (!context_.workspace) return;
    ThreadsWorkspace& workspace = *context_.workspace;
    if (!problem.use) {
        open_settings::open("agents", workspace.preferences());
        return;
    }
    std::string trimmed(unicode::trimmed(text()));
    if (trimmed.empty()) {
        field_.grab_focus();
        return;
    }
    auto destination = thread_.kind == AgentThread::Kind::page ? AgentHub::Destination::aboutPage(thread_.page)
                                                               : AgentHub::Destination::inProject(thread_.projectPath);
    AgentTurnOptions options;
    options.access = thread_.kind == AgentThread::Kind::page ? AgentAccess::readOnly : access_;
    try {
        std::string started = workspace.hub().startThread(destination, *problem.use, trimmed, options);
        clearAfterSend();
        workspace.hub().selectedThreadID.set(started);
    } catch (...) {
        context_.report(std::current_exception());
    }
}

void ReplyBox::followThreadAccess() {
    ThreadsNavigator* navigator = context_.workspace ? &context_.workspace->threadsNavigator() : nullptr;
    if (navigator && navigator->replyAccess.contains(thread_.id)) {
        access_ = navigator->replyAccess.at(thread_.id);
    } else if (!thread_.turns.empty()) {
        access_ = thread_.turns.back().access;
    }
}

bool ReplyBox::busy() const {
    return context_.workspace && context_.workspace->hub().busyThreadIDs.get().contains(thread_.id);
}

std::string ReplyBox::text() const { return field_.get_buffer()->get_text(); }

void ReplyBox::setText(const std::string& text) {
    settingText_ = true;
    field_.get_buffer()->set_text(text);
    settingText_ = false;
    textChanged();
}

void ReplyBox::setAccess(AgentAccess access) {
    access_ = access;
    if (context_.workspace) context_.workspace->threadsNavigator().replyAccess[thread_.id] = access;
    rebuildBar();
}

std::string ReplyBox::placeholder() const {
    if (start_) return "Describe the task";
    if (thread_.comparison && !busy()) return "Ask about these pages";
    if (busy()) return "Reply, or add to the task";
    return "Follow up in this thread";
}

void ReplyBox::textChanged() {
    std::string current = text();
    if (context_.workspace) context_.workspace->threadsNavigator().drafts[thread_.id] = current;
    if (!settingText_ || offline_) {
        offline_ = false;
        offlineNotice_.set_visible(false);
    }
    placeholder_.set_visible(current.empty());
    resize();
    rebuildBar();
}

void ReplyBox::resize() {
    double lineHeight = std::ceil(vesk_text_scale::pt(13.5) * 1.35);
    int lines = std::max(1, field_.get_buffer()->get_line_count());
    int shown = std::min(lines, kMaxLines);
    scroller_.set_min_content_height(std::max(22, static_cast<int>(shown * lineHeight)));
    scroller_.set_max_content_height(static_cast<int>(kMaxLines * lineHeight));
}

void ReplyBox::clearAfterSend() {
    settingText_ = true;
    field_.get_buffer()->set_text("");
    settingText_ = false;
    if (context_.workspace) context_.workspace->threadsNavigator().drafts.erase(thread_.id);
    placeholder_.set_visible(true);
    resize();
    rebuildBar();
}

void ReplyBox::setSendAllowed(bool allowed) {
    sendAllowed_ = allowed;
    rebuildBar();
}

void ReplyBox::submit(bool now) {
    std::string trimmed(unicode::trimmed(text()));
    if (trimmed.empty() || !context_.workspace || !sendAllowed_ || agentProblem()) return;
    offline_ = context_.workspace->composer().agentOffline(thread_.provider);
    offlineNotice_.set_visible(offline_);
    if (offline_) return;
    // What the hub does may rebuild the view that holds this box: nothing of it is used after a
    // call unless it is still alive.
    auto alive = life_.watch();
    ThreadsWorkspace* workspace = context_.workspace;
    std::string draftKey = thread_.id;
    auto taken = [this, alive, workspace, draftKey] {
        if (!alive.isOver()) {
            clearAfterSend();
        } else {
            workspace->threadsNavigator().drafts.erase(draftKey);
        }
    };
    if (start_) {
        auto start = start_;
        if (start(trimmed, access_)) taken();
        return;
    }
    if (now && busy()) {
        ThreadContext context = context_;
        try {
            workspace->hub().steer(trimmed, draftKey);
            taken();
        } catch (...) {
            context.report(std::current_exception());
        }
        return;
    }
    // The field empties once the hub took the text; a refusal keeps it (and the draft).
    std::string submitted = text();
    ThreadActions(thread_, context_).send(trimmed, access_, {}, [this, alive, submitted](bool accepted) {
        if (accepted && !alive.isOver() && text() == submitted) clearAfterSend();
    });
}

void ReplyBox::rebuildQueue() {
    tw::clear(queue_);
    if (!context_.workspace) return;
    AgentHub& hub = context_.workspace->hub();
    auto found = hub.queues.get().find(thread_.id);
    if (found == hub.queues.get().end()) return;
    bool isBusy = busy();
    for (const auto& message : found->second) {
        auto* row = tw::box(Gtk::Orientation::HORIZONTAL, 7, {"queued"});
        row->set_margin_bottom(6);
        row->append(*tw::symbol("clock", 11, {"ink3"}));
        if (editing_ == message.id) {
            auto* edit = Gtk::make_managed<Gtk::Entry>();
            edit->set_placeholder_text("Queued reply");
            edit->set_text(message.text);
            edit->add_css_class("queued-text");
            edit->set_hexpand(true);
            std::string id = message.id;
            edit->signal_activate().connect([this, edit, id] {
                std::string saved(unicode::trimmed(std::string(edit->get_text())));
                later([this, id, saved] {
                    AgentHub& owner = context_.workspace->hub();
                    editing_.reset();
                    saved.empty() ? owner.removeQueued(id, thread_.id) : owner.updateQueued(id, thread_.id, saved);
                    rebuildQueue();
                });
            });
            vesk_controls::onEscape(*edit, [this] {
                later([this] {
                    editing_.reset();
                    rebuildQueue();
                });
            });
            row->append(*edit);
        } else {
            auto* text = tw::label(message.text, {"ink2", "queued-text"});
            text->set_hexpand(true);
            text->set_tooltip_text(message.text);
            row->append(*text);
        }
        row->append(*tw::label(message.isSteering ? "Next · after this step stops" : "Queued · after this step", {"ink3"}));

        auto group = Gio::SimpleActionGroup::create();
        std::string id = message.id;
        group->add_action("edit", [this, id] {
            later([this, id] {
                editing_ = id;
                rebuildQueue();
            });
        });
        group->add_action("send-now", [this, id] { later([this, id] { context_.workspace->hub().sendQueued(id, thread_.id); }); });
        group->add_action("remove", [this, id] { later([this, id] { context_.workspace->hub().removeQueued(id, thread_.id); }); });
        auto menu = Gio::Menu::create();
        menu->append("Edit", "queued.edit");
        if (!isBusy) menu->append("Send now", "queued.send-now");
        menu->append("Remove", "queued.remove");
        auto* actions = Gtk::make_managed<Gtk::MenuButton>();
        actions->add_css_class("plain");
        actions->set_has_frame(false);
        actions->set_icon_name("view-more-symbolic");
        actions->set_menu_model(menu);
        actions->insert_action_group("queued", group);
        accessibility::label(*actions, "Queued reply actions");
        row->append(*actions);
        queue_.append(*row);
    }
}

void ReplyBox::rebuildBar() {
    tw::clear(bar_);
    placeholder_.set_text(placeholder());
    accessibility::label(field_, "Reply to " + (context_.workspace ? context_.workspace->destinationName(thread_) : thread_.title));
    if (thread_.kind == AgentThread::Kind::page) {
        auto* fixed = tw::box(Gtk::Orientation::HORIZONTAL, 4, {"chip", "ink2"});
        fixed->append(*tw::symbol("eye", 11));
        fixed->append(*tw::label("Read only"));
        bar_.append(*fixed);
    } else {
        auto group = Gio::SimpleActionGroup::create();
        group->add_action("edit-files", [this] { later([this] { setAccess(AgentAccess::projectWrite); }); });
        group->add_action("read-only", [this] { later([this] { setAccess(AgentAccess::readOnly); }); });
        auto menu = Gio::Menu::create();
        auto picker = Gio::Menu::create();
        picker->append("Can edit files", "access.edit-files");
        picker->append("Read only", "access.read-only");
        menu->append_section("Access", picker);
        auto* label = tw::box(Gtk::Orientation::HORIZONTAL, 4, {"ink2"});
        label->append(*tw::symbol(accessSymbol(access_), 11));
        label->append(*tw::label(accessTitle(access_)));
        label->append(*tw::symbol("chevron.down", 8, {"ink3"}));
        auto* chip = Gtk::make_managed<Gtk::MenuButton>();
        chip->add_css_class("plain");
        chip->add_css_class("chip");
        chip->set_has_frame(false);
        chip->set_always_show_arrow(false);
        chip->set_child(*label);
        chip->set_menu_model(menu);
        chip->insert_action_group("access", group);
        accessibility::label(*chip, "Access, " + accessTitle(access_));
        bar_.append(*chip);
    }
    auto* agent = tw::box(Gtk::Orientation::HORIZONTAL, 4, {"agent", "ink2", "chip"});
    agent->append(*tw::symbol("terminal", 11));
    agent->append(*tw::label(displayName(thread_.provider)));
    bar_.append(*agent);
    bar_.append(*tw::spacer(6));
    bool empty = unicode::trimmed(text()).empty();
    if (busy() && !empty) bar_.append(*vesk_controls::keyhint("Alt+Return sends now", 11));
    send_ = vesk_controls::button(VeskButtonLabel{sendTitle_, std::nullopt, std::string("↩")},
                                  VeskButtonStyle{VeskButtonStyle::Kind::primary, VeskButtonStyle::Size::small});
    send_->set_sensitive(!empty && sendAllowed_ && !agentProblem());
    send_->set_focus_on_click(false);
    send_->signal_clicked().connect([this] { later([this] { submit(false); }); });
    bar_.append(*send_);
}

}  // namespace vesk
