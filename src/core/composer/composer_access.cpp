/*
 * Ties the workspace's edit access to a consent given for one key, either a thread or a project.
 * Choosing an access here updates the consent and then the published value; `consented` reads that
 * value back through the consent for the current key, and `keepToConsent` writes any difference to
 * the footer. A choice made here also stops `followThread` from taking over the thread's access
 * until `reset` or `forgetChoice`. The per-project memory is separate and never touches the
 * consent.
 */
#include "core/composer/composer_access.h"

#include <algorithm>

#include "core/base/json.h"

namespace vesk {

void ComposerAccess::set(AgentAccess access) {
    chosenHere_ = true;
    auto key = consentKey();
    // An automatic destination's choice is for the project the router shows for the text.
    if (!key) key = host_.shownProject();
    if (key && access == AgentAccess::projectWrite) consent_.give(*key);
    else consent_.withdraw();
    // Published after the consent is settled, so an observer that asks `consented` at once sees
    // the new state.
    services_.access.set(access);
}

void ComposerAccess::toggle() {
    set(services_.access.get() == AgentAccess::projectWrite ? AgentAccess::readOnly : AgentAccess::projectWrite);
}

void ComposerAccess::setForStart(const std::string& project, std::optional<AgentAccess> access) {
    services_.access.set(access.value_or(AgentAccess::readOnly));
    chosenHere_ = true;
    if (access == AgentAccess::projectWrite) consent_.give(project);
}

std::optional<std::string> ComposerAccess::consentKey() const {
    // The prefix keeps a thread's key from matching a project with the same id. A thread takes
    // precedence over a chosen project.
    if (const AgentThread* thread = host_.accessThread()) return "thread:" + thread->id;
    return host_.chosenProject();
}

AgentAccess ComposerAccess::consented() const {
    if (host_.asksAboutPage()) return AgentAccess::readOnly;
    auto key = consentKey();
    // With no key there is no destination to hold the consent against, so the footer's access
    // passes unchanged.
    return key ? consent_.access(services_.access.get(), *key) : services_.access.get();
}

void ComposerAccess::keepToConsent() {
    if (services_.access.get() != consented()) services_.access.set(consented());
}

std::optional<AgentAccess> ComposerAccess::threadAccess() const {
    const AgentThread* thread = host_.accessThread();
    if (!thread || thread->kind != AgentThread::Kind::project || thread->turns.empty()) return std::nullopt;
    return thread->turns.back().access;
}

void ComposerAccess::followThread() {
    if (chosenHere_) return;
    auto access = threadAccess();
    if (!access) return;
    // Edits were allowed for the thread when it was sent; its reply box shows them and keeps them.
    if (auto key = consentKey(); key && *access == AgentAccess::projectWrite) consent_.give(*key);
    if (services_.access.get() != *access) services_.access.set(*access);
}

void ComposerAccess::reset() {
    consent_.withdraw();
    chosenHere_ = false;
}

AgentAccess ComposerAccess::remembered(const std::string& id) const {
    Json stored = services_.preferences.get<Json>(kPreference, Json());
    // A missing entry, a non-string value or an unknown access name all end in the default below.
    if (stored.is_object()) {
        if (auto raw = json::optionalString(stored, id)) {
            if (auto access = agentAccess(*raw)) return *access;
        }
    }
    return id == services_.anywhere.root().string() ? AgentAccess::projectWrite : AgentAccess::readOnly;
}

void ComposerAccess::remember(const std::optional<std::string>& id) {
    if (!id) return;
    Json stored = services_.preferences.get<Json>(kPreference, Json());
    // One value that is not a string discards the whole map, the other projects' entries included;
    // an empty object passes and is kept.
    bool strings = stored.is_object() &&
                   std::all_of(stored.begin(), stored.end(), [](const Json& value) { return value.is_string(); });
    if (!strings) stored = Json::object();
    stored[*id] = std::string(rawValue(services_.access.get()));
    services_.preferences.setJson(kPreference, stored);
}

}  // namespace vesk
