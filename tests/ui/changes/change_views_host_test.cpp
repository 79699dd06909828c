// The change views where users reach them: the card in a thread's transcript, and the review in
// the threads layer over the card, opened by the card and closed by Escape.

#include "core/wallscreen/window_layout.h"
#include "ui/changes/change_review.h"
#include "ui/changes/change_set_view.h"
#include "ui/changes/change_views.h"
#include "ui/threads/threads_card_layer.h"
#include "ui/threads/threads_fixture.h"
#include "ui/threads/threads_panel.h"
#include "ui/transcript/change_set_row.h"
#include "ui/transcript/thread_stream.h"

namespace vesk::testing {
namespace {

// Returns the first widget of the type in depth-first order, the root itself included, or null
// when there is none.
template <typename T>
T* find(Gtk::Widget& widget) {
    if (auto* found = dynamic_cast<T*>(&widget)) return found;
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
        if (auto* found = find<T>(*child)) return found;
    return nullptr;
}

class ChangeViewsHost : public ThreadsFixture {
protected:
    // Stores a finished turn whose set is written by hand, so no git and no agent run is needed. A
    // date makes the set an undone one. It returns the thread's id first, then the turn's.
    std::pair<std::string, std::string> threadWithChanges(std::optional<Date> undoneAt = std::nullopt) {
        ChangeSet set;
        set.undoneAt = undoneAt;
        set.files = {{"src/cart.txt", ChangeSet::File::Status::modified, 1, 1, false,
                      "@@ -1 +1 @@\n-let total = 1\n+let total = 2\n", false}};
        // The counts are set by hand to match the patch above: one line out, one line in.
        set.additions = set.deletions = 1;
        AgentTurn turn;
        turn.id = newUUID();
        turn.prompt = "Fix the cart";
        turn.status = AgentTurn::Status::completed;
        turn.startedAt = now();
        turn.finishedAt = now();
        turn.items = {TranscriptItem(set)};
        AgentThread& thread = addThread("Fix the cart", (folder / "shop").string(), 60, {turn});
        return {thread.id, turn.id};
    }
};

TEST_F(ChangeViewsHost, TheTranscriptShowsTheCardWhoseReviewTheLayerShows) {
    // Set before the stream is built, so that the transcript's rows can be made as real cards.
    changeSetMaker() = change_views::card;
    auto [threadID, turnID] = threadWithChanges();
    auto* box = Gtk::make_managed<Gtk::Overlay>();
    auto* stream = Gtk::make_managed<ThreadStream>(context(), threadID, 0);
    box->set_child(*stream);
    // The layer lies over the stream and gets the function that makes the review. Both work on the
    // same workspace, which is how a click in the card reaches the layer.
    auto* layer = Gtk::make_managed<ThreadsCardLayer>(context(), change_views::review);
    box->add_overlay(*layer);
    show(*box, 1000, 700);

    ChangeSetView* card = nullptr;
    ASSERT_TRUE(runUntil([&] { return (card = find<ChangeSetView>(*stream)) != nullptr; }));
    EXPECT_EQ(card->title(), "1 file changed");
    g_signal_emit_by_name(card->reviewButton()->gobj(), "clicked");
    // The request is in the navigator as soon as the click returns, with no path because the
    // button stands for the whole turn. The layer builds its view from it later, hence the wait
    // below.
    EXPECT_EQ(workspace.threadsNavigator().review.get(), (ThreadsNavigator::Review{threadID, turnID, std::nullopt}));

    ChangeReview* review = nullptr;
    ASSERT_TRUE(runUntil([&] { return (review = find<ChangeReview>(*layer)) != nullptr; }));
    // With no path asked for, the review starts at the set's first file.
    EXPECT_EQ(review->current(), "src/cart.txt");
    review->activate_action("review.close");
    // The request is cleared at once, but the widget may take some turns of the main loop to go.
    // The pointer to it is not used after this.
    EXPECT_FALSE(workspace.threadsNavigator().review.get());
    EXPECT_TRUE(runUntil([&] { return find<ChangeReview>(*layer) == nullptr; }));
}

TEST_F(ChangeViewsHost, AnUndoneCardKeepsThePanelWithinItsNarrowestWidth) {
    changeSetMaker() = change_views::card;
    auto [threadID, turnID] = threadWithChanges(now());
    // Selected before the panel is made, so the panel opens on this thread.
    workspace.hub().selectedThreadID.set(threadID);
    auto* panel = Gtk::make_managed<ThreadsPanel>(context());
    show(*panel, static_cast<int>(WindowLayout::minPanelWidth), 700);
    ChangeSetView* card = nullptr;
    ASSERT_TRUE(runUntil([&] { return (card = find<ChangeSetView>(*panel)) != nullptr; }));
    EXPECT_EQ(card->title(), "Changes to 1 file undone");
    int minimum = 0, natural = 0, ignored = 0;
    panel->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    // GTK does not give a widget less than its minimum width, so a card that asked for more would
    // push the panel past the window's edge.
    EXPECT_LE(minimum, static_cast<int>(WindowLayout::minPanelWidth)) << "the close button stays in the window";
    screenshot(*panel, "threads-panel-undone-card");
}

}  // namespace
}  // namespace vesk::testing
