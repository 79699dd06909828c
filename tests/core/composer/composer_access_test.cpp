// The note's edit access on its own, over a note that only says where the task goes: which
// destination a consent counts for, what a follow-up keeps from its thread, and what is remembered
// per project, also over a damaged stored value.
#include "core/composer/composer_access.h"

#include <gtest/gtest.h>

#include "support/testing.h"

namespace vesk {
namespace {

// The host is plain fields that a test changes directly, so the access object sees a new
// destination the next time it asks.
struct Note : ComposerAccess::Host {
    std::optional<AgentThread> thread;
    std::optional<std::string> chosen;
    bool page = false;
    std::optional<std::string> shown;
    // Points into the optional held here, so the pointer must not be kept across a change of
    // thread.
    const AgentThread* accessThread() const override { return thread ? &*thread : nullptr; }
    std::optional<std::string> chosenProject() const override { return chosen; }
    bool asksAboutPage() const override { return page; }
    std::optional<std::string> shownProject() const override { return shown; }
};

// Makes a project thread with at most one turn. Passing no access leaves the thread without turns,
// which is different from a turn that was read only.
AgentThread projectThread(const std::string& id, std::optional<AgentAccess> lastTurn) {
    AgentThread thread;
    thread.id = id;
    thread.kind = AgentThread::Kind::project;
    if (lastTurn) {
        AgentTurn turn;
        turn.access = *lastTurn;
        thread.turns.push_back(turn);
    }
    return thread;
}

class ComposerAccessTest : public ::testing::Test {
protected:
    testing::TempFolder temp;
    Preferences preferences{temp / "preferences.json"};
    AnywhereWorkspace anywhere{temp / "Anywhere"};
    Published<AgentAccess> footer{AgentAccess::readOnly};
    Note note;
    // Declared last because it is built from the note, the footer, the preferences and the
    // workspace. Members are constructed in declaration order and destroyed in reverse, so these
    // exist before it and outlive it.
    ComposerAccess access{note, {footer, preferences, anywhere}};
};

// Consent belongs to the place it was given for. Moving the task elsewhere drops what is sent to
// read only, even though the user did allow edits before.
TEST_F(ComposerAccessTest, EditsCountOnlyForTheDestinationTheyWereAllowedFor) {
    struct Case {
        const char* name;
        std::function<void(Note&)> then;  // where the task goes after edits were allowed for /a
        AgentAccess sent;
    };
    // Each case starts with edits allowed for /a. Choosing /b, asking about a page or entering a
    // thread no longer matches that consent, while clearing the choice keeps it, since no other
    // destination has been named.
    const Case cases[] = {
        {"the same project", [](Note&) {}, AgentAccess::projectWrite},
        {"another project", [](Note& n) { n.chosen = "/b"; }, AgentAccess::readOnly},
        {"a page question", [](Note& n) { n.page = true; }, AgentAccess::readOnly},
        {"a thread of the project", [](Note& n) { n.thread = projectThread("t", std::nullopt); },
         AgentAccess::readOnly},
        {"the router's pick", [](Note& n) { n.chosen.reset(); }, AgentAccess::projectWrite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The note is overwritten in place because the access object holds on to this very
        // instance.
        note = Note{};
        note.chosen = "/a";
        // Clears the consent left by the previous case. The destination must already be set when
        // edits are allowed on the next line, because that is what the consent is tied to.
        access.reset();
        access.set(AgentAccess::projectWrite);
        EXPECT_EQ(access.editsAllowedIn(), std::optional<std::string>("/a"));
        c.then(note);
        EXPECT_EQ(access.consented(), c.sent);
    }
}

TEST_F(ComposerAccessTest, TheFooterFallsBackToReadOnlyWithoutConsent) {
    // Setting the footer directly goes round the access object, so the value is write but no
    // consent stands behind it.
    footer.set(AgentAccess::projectWrite);  // remembered from an earlier task: no consent
    note.chosen = "/a";
    access.keepToConsent();
    EXPECT_EQ(footer.get(), AgentAccess::readOnly);

    note.chosen.reset();
    // With nothing chosen by hand, the project on show is the destination, so the consent is
    // recorded for /routed. Choosing the same path afterwards still matches it.
    note.shown = "/routed";
    access.set(AgentAccess::projectWrite);
    note.chosen = "/routed";  // picked by hand afterwards, the router's project still has the consent
    access.keepToConsent();
    EXPECT_EQ(footer.get(), AgentAccess::projectWrite);

    access.set(AgentAccess::readOnly);
    EXPECT_EQ(access.editsAllowedIn(), std::nullopt) << "read only withdraws the consent";
}

TEST_F(ComposerAccessTest, AFollowUpKeepsItsThreadsAccessUnlessChosenHere) {
    // The access comes from the thread's turn: its projectWrite reaches the footer and also counts
    // as consent, without the user setting anything here.
    note.thread = projectThread("t1", AgentAccess::projectWrite);
    access.followThread();
    EXPECT_EQ(footer.get(), AgentAccess::projectWrite);
    EXPECT_EQ(access.consented(), AgentAccess::projectWrite) << "the thread's edits are consented to";

    // An explicit choice outlives the move from t1 to t2, so the write access of the new thread is
    // not picked up until the choice is forgotten.
    access.set(AgentAccess::readOnly);
    note.thread = projectThread("t2", AgentAccess::projectWrite);
    access.followThread();
    EXPECT_EQ(footer.get(), AgentAccess::readOnly) << "the user's own choice stays";

    access.forgetChoice();
    access.followThread();
    EXPECT_EQ(footer.get(), AgentAccess::projectWrite);

    // The footer still holds the write access taken from t2. With no turn to follow, t3 leaves it
    // alone instead of resetting it to read only.
    note.thread = projectThread("t3", std::nullopt);
    access.forgetChoice();
    access.followThread();
    EXPECT_EQ(footer.get(), AgentAccess::projectWrite) << "a thread without turns changes nothing";
}

TEST_F(ComposerAccessTest, TheStartPageAnswerSetsTheFooterAndItsConsent) {
    note.chosen = "/a";
    // No answer is treated as read only, so the footer ends up with a definite value either way.
    access.setForStart("/a", std::nullopt);
    EXPECT_EQ(footer.get(), AgentAccess::readOnly);
    access.setForStart("/a", AgentAccess::projectWrite);
    EXPECT_EQ(access.consented(), AgentAccess::projectWrite);
    // The thread's last turn was read only and would lower the footer if it were followed. It is
    // not, because the start page answer has the same standing as a choice made in the note.
    note.thread = projectThread("t", AgentAccess::readOnly);
    access.followThread();
    EXPECT_EQ(footer.get(), AgentAccess::projectWrite) << "an answer counts as chosen here";
}

// A missing or unreadable entry falls back to a default that depends on the folder: read only for
// ordinary projects, write for the catch-all folder.
TEST_F(ComposerAccessTest, RemembersPerProjectAndReplacesADamagedStore) {
    std::string home = anywhere.root().string();
    EXPECT_EQ(access.remembered("/a"), AgentAccess::readOnly);
    EXPECT_EQ(access.remembered(home), AgentAccess::projectWrite) << "the catch-all folder edits by default";

    // The value stored is the footer's current one, so it has to be set before remember is called.
    footer.set(AgentAccess::projectWrite);
    access.remember("/a");
    // Without a project there is no path to store under, and the checks below confirm that /a
    // keeps its entry and /b keeps its default.
    access.remember(std::nullopt);
    EXPECT_EQ(access.remembered("/a"), AgentAccess::projectWrite);
    EXPECT_EQ(access.remembered("/b"), AgentAccess::readOnly);

    // Four kinds of damage: a bare string instead of an object, a number as the value, a word that
    // names no access, and an array.
    const Json damaged[] = {Json("projectWrite"), Json{{"/a", 3}}, Json{{"/a", "sometimes"}}, Json::array()};
    for (const auto& stored : damaged) {
        SCOPED_TRACE(stored.dump());
        preferences.setJson(ComposerAccess::kPreference, stored);
        EXPECT_EQ(access.remembered("/a"), AgentAccess::readOnly) << "a damaged value reads as the default";
        EXPECT_EQ(access.remembered(home), AgentAccess::projectWrite);
    }
    // One value that is not a string spoils the whole store, so writing /b also discards the
    // well-formed entry for /c and leaves /b alone.
    preferences.setJson(ComposerAccess::kPreference, Json{{"/a", 3}, {"/c", "projectWrite"}});
    footer.set(AgentAccess::readOnly);
    access.remember("/b");
    Json stored = preferences.get<Json>(ComposerAccess::kPreference, Json());
    EXPECT_EQ(stored, (Json{{"/b", "readOnly"}})) << "a store of other than strings starts afresh";
}

}  // namespace
}  // namespace vesk
