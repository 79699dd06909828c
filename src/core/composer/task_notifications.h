#pragma once
// Tells the user, through desktop notifications, when a task made in the browser is done or needs
// an answer: watches the hub's threads and notices a latest turn going from running to completed
// while no browser window is active. A click opens the thread; a needs-you notification has an
// "Answer" button that opens the thread with its reply box focused. Main thread only.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/lifetime.h"
#include "core/threads/agent_hub.h"
#include "core/threads/agent_thread.h"

namespace vesk {

class TaskNotifications {
public:
    struct Seen {
        std::string turnID;
        AgentTurn::Status status = AgentTurn::Status::running;
        bool operator==(const Seen&) const = default;
    };
    struct Notice {
        enum class Kind { done, needsYou };
        std::string threadID;
        Kind kind = Kind::done;
        std::string title;
        std::string body;
        bool operator==(const Notice&) const = default;
    };
    using Name = std::function<std::string(const AgentThread&)>;
    using SeenMap = std::map<std::string, Seen>;

    // Where notices go; the application's desktop notifications unless replaced.
    using Post = std::function<void(const Notice&)>;

    static constexpr const char* kDoneCategory = "VeskTaskDone";
    static constexpr const char* kNeedsYouCategory = "VeskTaskNeedsYou";
    static constexpr const char* kQuestionTool = "AskUserQuestion";
    // The application actions a notification's click and button name; their target is the thread id.
    static constexpr const char* kOpenThreadAction = "open-thread";
    static constexpr const char* kAnswerThreadAction = "answer-thread";

    static TaskNotifications& shared();

    std::function<void(const std::string& threadID)> openThread;
    std::function<void(const std::string& threadID)> answer;
    // Whether a browser window is the active one.
    std::function<bool()> isAppActive = [] { return true; };
    Post post;

    // Watches the hub; nothing is posted before the hub has loaded and been seen once.
    void bind(AgentHub& hub, Name name);
    void unbind();

    static std::pair<std::vector<Notice>, SeenMap> notices(const std::optional<SeenMap>& previous,
                                                           const std::vector<AgentThread>& threads, const Name& name);
    static std::optional<Notice> notice(const AgentThread& thread, const AgentTurn& turn, const std::string& name);
    static std::optional<std::string> question(const AgentTurn& turn);
    static int questions(const std::vector<TranscriptItem>& transcript);
    // The first non-empty line, trimmed of blanks and full stops; "the agent exited" without one.
    static std::string firstLine(const std::optional<std::string>& text);
    // A click or the "Answer" button; `answerButton` opens the thread with its reply focused.
    void respond(const std::string& threadID, bool answerButton);

    // Posts through the application's desktop notifications.
    static void postToDesktop(const Notice& notice);

private:
    void threadsChanged(const std::vector<AgentThread>& threads);

    AgentHub* hub_ = nullptr;
    Name name_;
    std::optional<SeenMap> seen_;
    Subscriptions observation_;
    Lifetime life_;
};

}  // namespace vesk
