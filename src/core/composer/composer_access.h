#pragma once
// The note's edit access: the consent given for one destination, the footer's access kept to it,
// the access a follow-up keeps from its thread, and the access remembered for each project. The
// footer's access is the workspace's; the destination is the note's, asked through `Host`. Main
// loop only.

#include <optional>
#include <string>

#include "core/agents/anywhere_workspace.h"
#include "core/base/published.h"
#include "core/composer/edit_consent.h"
#include "core/files/preferences.h"
#include "core/records/agent_types.h"
#include "core/threads/agent_thread.h"

namespace vesk {

// What the access uses of the workspace: the footer's access, the preferences it remembers in and
// the catch-all folder, whose tasks may edit by default.
struct ComposerAccessServices {
    Published<AgentAccess>& access;
    Preferences& preferences;
    const AnywhereWorkspace& anywhere;
};

class ComposerAccess {
public:
    // What the access asks of the note about where the task goes.
    class Host {
    public:
        virtual ~Host() = default;
        // The thread a follow-up goes to, while there is one.
        virtual const AgentThread* accessThread() const = 0;
        // The project chosen by hand; none while the router picks or for a page question.
        virtual std::optional<std::string> chosenProject() const = 0;
        virtual bool asksAboutPage() const = 0;
        // The project the router shows for the note's text, while it does.
        virtual std::optional<std::string> shownProject() const = 0;
    };

    static constexpr const char* kPreference = "VeskComposerAccessByProject";

    ComposerAccess(Host& host, ComposerAccessServices services) : host_(host), services_(services) {}
    ComposerAccess(const ComposerAccess&) = delete;
    ComposerAccess& operator=(const ComposerAccess&) = delete;

    // The user picks the footer's access: edits are consented to for the destination (or the project
    // the router shows), read only withdraws the consent.
    void set(AgentAccess access);
    void toggle();
    // The start page asked "Allow edits in …?" for `project` and had `access` for an answer.
    void setForStart(const std::string& project, std::optional<AgentAccess> access);
    // The footer's access as far as the user consented to it for the destination.
    AgentAccess consented() const;
    // Turns the footer back to read only when the destination has no consent for edits.
    void keepToConsent();
    // A follow-up keeps its thread's access, edits included, unless the user picked one here.
    void followThread();
    // The user picks another thread to follow up: its access may be followed again.
    void forgetChoice() { chosenHere_ = false; }
    // A new draft: no consent and no choice of its own.
    void reset();
    const std::optional<std::string>& editsAllowedIn() const { return consent_.given(); }

    // The access last sent to the project (by its id); the catch-all folder edits by default.
    AgentAccess remembered(const std::string& id) const;
    // Keeps the footer's access for the project; a stored value that is not a map of strings is replaced.
    void remember(const std::optional<std::string>& id);

private:
    // What the consent is given for: a thread aimed at, a chosen project; none while the router
    // picks (it asks for the project it picks) or for a page question.
    std::optional<std::string> consentKey() const;
    // The access of the thread a follow-up goes to: its last turn's; none without a project thread.
    std::optional<AgentAccess> threadAccess() const;

    Host& host_;
    ComposerAccessServices services_;
    EditConsent consent_;
    bool chosenHere_ = false;
};

}  // namespace vesk
