// The since section's rows for each summary state, its facts line and its switch.
#include <gtest/gtest.h>

#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include "core/memory/fake_memory_page.h"
#include "core/memory/since_fixture.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "ui/card/since_section.h"
#include "ui/design/appearance_settings.h"

namespace vesk {
namespace {

using Kind = SinceVisitModel::SummaryState::Kind;

using testing::first;
using testing::labelTexts;
using testing::showsLabel;

// Shows the since section over the fixture's model and checks its labels, its switch and the
// crossfade between summaries. The tests write summary states straight into the model's pages and
// wait for the section to follow, while toggling the switch sends a change the other way, from
// widget to model. Appearance overrides are shared by the process, so both window tests drop
// theirs at the end. The last test needs no window, as it calls the section's static text
// functions directly.
class SinceSectionView : public testing::SinceFixture {};

TEST_F(SinceSectionView, ShowsEachSummaryStateAndItsActions) {
    auto t = tab("https://forum.example/t/rivers/7", testing::topic(2));
    revisit(t);
    // Set before the section is built, because showing the section is what moves the summary on.
    // With nothing available it ends at signIn.
    model->availability = [] { return IntelligenceAvailability::unavailable; };
    Gtk::Window window;
    bool closed = false;
    bool settings = false;
    auto* section = Gtk::make_managed<SinceSection>(*model, t, [&] { closed = true; }, [&] { settings = true; });
    section->set_size_request(332, -1);
    window.set_child(*section);
    window.present();
    ASSERT_TRUE(testing::runUntil([&] { return section->get_width() > 0; }));
    EXPECT_EQ(state(t).summary.kind, Kind::signIn) << "shown: the summary moved on";
    ASSERT_TRUE(testing::runUntil([&] { return showsLabel(*section, "Sign in to Claude Code or Codex to summarize what’s new."); }));
    auto shown = labelTexts(*section);
    // The time and AM are joined by a narrow no-break space, U+202F, so an expected text typed
    // with an ordinary space would not match.
    EXPECT_EQ(shown.at(0), "Since 3:00\u202FAM today");
    EXPECT_EQ(shown.at(1), "3 new posts · last read 3:00\u202FAM");

    struct Case {
        SinceVisitModel::SummaryState summary;
        std::string text;
        std::string name;
    };
    // The finished summary goes in with plain spaces and is expected back with a no-break space
    // before its last word, the same joining that keptTogether does below.
    const Case cases[] = {
        {{Kind::working, {}}, "Summarizing…", "loading"},
        {SinceVisitModel::SummaryState::done("Ann and Omar agreed the delta grows by sediment each spring flood."),
         "Ann and Omar agreed the delta grows by sediment each spring\u00A0flood.", "summary"},
        {{Kind::failed, {}}, "Couldn’t summarize just now.", "failed"},
    };
    for (const auto& c : cases) {
        // Only the summary of this tab's entry is replaced; the visit facts that the heading and
        // the facts line show stay as they were.
        model->pages.update([&](auto& all) { all[t->id()].summary = c.summary; });
        ASSERT_TRUE(testing::runUntil([&] { return showsLabel(*section, c.text); })) << c.name;
        for (bool dark : {false, true}) {
            AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
            testing::spin(150);
            testing::render(*section, testing::screenshotPath("since-" + c.name + (dark ? "-dark" : "-light") + ".png"));
        }
    }
    AppearanceSettings::shared().setOverride(std::nullopt);

    // The switch follows the model; Jump closes the popover first.
    auto page = pagesByTab[t->id()];
    // The fake page's count is set before the switch is turned on, so that the model's partCount
    // can come out as 2.
    page->freshParts = 2;
    auto* all = first<QuietToggle>(*section);
    ASSERT_TRUE(all);
    all->set_active(true);
    ASSERT_TRUE(testing::runUntil([&] { return state(t).highlightAll && state(t).partCount == 2; }));
    ASSERT_TRUE(testing::runUntil([&] {
        // Looked up afresh on each try, since a pointer taken before the state changed need not
        // still belong to the section.
        auto* now = first<QuietToggle>(*section);
        return now && now->get_active();
    }));
    // Neither the summary changes nor the switch may close the popover or open the settings.
    EXPECT_FALSE(closed);
    EXPECT_FALSE(settings);
}

TEST_F(SinceSectionView, ANewSummaryFadesOverTheOneBeforeUnderItsHeading) {
    auto t = tab("https://forum.example/t/rivers/7", testing::topic(2));
    revisit(t);
    model->availability = [] { return IntelligenceAvailability::unavailable; };
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = reduced});
        // The model outlives the loop's window, and the first pass leaves its summary done.
        // Without going back to working, the second pass would have no loading row to fade out.
        model->pages.update([&](auto& all) { all[t->id()].summary = {Kind::working, {}}; });
        Gtk::Window window;
        auto* section = Gtk::make_managed<SinceSection>(*model, t);
        section->set_size_request(332, -1);
        window.set_child(*section);
        window.present();
        ASSERT_TRUE(testing::runUntil([&] { return showsLabel(*section, "Summarizing…"); }));
        auto* heading = first<Gtk::Label>(*section);
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->get_text(), "Since 3:00\u202FAM today");
        // The accessible role lets a screen reader reach this label as a heading and not just as
        // text.
        EXPECT_EQ(heading->get_accessible_role(), Gtk::Accessible::Role::HEADING);

        model->pages.update([&](auto& all) { all[t->id()].summary = SinceVisitModel::SummaryState::done("The delta grows."); });
        ASSERT_TRUE(testing::runUntil([&] { return showsLabel(*section, "The delta\u00A0grows."); }));
        auto* swap = first<Gtk::Stack>(*section);
        ASSERT_NE(swap, nullptr);
        // Reduced motion shortens the fade from 180 to 150 milliseconds but does not remove it;
        // the type stays a crossfade either way.
        EXPECT_EQ(swap->get_transition_duration(), reduced ? 150u : 180u);
        EXPECT_EQ(swap->get_transition_type(), Gtk::StackTransitionType::CROSSFADE);
        // During a crossfade the stack holds the old row and the new one together. This has to be
        // read straight after the new text turns up, before the loop runs long enough to end the
        // fade.
        EXPECT_TRUE(swap->get_transition_running() && showsLabel(*section, "Summarizing…")) << "the loading row fades out";
        EXPECT_TRUE(testing::runUntil([&] { return !showsLabel(*section, "Summarizing…"); }, 2000)) << "and goes";
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

TEST(SinceSectionText, FactsLineAndTheLastWordKeptWithItsNeighbour) {
    // The pair holds when the page was last read and for how long. With no duration, as in the
    // next case, the text stops after the link.
    EXPECT_EQ(SinceSection::factsMarkup("2 new comments", {"yesterday 9:05 PM", "2 min"}),
              "2 new comments · last read <a href=\"vesk-since://history\">yesterday 9:05 PM</a> for 2 min");
    // The result is markup, so an ampersand in the facts has to be escaped or the label could not
    // parse it.
    EXPECT_EQ(SinceSection::factsMarkup("Updated in 1 place & more", {"9:41 AM", std::nullopt}),
              "Updated in 1 place &amp; more · last read <a href=\"vesk-since://history\">9:41 AM</a>");
    // Only the last space becomes a no-break one, so a wrapped text never ends in a line of one
    // short word. A text without a space comes back unchanged.
    EXPECT_EQ(SinceSection::keptTogether("one two three"), "one two\u00A0three");
    EXPECT_EQ(SinceSection::keptTogether("single"), "single");
}

}  // namespace
}  // namespace vesk
