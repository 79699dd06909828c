// The closed-tab stack on its own: entries leave by id or newest first, and the oldest go past the limit.

#include "core/browser/closed_tabs.h"
#include "support/testing.h"

namespace vesk::testing {
namespace {

// The one name serves as title, host and entry id, so a test can take an entry by the same word it
// later reads as its title. The tab's own id from fresh() plays no part in that.
ClosedTab closedTab(const std::string& name) {
    ClosedTab entry;
    entry.saved = SavedTab::fresh();
    entry.saved.title = name;
    entry.saved.url = "https://" + name + ".example/";
    entry.position.looseIndex = 2;
    entry.entryID = name;
    entry.closedAt = now();
    return entry;
}

// Reads the published summaries, not the entries, so a change that is made but not published shows
// up as a wrong string.
std::string titles(const ClosedTabs& stack) {
    std::string out;
    for (const auto& each : stack.summaries.get()) out += (out.empty() ? "" : " ") + each.title;
    return out;
}

TEST(ClosedTabs, EntriesLeaveByIdOrNewestFirst) {
    ClosedTabs stack;
    for (const char* name : {"a", "b", "c"}) stack.push(closedTab(name));
    EXPECT_EQ(titles(stack), "c b a");
    auto taken = stack.take("b");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->saved.title, "b");
    EXPECT_EQ(taken->position.looseIndex, 2) << "where it stood comes back with it";
    EXPECT_FALSE(stack.take("b")) << "an entry is taken once";
    EXPECT_EQ(stack.takeLast()->saved.title, "c");
    EXPECT_EQ(titles(stack), "a");
    EXPECT_EQ(stack.count(), 1);
    stack.clear();
    EXPECT_FALSE(stack.takeLast());
    EXPECT_EQ(stack.lastClosedAt(), std::nullopt);
    EXPECT_EQ(titles(stack), "");
}

TEST(ClosedTabs, TheOldestGoPastTheLimit) {
    ClosedTabs stack;
    // Pushes t0 up to t(kLimit + 1), two more than fit. So t0 and t1 drop out, t2 is the oldest
    // left and stands at the back, and the last one pushed is at the front.
    for (std::size_t i = 0; i < ClosedTabs::kLimit + 2; ++i) stack.push(closedTab("t" + std::to_string(i)));
    EXPECT_EQ(stack.count(), static_cast<int>(ClosedTabs::kLimit));
    EXPECT_EQ(stack.summaries.get().back().title, "t2");
    EXPECT_EQ(stack.summaries.get().front().title, "t" + std::to_string(ClosedTabs::kLimit + 1));
    EXPECT_FALSE(stack.take("t1"));
}

}  // namespace
}  // namespace vesk::testing
