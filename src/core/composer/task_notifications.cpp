/*
 * Compares each new thread list of the hub with what was seen before and turns finished turns into
 * notices. bind subscribes, threadsChanged keeps the seen map and decides whether to post, and
 * notices and notice work out the content from their arguments alone. A notice goes to `post` when
 * that is set and otherwise to the desktop, and respond routes the user's click back to a thread.
 */
#include "core/composer/task_notifications.h"

#include <gio/gio.h>

#include "core/atwork/at_work.h"
#include "core/base/main_loop.h"

namespace vesk {

TaskNotifications& TaskNotifications::shared() {
    static TaskNotifications instance;
    return instance;
}

void TaskNotifications::bind(AgentHub& hub, Name name) {
    // Drops the old subscription and the seen map first, so threads of another hub are not
    // compared with the new one's.
    unbind();
    hub_ = &hub;
    name_ = std::move(name);
    observation_ += hub.threads.observe([this] {
        main_loop::post(life_.guard([this] {
            // This runs later than the change that queued it: unbind may have cleared hub_ by
            // then, and the list read is the current one, not the one at the time of the change.
            if (!hub_ || !hub_->isLoaded.get()) return;
            threadsChanged(hub_->threads.get());
        }));
    });
}

void TaskNotifications::unbind() {
    observation_.cut();
    hub_ = nullptr;
    // With no seen map, the next list becomes the baseline and yields no notices.
    seen_.reset();
}

int TaskNotifications::questions(const std::vector<TranscriptItem>& transcript) {
    return AtWorkModel::questions(transcript);
}

std::string TaskNotifications::firstLine(const std::optional<std::string>& text) { return AtWorkModel::firstLine(text); }

// Takes the last question call of the turn, as earlier ones may have been answered. From its input
// it reads the first entry of "questions", then a "question" at the top level; nothing tells
// notice to fall back to the last assistant message.
std::optional<std::string> TaskNotifications::question(const AgentTurn& turn) {
    const ToolCall* last = nullptr;
    for (const auto& item : turn.items) {
        if (const auto* call = item.toolCall(); call && call->name == kQuestionTool) last = call;
    }
    if (!last) return std::nullopt;
    auto input = json::parse(last->inputPreview);
    if (!input || !input->is_object()) return std::nullopt;
    const Json& list = json::array(*input, "questions");
    if (!list.empty() && list[0].is_object()) {
        if (auto text = json::optionalString(list[0], "question")) return text;
    }
    return json::optionalString(*input, "question");
}

// The order sets the priority: an open question wins over denied permissions, and both win over
// "done", though the turn itself has completed in each case.
std::optional<TaskNotifications::Notice> TaskNotifications::notice(const AgentThread& thread, const AgentTurn& turn,
                                                                   const std::string& name) {
    int asked = questions(turn.items);
    if (asked >= 1) {
        auto body = question(turn);
        if (!body) {
            std::optional<std::string> last;
            for (const auto& item : turn.items) {
                if (const auto* message = item.assistantText()) last = message->text;
            }
            body = firstLine(last);
        }
        return Notice{thread.id, Notice::Kind::needsYou, name + " asks", *body};
    }
    if (turn.usage && turn.usage->permissionDenials >= 1) {
        std::int64_t denials = turn.usage->permissionDenials;
        // With 3 denials the body reads "title · 3 actions to allow"; with 1 it says "1 action".
        std::string actions = denials == 1 ? "1 action" : std::to_string(denials) + " actions";
        return Notice{thread.id, Notice::Kind::needsYou, name + " needs your approval",
                      thread.title + " · " + actions + " to allow"};
    }
    std::string body = thread.title + " is done";
    for (const auto& item : turn.items) {
        if (const auto* changes = item.changeSet()) {
            if (!changes->files.empty()) {
                std::size_t files = changes->files.size();
                body += " · " + std::to_string(files) + (files == 1 ? " file" : " files") + " changed";
            }
            // The first change set decides, even when it lists no files; later ones are not added
            // up.
            break;
        }
    }
    return Notice{thread.id, Notice::Kind::done, name, body};
}

std::pair<std::vector<TaskNotifications::Notice>, TaskNotifications::SeenMap>
TaskNotifications::notices(const std::optional<SeenMap>& previous, const std::vector<AgentThread>& threads,
                           const Name& name) {
    std::vector<Notice> list;
    SeenMap next;
    for (const auto& thread : threads) {
        if (thread.turns.empty()) continue;
        const AgentTurn& turn = thread.turns.back();
        // The map is built anew from the current list, so threads that are gone or have no turns
        // drop out of it.
        next[thread.id] = Seen{turn.id, turn.status};
        if (!previous) continue;
        auto before = previous->find(thread.id);
        // Needs the same turn seen running and now completed. Seen {t1, running} and now {t1,
        // completed} gives a notice; a turn t2 that began and ended between two looks gives none,
        // nor does t1 on the next look.
        if (before == previous->end() || before->second.turnID != turn.id ||
            before->second.status != AgentTurn::Status::running || turn.status != AgentTurn::Status::completed) {
            continue;
        }
        if (turn.origin == AgentTurn::Origin::log) continue;
        if (auto made = notice(thread, turn, name ? name(thread) : "")) list.push_back(*made);
    }
    return {list, next};
}

void TaskNotifications::threadsChanged(const std::vector<AgentThread>& threads) {
    auto [list, next] = notices(seen_, threads, name_);
    // Stored before the active check, so a task that finishes while a window is active is not
    // announced later.
    seen_ = std::move(next);
    if (isAppActive && isAppActive()) return;
    for (const auto& each : list) {
        if (post) {
            post(each);
        } else {
            postToDesktop(each);
        }
    }
}

void TaskNotifications::respond(const std::string& threadID, bool answerButton) {
    if (threadID.empty()) return;
    if (answerButton) {
        if (answer) answer(threadID);
    } else if (openThread) {
        openThread(threadID);
    }
}

void TaskNotifications::postToDesktop(const Notice& notice) {
    GApplication* application = g_application_get_default();
    // Sending needs a registered application; without one the notice is dropped.
    if (!application || !g_application_get_is_registered(application)) return;
    GNotification* notification = g_notification_new(notice.title.c_str());
    g_notification_set_body(notification, notice.body.c_str());
    g_notification_set_category(notification, notice.kind == Notice::Kind::done ? kDoneCategory : kNeedsYouCategory);
    g_notification_set_default_action_and_target(notification, (std::string("app.") + kOpenThreadAction).c_str(), "s",
                                                  notice.threadID.c_str());
    if (notice.kind == Notice::Kind::needsYou) {
        g_notification_add_button_with_target(notification, "Answer", (std::string("app.") + kAnswerThreadAction).c_str(),
                                              "s", notice.threadID.c_str());
    }
    // GIO replaces a shown notification that has the same id. For thread t7, a second question
    // replaces "t7-ask" and leaves "t7-done" in place.
    std::string identifier = notice.threadID + (notice.kind == Notice::Kind::done ? "-done" : "-ask");
    g_application_send_notification(application, identifier.c_str(), notification);
    // Sending does not take over this reference, so it is released here.
    g_object_unref(notification);
}

}  // namespace vesk
