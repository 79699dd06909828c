// The start page's smaller views, each in a window of its own: today's kept passage, the facts
// line, the organize control with its caption and undo toast, and a kept card's changing text.

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "core/browser/window_fixture.h"
#include "core/files/private_files.h"
#include "core/grouping/grouping_fixture.h"
#include "core/memory/kept_passages_model.h"
#include "core/startpagescreen/start_fixtures.h"
#include "core/toasts/toast_center.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/design/appearance_settings.h"
#include "ui/startpage/facts_line.h"
#include "ui/startpage/kept_passage_line.h"
#include "ui/startpage/organize_control.h"
#include "ui/startpage/start_card_rows.h"

namespace vesk {
namespace {

using testing::runUntil;

// A view shown in a window, given exactly `width`, however wide it would be.
struct Shown {
    // The window is destroyed by the destructor. In the tests the view is declared before its
    // `Shown`, so it outlives the window it sits in.
    Gtk::Window window;
    Gtk::ScrolledWindow frame;

    Shown(Gtk::Widget& view, int width) {
        frame.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::NEVER);
        // Lets the frame follow the view's height, which the tests need in order to see a line
        // take up no room.
        frame.set_propagate_natural_height(true);
        frame.set_size_request(width, -1);
        // Aligned to the start so that the frame is not stretched to the window, which is opened
        // 40 points wider than the frame.
        frame.set_halign(Gtk::Align::START);
        frame.set_valign(Gtk::Align::START);
        frame.set_child(view);
        window.set_child(frame);
        window.set_default_size(width + 40, 200);
        window.present();
        // A constructor cannot use the fatal assertions, which return from the function, so a
        // failure here is recorded and the test carries on.
        EXPECT_TRUE(runUntil([&] { return view.get_mapped() && view.get_width() > 0; }));
    }
    ~Shown() { window.destroy(); }
};

// Where `widget` sits in `space`; nothing while it is not laid out there.
std::optional<graphene_rect_t> bounds(Gtk::Widget& widget, Gtk::Widget& space) {
    graphene_rect_t out;
    if (!gtk_widget_compute_bounds(widget.gobj(), space.gobj(), &out)) return std::nullopt;
    return out;
}

// Renders the window in light and in dark when screenshots are asked for.
void screens(Gtk::Window& window, const std::string& name) {
    const auto light = testing::screenshotPath(name + "-light.png");
    // An empty path means no screenshots were asked for.
    if (light.empty()) return;
    testing::render(window, light);
    // The override changes the shared appearance, and the window has to be laid out and drawn
    // again before the second picture, or it could still show the light one.
    AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = true});
    ASSERT_TRUE(testing::laidOutAndDrawn(window));
    testing::render(window, testing::screenshotPath(name + "-dark.png"));
    AppearanceSettings::shared().setOverride(std::nullopt);
}

KeptPassage passage(std::string quote, std::string url, Date keptAt) {
    KeptPassage made;
    // A fresh ID each time, so two passages with the same quote remain separate entries.
    made.id = newUUID();
    made.url = std::move(url);
    made.title = "Essay";
    made.quote = std::move(quote);
    made.createdAt = keptAt;
    return made;
}

// The order of the fields matters: both paths are derived from `support`, and `filter` refers to
// `detector`. The model reads the time through `clock`, so a test decides what today is.
class KeptLine : public ::testing::Test {
protected:
    testing::TempFolder support;
    std::filesystem::path library = support.path() / "Library";
    SensitivePageDetector detector;
    ModelInputFilter filter{detector};
    Preferences preferences{support.path() / "preferences.json"};
    Date clock = *parseISO8601("2026-12-17T10:00:00Z");
    std::unique_ptr<KeptPassagesModel> model;

    // Writes the passages to the folder first, then builds a model that opens the same folder for
    // itself. Starting ends in a callback, so this waits for it. A second call replaces the model,
    // and whatever refers to the old one has to be gone by then.
    void make(std::vector<KeptPassage> stored) {
        KeptPassages store(library);
        for (const auto& each : stored) store.add(each);
        model = std::make_unique<KeptPassagesModel>(std::make_unique<KeptPassages>(library), filter, preferences,
                                                    Calendar::utc(), [this] { return clock; });
        bool started = false;
        model->start([&] { started = true; });
        ASSERT_TRUE(runUntil([&] { return started; }));
    }
};

TEST_F(KeptLine, ShowsTodaysPassageOnceShownAndTakesNoHeightWithout) {
    testing::Window window("- a", {}, "-");
    {
        // This part has a block of its own so that the line and its window are destroyed before
        // the next `make` replaces the model they refer to.
        make({});
        KeptPassageLine line(*model, window.model, true);
        Shown shown(line, 600);
        EXPECT_FALSE(line.showsPassage());
        EXPECT_EQ(line.get_height(), 0);
    }

    // A passage kept a month ago is due; showing the line is what picks it.
    make({passage("Rivers carry their sediment\n  all the way down.", "https://www.example.com/essay",
                  *parseISO8601("2026-11-10T09:00:00Z"))});
    EXPECT_FALSE(model->today.get()) << "nothing is picked before a view asks";
    KeptPassageLine due(*model, window.model, true);
    Shown dueShown(due, 600);
    ASSERT_TRUE(runUntil([&] { return due.showsPassage() && due.get_height() > 0; }));
    // The comparison stops before the part that tells when the passage was kept. The line break
    // and the spaces in the quote have become one space, and the address is cut to its host
    // without "www".
    const std::string text = due.text().label().get_text();
    EXPECT_EQ(text.substr(0, text.find(" \u00B7 kept ")),
              "\u201CRivers carry their sediment all the way down.\u201D \u00B7 example.com");

    // The close button shows for the keyboard, and hides the passage until tomorrow.
    EXPECT_EQ(due.closeOpacity(), 0);
    due.hideButton().grab_focus();
    EXPECT_TRUE(runUntil([&] { return due.closeOpacity() == 1; }));
    // Waits for the fade to end, so that the pictures do not catch it halfway.
    ASSERT_TRUE(runUntil([&] { return due.settled(); }));
    screens(dueShown.window, "start-kept-line");
    due.hideButton().activate();
    // Two steps are awaited in turn: the model lets go of today's passage, then the line gives up
    // its height.
    EXPECT_TRUE(runUntil([&] { return !model->today.get(); }));
    EXPECT_TRUE(runUntil([&] { return !due.showsPassage() && due.get_height() == 0; }));
}

TEST_F(KeptLine, CutsALongLineToTheRoomLeftBesideTheCloseButton) {
    // Nothing is stored, so the passage shown is just what the loop puts into `today`.
    make({});
    testing::Window window("- a", {}, "-");
    KeptPassageLine line(*model, window.model, false);
    Shown shown(line, 300);
    struct Case {
        const char* name;
        std::string quote;
        bool fades;
    };
    // The second quote, 90 wide letters and a last word, cannot fit in 300 points, so its end has
    // to fade out.
    const Case cases[] = {
        {"short", "Short.", false},
        {"long", std::string(90, 'w') + " end", true},
    };
    for (const auto& each : cases) {
        model->today.set(passage(each.quote, "https://example.com/", clock));
        ASSERT_TRUE(runUntil([&] { return line.showsPassage() && line.text().get_width() > 0; })) << each.name;
        ASSERT_TRUE(testing::laidOutAndDrawn(line));
        // The width the whole text would need, which a short line is given in full.
        const int textWidth = line.text().textWidth();
        EXPECT_EQ(line.text().fades(), each.fades) << each.name;
        // A cut line ends `kCloseRoom` short of the 300 points, leaving that room for the close
        // button; a short one is no wider than its text.
        EXPECT_EQ(line.text().get_width(), each.fades ? 300 - KeptPassageLine::kCloseRoom : textWidth) << each.name;
        // The part that can be pressed ends with the text, so the empty space after a short quote
        // does not open the page.
        EXPECT_EQ(line.passageButton().get_width(), line.text().get_width()) << each.name;
        auto close = bounds(line.hideButton(), line);
        ASSERT_TRUE(close);
        EXPECT_LE(close->origin.x + close->size.width, 300) << each.name;
        if (each.fades) screens(shown.window, "start-kept-line-cut");
    }
}

TEST_F(KeptLine, OpensInTheEmptyStartTabOrInANewTab) {
    make({});
    const KeptPassage kept = passage("Floods rebuild the banks.", "https://example.com/essay", clock);
    // The active tab is the empty start tab, which is to be reused.
    testing::Window start("- a", {}, "-");
    const auto startTab = start.model->active();
    KeptPassageLine::open(*model, *start.model, kept);
    EXPECT_EQ(start.model->active(), startTab);
    // Takes the address asked for while there is one, and otherwise the tab's own, so the check
    // does not depend on how far loading has come.
    EXPECT_EQ(startTab->requestedURL.get().value_or(startTab->url.get()), kept.url);

    // Here a real page is active, so the passage must go into a third tab and leave the page where
    // it was.
    testing::Window reading("a b", {}, "a");
    const auto page = reading.model->active();
    KeptPassageLine::open(*model, *reading.model, kept);
    ASSERT_NE(reading.model->active(), page);
    EXPECT_EQ(reading.model->tabs.get().size(), 3u);
    const auto made = reading.model->active();
    EXPECT_EQ(made->requestedURL.get().value_or(made->url.get()), kept.url);
    EXPECT_EQ(page->url.get(), "https://a.example/");
}

TEST(FactsLine, LinksFactsWithThreadsAndBreaksAtTheDots) {
    std::vector<std::string> opened;
    FactsLine line([&](const std::string& id) { opened.push_back(id); });
    Shown shown(line, 600);
    // The number pairs are a start and a length within the text: {0, 1} covers the "3" and {17, 1}
    // the "1" after the comma. The first fact names a thread, the second has none.
    line.show(
        {{"3 tasks at work, 1 waiting for you", "wait", {{0, 1}, {17, 1}}}, {"Shop finished 5 min ago", "done", {}}});
    auto views = testing::all<FactView>(line);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0]->get_tooltip_text(), "Open the thread");
    views[0]->activate();
    EXPECT_TRUE(runUntil([&] { return opened == std::vector<std::string>{"wait"}; }));
    // The views have no usable position until they are laid out, so the width is awaited before
    // the bounds are compared.
    ASSERT_TRUE(runUntil([&] { return views[1]->get_width() > 0; }));
    auto first = bounds(*views[0], line), second = bounds(*views[1], line);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->origin.y, second->origin.y) << "both fit on one line at 600";

    // Too narrow for both: the second fact starts the next line.
    shown.frame.set_size_request(views[0]->get_width() + 20, -1);
    ASSERT_TRUE(runUntil([&] {
        // Read again on every turn, since the new layout arrives later. An x of 0 means that the
        // wrapped fact starts at the very edge, with no dot in front of it.
        second = bounds(*views[1], line);
        return second && second->origin.y > first->origin.y && second->origin.x == 0;
    }));

    // A fact without a thread is text only; no facts, no dots.
    line.show({{"12 tabs", std::nullopt, {}}});
    // The views are collected afresh, as those found earlier belong to the facts shown before.
    views = testing::all<FactView>(line);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_FALSE(views[0]->get_focusable());
    line.show({});
    EXPECT_EQ(line.get_first_child(), nullptr);
}

// `g` holds the coordinator with its windows and replies, `sources` what the page's model reads.
// The two are filled separately, so their tab counts can differ.
class Organize : public ::testing::Test {
protected:
    testing::Grouping g;
    start_fixtures::Sources sources;
    ToastCenter toasts;
    std::unique_ptr<StartPageModel> model;

    // Usable only after `make`, which has the coordinator built.
    TabGroupingCoordinator& coordinator() { return *g.coordinator; }
    // The start page's model over `tabs` tabs and a window of `pages`; a saved group holds the
    // window's first tab when `grouped`.
    testing::Window& make(int tabs, const std::string& pages, bool grouped = false) {
        // The window comes first because a saved group needs the ID of a real tab.
        auto& window = g.window(pages);
        if (grouped) {
            TabGroupingState state;
            TabGroup group;
            group.id = newUUID();
            group.name = "Docs";
            group.intent = "Read";
            group.tabIDs = {window.model->tabs.get().front()->id()};
            state.groups = {group};
            // The state must be on disk before `g.make()`, so that the coordinator starts out with
            // the group.
            private_files::write(tab_grouping_file::encode(state), g.file());
        }
        g.make();
        for (int i = 0; i < tabs; ++i)
            sources.tabs.push_back(
                start_fixtures::tab("t" + std::to_string(i), "https://t" + std::to_string(i) + ".example/"));
        model = std::make_unique<StartPageModel>(
            sources.inputs(), [](const AgentThread&) { return std::string(); }, [this] { return g.clock; });
        return window;
    }
    // Joins the caption's labels with a bar, so one comparison covers both the message and its
    // button, as in "Organizing 3 tabs…|Stop".
    std::string caption(OrganizeControl& control) {
        std::string out;
        for (const auto& text : testing::labelTexts(control.caption())) out += (out.empty() ? "" : "|") + text;
        return out;
    }
};

TEST_F(Organize, RegroupsOnRequestAndOffersToUndoIt) {
    auto& w = make(3, "a b c");
    OrganizeControl control(coordinator(), *model, w.model, &toasts, true, [this] { return g.clock; });
    Shown shown(control, 400);
    EXPECT_TRUE(control.button()->get_sensitive());
    EXPECT_FALSE(control.caption().get_visible());

    control.button()->activate();
    // The press takes effect in the main loop, so the start of the pass is awaited before the
    // button and caption are checked.
    ASSERT_TRUE(runUntil(
        [&] { return coordinator().activity.get().kind == TabGroupingCoordinator::Activity::Kind::regrouping; }));
    EXPECT_FALSE(control.button()->get_sensitive());
    EXPECT_EQ(caption(control), "Organizing 3 tabs\u2026|Stop");
    ASSERT_TRUE(runUntil([&] { return control.caption().get_width() > 0; }));
    screens(shown.window, "start-organize-working");

    // The reply names tabs by number. One and two form a cluster and three is left over, which
    // gives the "1 group" in the toast.
    g.answer(
        R"({"clusters":[{"name":"Docs","intent":"Read","rationale":"r","comparable":true,"tab_ids":[1,2]}],"unassigned":[3]})");
    ASSERT_TRUE(runUntil([&] { return !toasts.toasts().get().empty(); }));
    const auto toast = toasts.toasts().get().front();
    EXPECT_EQ(toast.text, "Tabs organized into 1 group");
    EXPECT_EQ(toast.actionTitle, "Undo");
    // The request is used up once its toast has been shown, which is what keeps a later pass from
    // raising another.
    EXPECT_FALSE(control.requested());
    EXPECT_EQ(caption(control), "Organized just now");
    EXPECT_TRUE(control.button()->get_sensitive());
    toasts.perform(toast.id);
    // After Undo no group is left, and there is nothing further to take back.
    EXPECT_FALSE(coordinator().canUndoRegroup.get());
    EXPECT_EQ(g.layout(), "|");

    // A regroup nobody asked for here shows no toast.
    toasts.dismiss(toast.id);
    coordinator().start(TabGroupingCoordinator::Pass::regroup, true);
    g.answer(R"({"clusters":[{"name":"Docs","tab_ids":[1,2]}],"unassigned":[3]})");
    // Nothing can be awaited when no toast is expected, so the loop runs until it is idle before
    // the list is checked.
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_TRUE(toasts.toasts().get().empty());
}

TEST_F(Organize, AFailedRegroupOffersTryAgain) {
    auto& w = make(3, "a b c");
    OrganizeControl control(coordinator(), *model, w.model, &toasts, false, [this] { return g.clock; });
    Shown shown(control, 400);
    control.organize();
    // A reply in prose holds no clusters to read, so the pass ends in a failure.
    g.answer("I could not decide.");
    ASSERT_TRUE(coordinator().failure.get());
    EXPECT_EQ(caption(control), "Couldn\u2019t organize just now \u00B7|Try again");
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_TRUE(toasts.toasts().get().empty());
    ASSERT_TRUE(runUntil([&] { return control.caption().get_width() > 0; }));
    screens(shown.window, "start-organize-failed");
    // Try again is the first button in the caption. Pressing it counts as a new request, as the
    // last check confirms.
    auto* again = testing::first<Gtk::Button>(control.caption());
    ASSERT_TRUE(again);
    again->activate();
    ASSERT_TRUE(runUntil(
        [&] { return coordinator().activity.get().kind == TabGroupingCoordinator::Activity::Kind::regrouping; }));
    EXPECT_TRUE(control.requested());
}

TEST_F(Organize, TheButtonFollowsTabsPassesAndAvailability) {
    // The page's model has one tab while the window has two, the first of them in a saved group.
    // The button goes by the model's count, the assignment pass by the window.
    auto& w = make(1, "a b", true);
    OrganizeControl control(coordinator(), *model, w.model, &toasts, true, [this] { return g.clock; });
    Shown shown(control, 400);
    EXPECT_FALSE(control.button()->get_sensitive()) << "one tab";
    sources.tabs.push_back(start_fixtures::tab("t1", "https://t1.example/"));
    // The revision is what announces the change, so it is set after the tab has been added.
    sources.tabsRevision.set(1);
    ASSERT_TRUE(runUntil([&] { return control.button()->get_sensitive(); })) << "two tabs";

    // An assignment pass leaves the button usable.
    coordinator().attach({w.model});
    coordinator().start(TabGroupingCoordinator::Pass::assign, true);
    ASSERT_EQ(coordinator().activity.get().kind, TabGroupingCoordinator::Activity::Kind::assigning);
    EXPECT_TRUE(control.button()->get_sensitive());
    // Of the window's two tabs, one is already in the saved group, so the caption speaks of a
    // single tab.
    EXPECT_EQ(caption(control), "Organizing 1 tab\u2026|Stop") << "the grouped tab is not sent";
    // The caption's first button is now Stop, which brings the coordinator back to idle.
    testing::first<Gtk::Button>(control.caption())->activate();
    EXPECT_TRUE(runUntil([&] { return coordinator().activity.get().isIdle(); }));

    // Without intelligence the whole control is hidden, not merely disabled. As above, the source
    // changes first and the revision then announces it.
    sources.availability = IntelligenceAvailability::unavailable;
    sources.tabsRevision.set(2);
    EXPECT_TRUE(runUntil([&] { return !control.get_visible(); }));
}

// A kept card's name or summary cross-fades to its new text, or shows it at once when the change
// is not animated or motion is reduced.
TEST(CardText, SwapsToTheNewTextCrossFadingOnlyWithMotion) {
    struct Case {
        bool animated, reduced, fades;
    };
    // The three cases are an animated change with motion allowed, a change that is not animated,
    // and an animated one under reduced motion. Only the first may fade.
    for (const Case c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
        SCOPED_TRACE(std::to_string(c.animated) + " animated, " + std::to_string(c.reduced) + " reduced");
        AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = c.reduced});
        SwapLabel text([](Gtk::Label& label) { label.set_xalign(0); });
        // The first text goes in without a fade, and the label is awaited as settled, so that an
        // unsettled label further down can only come from the second text.
        text.setText("Trip to Lisbon", false);
        Shown shown(text, 240);
        ASSERT_TRUE(runUntil([&] { return text.settled(); }));
        // The tag and the underscore check that the text is shown as it is; read as markup or as a
        // mnemonic it would come out changed.
        text.setText("Lisbon and Porto <b>_x", c.animated);
        EXPECT_EQ(text.text(), "Lisbon and Porto <b>_x");
        // Must be checked straight after the change, before the main loop has had a chance to
        // finish the fade. `text` already gives the new wording by then.
        EXPECT_EQ(!text.settled(), c.fades);
        EXPECT_TRUE(runUntil([&] { return text.settled(); }));
        // Once settled, the label left visible has to be the one with the new text.
        auto* visible = dynamic_cast<Gtk::Label*>(text.get_visible_child());
        ASSERT_NE(visible, nullptr);
        EXPECT_EQ(visible->get_text(), "Lisbon and Porto <b>_x");
    }
    // The appearance is shared, so the override is lifted for the tests that follow.
    AppearanceSettings::shared().setOverride(std::nullopt);
}

}  // namespace
}  // namespace vesk
