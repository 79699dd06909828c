// The bars over the page: find in a real page, the agent banner and taking over, notices and the
// permission prompt on a fake queue; and the card in light and dark.

#include <gtest/gtest.h>

#include <gtkmm/checkbutton.h>

#include "core/base/identifiers.h"
#include "core/base/main_loop.h"
#include "support/local_server.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "support/xdotool.h"
#include "ui/card/card_fixture.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"

namespace vesk::testing {
namespace {

// Runs the bars over a page in a real window and checks them by their texts. A test changes the
// window's model, the fake permission queue, the agent feed or a tab's passwords, then waits with
// runUntil, because the widgets follow in later turns of the main loop. Answers go back through
// button presses or keys and are read from the queue's list, the model or the address book. The
// find and key tests load pages from a local server; the others use quiet pages. The appearance
// override for dark screenshots is shared, so each use clears it afterwards.
TEST(CardBars, FindCountsWrapsAndCloses) {
    LocalServer server;
    std::string twelve;
    for (int i = 0; i < 12; ++i) twelve += "<p>cat " + std::to_string(i) + "</p>";
    std::string many;
    // More than 9999 matches, so that the count below has to stop at its cap and read "9999+".
    for (int i = 0; i < 10500; ++i) many += "cat ";
    server.route("/twelve", ServerResponse{200, "text/html", "<title>Cats</title>" + twelve});
    server.route("/many", ServerResponse{200, "text/html", "<title>Many</title><p>" + many + "</p>"});
    CardWindow window({.tabs = 1, .title = "vesk-card-find"});
    ASSERT_TRUE(window.open(0, server.url("/twelve")));
    window.model->showFindBar();
    FindBar* bar = nullptr;
    // The bar is built after the model asks for it, so the pointer is fetched again on each turn
    // until there is one.
    ASSERT_TRUE(runUntil([&] { return (bar = window.card->bars().findBar()) != nullptr; }));
    bar->field().set_text("cat");
    ASSERT_TRUE(runUntil([&] { return bar->status() == "1 of 12"; }, 10000)) << bar->status();
    // Each step waits for the one before: a newer step replaces one still running.
    auto step = [&](const std::string& button, const std::string& status) {
        // Returns whether the status arrived within ten seconds, so the caller can stop at the
        // first step that fails and print what the bar said instead.
        press(*bar, button);
        return runUntil([&] { return bar->status() == status; }, 10000);
    };
    ASSERT_TRUE(step("Next match", "2 of 12")) << bar->status();
    ASSERT_TRUE(step("Next match", "3 of 12")) << bar->status();
    for (int i = 4; i <= 12; ++i) ASSERT_TRUE(step("Next match", std::to_string(i) + " of 12")) << bar->status();
    // From match 12 of 12, one step on has to land on 1, and the step back after it on 12 again.
    press(*bar, "Next match");
    EXPECT_TRUE(runUntil([&] { return bar->status() == "1 of 12"; }, 10000)) << "next wraps to the first";
    press(*bar, "Previous match");
    EXPECT_TRUE(runUntil([&] { return bar->status() == "12 of 12"; }, 10000)) << "previous wraps to the last";
    bar->field().set_text("dog");
    EXPECT_TRUE(runUntil([&] { return bar->status() == "No matches"; }, 10000)) << bar->status();
    // An empty query is not a search without results: the status goes blank and does not say "No
    // matches".
    bar->field().set_text("");
    EXPECT_TRUE(runUntil([&] { return bar->status().empty(); }));

    // The bar stays open across the load, so the same pointer still serves; the query is set again
    // once the new page is there.
    ASSERT_TRUE(window.open(0, server.url("/many")));
    bar->field().set_text("cat");
    EXPECT_TRUE(runUntil([&] { return bar->status() == "1 of 9999+"; }, 20000)) << bar->status();

    // Escape in the bar closes it, as Done does.
    bar->field().grab_focus();
    ASSERT_TRUE(runUntil([&] { return bar->field().has_focus(); }));
    // The key below is sent to the window by its name, and the name follows the page's title.
    // Without this wait xdotool could look for a window that is not called "Many" yet.
    ASSERT_TRUE(runUntil([&] { return window.window.get_title() == "Many"; }));
    testing::xdotoolOnWindowNamed("Many", "key Escape");
    // Both the model's flag and the widget have to go. From here the old bar pointer is stale,
    // which is why it is fetched again below.
    EXPECT_TRUE(runUntil([&] { return !window.model->showFind.get() && !window.card->bars().findBar(); }));
    // Opened again, the bar shows the last query.
    window.model->showFindBar();
    ASSERT_TRUE(runUntil([&] { return (bar = window.card->bars().findBar()) != nullptr; }));
    EXPECT_EQ(bar->field().get_text(), "cat");
}

TEST(CardBars, MatchCaseAndWholeWordsNarrowTheMatchesOfThePage) {
    LocalServer server;
    server.route("/", ServerResponse{200, "text/html", "<title>Cats</title><p>Cat cat cats scat</p>"});
    CardWindow window({.tabs = 1, .title = "vesk-card-find-options"});
    ASSERT_TRUE(window.open(0, server.url("/")));
    window.model->showFindBar();
    FindBar* bar = nullptr;
    ASSERT_TRUE(runUntil([&] { return (bar = window.card->bars().findBar()) != nullptr; }));
    // Searches the current bar on each call, so it still works after the bar was hidden and shown
    // again. For an unknown label it records a failure and returns the first checkbox, because a
    // reference has to refer to something.
    auto option = [&](const std::string& label) -> Gtk::CheckButton& {
        for (auto* check : all<Gtk::CheckButton>(*bar))
            if (check->get_label() == label.c_str()) return *check;
        ADD_FAILURE() << "no " << label;
        return *all<Gtk::CheckButton>(*bar).front();
    };
    bar->field().set_text("cat");
    // Without options "cat" is found inside words and in either case: Cat, cat, cats and scat make
    // 4.
    ASSERT_TRUE(runUntil([&] { return bar->status() == "1 of 4"; }, 10000)) << bar->status();
    struct Step {
        const char* option;
        bool on;
        const char* status;
    };
    // The steps build on each other. Match Case drops "Cat" and leaves 3; Whole Words on top
    // leaves only "cat", 1; with Match Case off again "Cat" and "cat" count, 2; with both off it
    // is 4 once more.
    for (const Step& step : {Step{"Match Case", true, "1 of 3"}, Step{"Whole Words", true, "1 of 1"},
                             Step{"Match Case", false, "1 of 2"}, Step{"Whole Words", false, "1 of 4"}}) {
        option(step.option).set_active(step.on);
        EXPECT_TRUE(runUntil([&] { return bar->status() == step.status; }, 10000))
            << step.option << (step.on ? " on: " : " off: ") << bar->status();
    }
    // Only one of the two options is left on, so the check after reopening can tell a kept option
    // from one that is simply on by default.
    option("Match Case").set_active(true);
    ASSERT_TRUE(runUntil([&] { return bar->status() == "1 of 3"; }, 10000));
    window.model->hideFindBar();
    window.model->showFindBar();
    ASSERT_TRUE(runUntil([&] { return (bar = window.card->bars().findBar()) != nullptr; }));
    EXPECT_TRUE(option("Match Case").get_active()) << "the window keeps its options";
    EXPECT_FALSE(option("Whole Words").get_active());
    render(*window.card, screenshotPath("card-find-options-light.png"));
    AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = true});
    // The new colours have to be laid out and drawn before the screenshot, or it could still show
    // the light card.
    ASSERT_TRUE(testing::laidOutAndDrawn(*window.card));
    render(*window.card, screenshotPath("card-find-options-dark.png"));
    AppearanceSettings::shared().setOverride(std::nullopt);
}

TEST(CardBars, AgentBannerTakeOverAndNotices) {
    auto browser = std::make_shared<AgentTabFeed>();
    std::string agentID = newUUID();
    // The feed's entry carries the id, task and agent name that the tab and the banner's sentence
    // below are made from.
    browser->tabs.set({{agentID, "Fix the build", "https://agent.example/", "Agent page", std::make_shared<QuietPage>(),
                        std::nullopt, false, false, "Codex", "/home/ann/project"}});
    CardWindow window({.tabs = 1, .pages = quietPages(), .title = "vesk-card-agent"});
    window.model->attachBackgroundBrowser(browser, [](const std::string&) { return true; });
    // Attaching the feed gives the window's model a tab under the feed's id, so it can be looked
    // up and selected like the user's own.
    auto agent = window.model->tab(agentID);
    ASSERT_TRUE(agent);
    window.model->select(agent);
    auto& bars = window.card->bars();
    ASSERT_TRUE(runUntil([&] { return shows(bars, "Take over"); }));
    EXPECT_TRUE(shows(bars, "Codex is using this tab for Fix the build"));
    // An agent's tab never asks: the queue's request for it stays out of the card.
    window.prompts->requests.set({PermissionRequest{"r1", agentID, SiteOrigin{"https", "agent.example", 0}, std::nullopt,
                                                    {PermissionKind::camera}, now()}});
    EXPECT_FALSE(shows(bars, "Allow"));
    render(window.window.get_child() ? *window.window.get_child() : *window.card, screenshotPath("card-agent-light.png"));

    // A notice shows below the banner, with its action and dismiss.
    agent->post(TabNotice::make("Typed text was not an address.", TabNotice::Reload{}));
    ASSERT_TRUE(runUntil([&] { return shows(bars, "Typed text was not an address."); }));
    EXPECT_TRUE(shows(bars, "Reload"));
    EXPECT_TRUE(press(bars, "Dismiss"));
    // The model drops the notice within the press itself, while its label may take a few more
    // turns to leave the bars.
    EXPECT_FALSE(agent->notice.get());
    EXPECT_TRUE(runUntil([&] { return !shows(bars, "Typed text was not an address."); }));

    // The task ends: "Keep tab", and the sentence says so.
    browser->tabs.update([](auto& list) { list.front().ended = true; });
    ASSERT_TRUE(runUntil([&] { return shows(bars, "Keep tab"); }));
    EXPECT_TRUE(shows(bars, "Codex finished with this tab"));

    // Taken before the press, so the time measured at the end covers the greeting and its fade
    // together.
    gint64 start = g_get_monotonic_time();
    EXPECT_TRUE(press(bars, "Keep tab"));
    auto own = window.model->active();
    // Keeping the tab makes the active tab one without an agent owner: it belongs to the user from
    // now on.
    ASSERT_TRUE(own && !own->agentOwner);
    ASSERT_TRUE(runUntil([&] { return shows(bars, "This tab is yours now."); }));
    // The flag goes off when the greeting ends, before the fade. The banner has to be looked up
    // right after it, while it is still in the tree.
    ASSERT_TRUE(runUntil([&] { return !window.card->takeOver().yoursNow.get(); }, 4000));
    // Its greeting over, the banner fades out before it goes.
    auto* banner = testing::first<YoursNowBanner>(bars);
    ASSERT_NE(banner, nullptr) << "still there as it fades";
    double seen = 1;
    // Keeps the lowest opacity seen above 0.05, so a nearly invisible last frame does not pass for
    // a fade. Samples of 1, 0.6 and 0.02 give 0.6 and pass; a banner that vanishes at once leaves
    // 1 and fails. It is looked up on each turn because it may be destroyed between two.
    EXPECT_TRUE(runUntil([&] {
        banner = testing::first<YoursNowBanner>(bars);
        if (banner && banner->get_opacity() > 0.05) seen = std::min(seen, banner->get_opacity());
        return !banner;
    }, 2000));
    EXPECT_LT(seen, 0.9) << "it was shown part way out";
    EXPECT_FALSE(shows(bars, "This tab is yours now."));
    // The monotonic clock counts microseconds and is not moved by changes to the system time.
    double seconds = (g_get_monotonic_time() - start) / 1e6;
    EXPECT_GE(seconds, 1.9);
    EXPECT_LT(seconds, 3.0);
}

TEST(CardBars, PermissionPromptsOneAtATime) {
    CardWindow window({.tabs = 2, .pages = quietPages(), .title = "vesk-card-prompts"});
    std::string tabID = window.tab(0)->id();
    auto& bars = window.card->bars();
    // Three requests for the first tab with one for the second tab between them, so taking turns
    // has to go by tab and not only by place in the queue.
    window.prompts->requests.set({
        PermissionRequest{"r1", tabID, SiteOrigin{"http", "localhost", 3000}, std::nullopt,
                          {PermissionKind::microphone, PermissionKind::camera}, now()},
        PermissionRequest{"other", window.tab(1)->id(), SiteOrigin{"https", "elsewhere.example", 0}, std::nullopt,
                          {PermissionKind::location}, now()},
        PermissionRequest{"r2", tabID, SiteOrigin{"https", "maps.example", 443}, SiteOrigin{"https", "news.example", 0},
                          {PermissionKind::location}, now()},
        PermissionRequest{"r3", tabID, SiteOrigin{"https", "talk.example", 0}, std::nullopt, {PermissionKind::microphone}, now()},
    });
    // The sentence names the camera first though the request lists the microphone first. A port
    // that is not the scheme's usual one shows; the 0 and 443 of the https requests below do not.
    ASSERT_TRUE(runUntil([&] { return shows(bars, "Allow localhost:3000 to use your camera and microphone?"); }));
    EXPECT_TRUE(shows(bars, "Remember for localhost:3000"));
    EXPECT_FALSE(shows(bars, "Allow elsewhere.example to use your location?")) << "another tab's request";
    // A window that asks in alerts shows no bar.
    window.prompts->presentsInline.set(false);
    EXPECT_TRUE(runUntil([&] { return !shows(bars, "Allow localhost:3000 to use your camera and microphone?"); }));
    window.prompts->presentsInline.set(true);
    ASSERT_TRUE(runUntil([&] { return shows(bars, "Allow localhost:3000 to use your camera and microphone?"); }));
    GtkWidget* check = nullptr;
    // A std::function, because a lambda held in auto could not call itself by name. It visits the
    // whole tree, so with several checkboxes the last one would win.
    std::function<void(GtkWidget*)> find = [&](GtkWidget* w) {
        if (GTK_IS_CHECK_BUTTON(w)) check = w;
        for (GtkWidget* c = gtk_widget_get_first_child(w); c; c = gtk_widget_get_next_sibling(c)) find(c);
    };
    find(GTK_WIDGET(bars.gobj()));
    ASSERT_TRUE(check);
    // Ticked here so that the answer to r1 has to carry remember, and so that r3 can show later
    // that the tick is not carried over.
    gtk_check_button_set_active(GTK_CHECK_BUTTON(check), TRUE);
    AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = true});
    ASSERT_TRUE(testing::laidOutAndDrawn(*window.card));
    render(*window.card, screenshotPath("card-prompt-dark.png"));
    AppearanceSettings::shared().setOverride(std::nullopt);
    EXPECT_TRUE(press(bars, "Allow"));
    // Read without waiting: the press reaches the queue's list before it returns.
    ASSERT_EQ(window.prompts->answers.size(), 1u);
    EXPECT_EQ(window.prompts->answers[0].id, "r1");
    EXPECT_TRUE(window.prompts->answers[0].allow);
    EXPECT_TRUE(window.prompts->answers[0].remember);

    // The next request of the tab, from an embedded frame: the checkbox is not offered.
    ASSERT_TRUE(runUntil([&] { return shows(bars, "Allow maps.example to use your location?"); }));
    // r2 has a second origin, the page around the frame, and the bar names it so the user knows
    // where the request comes from.
    EXPECT_TRUE(shows(bars, "It is part of the page on news.example."));
    EXPECT_FALSE(shows(bars, "Remember for maps.example"));
    // The label is written with a curly apostrophe, and the text given here has to match it.
    EXPECT_TRUE(press(bars, "Don’t Allow"));
    ASSERT_EQ(window.prompts->answers.size(), 2u);
    EXPECT_FALSE(window.prompts->answers[1].allow);
    EXPECT_FALSE(window.prompts->answers[1].remember);

    // The tab's next top-level request starts with the checkbox off.
    ASSERT_TRUE(runUntil([&] { return shows(bars, "Remember for talk.example"); }));
    // Cleared first, or the pointer from the first prompt would hide that no checkbox was found.
    check = nullptr;
    find(GTK_WIDGET(bars.gobj()));
    ASSERT_TRUE(check);
    EXPECT_FALSE(gtk_check_button_get_active(GTK_CHECK_BUTTON(check)));
    EXPECT_TRUE(press(bars, "Allow"));
    ASSERT_EQ(window.prompts->answers.size(), 3u);
    EXPECT_FALSE(window.prompts->answers[2].remember);
    // The second tab's request was never answered, yet the bar goes: nothing is left to ask for
    // the tab that is shown.
    EXPECT_TRUE(runUntil([&] { return !shows(bars, "Allow"); }));
}

// The prompt and the password offer stay with their tab through switches back and forth: each
// shows on its own tab only, and Escape answers only the prompt of the tab shown.
TEST(CardBars, PromptsAndOffersFollowTheirTabsThroughSwitches) {
    CardWindow window({.tabs = 3, .pages = quietPages(), .title = "vesk-card-switches"});
    auto& bars = window.card->bars();
    const std::string asking = window.tab(1)->id();
    window.prompts->requests.set({PermissionRequest{
        "b", asking, SiteOrigin{"https", "talk.example", 0}, std::nullopt, {PermissionKind::microphone}, now()}});
    // A sign-in is played in two messages: the first document submits the login, then the next
    // document reports ready. The offer to save appears after both.
    window.tab(2)->passwords().received(PasswordMessage{PasswordMessage::Submitted{"ada@example.com", "switch-secret"},
                                                        LoginOrigin::fromURL("https://login.example/"), true, "doc-1",
                                                        nullptr});
    window.tab(2)->passwords().received(PasswordMessage{
        PasswordMessage::Ready{false}, LoginOrigin::fromURL("https://login.example/"), true, "doc-2", nullptr});
    const std::string prompt = "Allow talk.example to use your microphone?";
    const std::string offer = "Save password for login.example?";
    // Goes back and forth between a tab with nothing to ask, the one with the prompt and the one
    // with the offer, so each bar is left and returned to.
    for (int shown : {0, 1, 0, 1, 2, 1, 2, 0}) {
        SCOPED_TRACE("tab " + std::to_string(shown));
        window.model->select(window.tab(shown));
        // Both conditions have to hold at the same moment: on tab 1 only the prompt, on tab 2 only
        // the offer, on tab 0 neither.
        ASSERT_TRUE(runUntil([&] { return shows(bars, prompt) == (shown == 1) && shows(bars, offer) == (shown == 2); }))
            << "prompt shown " << shows(bars, prompt) << ", offer shown " << shows(bars, offer);
        EXPECT_EQ(shows(bars, "Remember for talk.example"), shown == 1);
    }
    // The loop ended on tab 0, so Escape returns false, meaning the bars did not use it, and the
    // prompt waiting on tab 1 stays unanswered.
    EXPECT_FALSE(bars.answerEscape(GDK_KEY_Escape, Gdk::ModifierType(0))) << "the shown tab asks nothing";
    EXPECT_TRUE(window.prompts->answers.empty());
    window.model->select(window.tab(1));
    ASSERT_TRUE(runUntil([&] { return shows(bars, prompt); }));
    // With the asking tab shown, the same key is used up and counts as a refusal.
    EXPECT_TRUE(bars.answerEscape(GDK_KEY_Escape, Gdk::ModifierType(0)));
    ASSERT_EQ(window.prompts->answers.size(), 1u);
    EXPECT_EQ(window.prompts->answers[0].id, "b");
    EXPECT_FALSE(window.prompts->answers[0].allow);
    EXPECT_TRUE(runUntil([&] { return !shows(bars, prompt); }));
}

// An answer on its way when the bar moves to another tab was for the tab it showed: it is dropped,
// also when that tab closes before the answer would have run.
TEST(CardBars, AnAnswerOnItsWayStaysWithTheTabItWasFor) {
    CardWindow window({.tabs = 2, .pages = quietPages(), .title = "vesk-card-answer-on-its-way"});
    auto& bars = window.card->bars();
    // A weak pointer, since a shared one held by the test would keep the tab alive and the check
    // that it is gone could not pass.
    std::weak_ptr<BrowserTab> signingIn = window.tab(1);
    // The elements of a braced list are const, so the pair is bound by value: moving the kind out
    // below takes it from the copy.
    for (auto [kind, document] : {std::pair<PasswordMessage::Kind, const char*>{
                                      PasswordMessage::Submitted{"ada@example.com", "way-secret"}, "doc-1"},
                                  {PasswordMessage::Ready{false}, "doc-2"}})
        window.tab(1)->passwords().received(
            PasswordMessage{std::move(kind), LoginOrigin::fromURL("https://login.example/"), true, document, nullptr});
    window.model->select(window.tab(1));
    ASSERT_TRUE(runUntil([&] { return shows(bars, "Save password for login.example?"); }));
    // The press only puts the answer in line for a later turn. No runUntil may stand between here
    // and the close below, or the answer would run first.
    ASSERT_TRUE(press(bars, "Save"));
    // Within the same turn, before the answer runs: another tab shows and this one closes.
    window.model->select(window.tab(0));
    // lock() gives a temporary owner that ends with this statement, so it does not hold up the
    // check on the next line.
    window.model->close(signingIn.lock());
    ASSERT_TRUE(signingIn.expired()) << "the closed tab and its passwords are gone";
    // Posted jobs run in order: once this one has run, so has the answer, or it was dropped.
    bool answerTurnPassed = false;
    main_loop::post([&] { answerTurnPassed = true; });
    ASSERT_TRUE(runUntil([&] { return answerTurnPassed; }));
    EXPECT_FALSE(shows(bars, "Save password for login.example?"));
    EXPECT_FALSE(shows(bars, "Password saved.")) << "the answer reached no tab";
}

// Real keys: Escape answers the prompt "Don't Allow", never remembered, with the page focused or after
// a click on the bar; Tab from the page reaches the checkbox, then both buttons.
TEST(CardBars, EscapeDeniesThePermissionPromptAndTabReachesItsButtons) {
    LocalServer server;
    server.route("/asks", ServerResponse{200, "text/html", "<title>Asks</title><p>A page that asks.</p>"});
    // No quiet pages here: the keys have to pass through a real web view that holds the focus.
    CardWindow window({.tabs = 1, .title = "vesk-card-escape"});
    ASSERT_TRUE(window.open(0, server.url("/asks")));
    // The title comes from the page's process, as slow to answer as the load itself.
    ASSERT_TRUE(runUntil([&] { return window.window.get_title() == "Asks"; }, 20000));
    std::string tabID = window.tab(0)->id();
    auto& bars = window.card->bars();
    // Replaces the queue with a single camera request and waits until its checkbox label shows. A
    // top-level origin is used, because an embedded one would get no checkbox.
    auto ask = [&](const std::string& id, const std::string& host) {
        window.prompts->requests.set({PermissionRequest{
            id, tabID, SiteOrigin{"https", host, 0}, std::nullopt, {PermissionKind::camera}, now()}});
        return runUntil([&] { return shows(bars, "Remember for " + host); });
    };
    // Looks the checkbox up anew on each call, as each prompt may bring its own; null when the
    // bars have none.
    auto remember = [&]() -> GtkCheckButton* {
        auto checks = testing::all<Gtk::CheckButton>(bars);
        return checks.empty() ? nullptr : GTK_CHECK_BUTTON(checks.front()->gobj());
    };
    // The window's focus widget, or null when nothing has the focus.
    auto focused = [&] { return gtk_window_get_focus(window.window.gobj()); };
    // Counts answers since the start of the test, not for the latest request alone.
    auto answered = [&](std::size_t count) {
        return runUntil([&] { return window.prompts->answers.size() == count; }, 3000);
    };

    // The page has the keys; the checkbox was ticked, but Escape remembers nothing.
    ASSERT_TRUE(ask("page", "camera.example"));
    gtk_check_button_set_active(remember(), TRUE);
    GtkWidget* view = GTK_WIDGET(window.page(0)->view());
    gtk_widget_grab_focus(view);
    // The key goes to whatever has the focus when it arrives, so the focus has to have settled on
    // the page first.
    ASSERT_TRUE(runUntil([&] { return focused() == view; }));
    testing::xdotoolLive(window.window, "key Escape");
    ASSERT_TRUE(answered(1)) << "Escape on the focused page";
    EXPECT_EQ(window.prompts->answers[0].id, "page");
    EXPECT_FALSE(window.prompts->answers[0].allow);
    EXPECT_FALSE(window.prompts->answers[0].remember);

    // Nothing has the keys until a click on the bar's sentence.
    ASSERT_TRUE(ask("click", "talk.example"));
    // With the focus cleared, only the click below can decide where Escape goes.
    gtk_window_set_focus(window.window.gobj(), nullptr);
    Gtk::Label* question = nullptr;
    for (auto* label : testing::all<Gtk::Label>(bars))
        if (label->get_text() == "Allow talk.example to use your camera?") question = label;
    ASSERT_TRUE(question);
    // A label without a size or a painted frame has no dependable place yet, and the click would
    // land beside it.
    ASSERT_TRUE(runUntil([&] { return question->get_mapped() && question->get_height() > 0; }));
    ASSERT_TRUE(testing::paintedFrames(*window.card));
    double x = 0, y = 0;
    // Turns a point 4 pixels in from the label's left edge, at half its height, into window
    // coordinates, which is what the mouse move expects.
    ASSERT_TRUE(question->translate_coordinates(window.window, 4, question->get_height() / 2.0, x, y));
    // The short sleep lets the click be handled before Escape follows. %1 is xdotool's name for
    // the first window it was given.
    testing::xdotoolLive(window.window, "mousemove --window %1 " + std::to_string(static_cast<int>(x)) + " " +
                                            std::to_string(static_cast<int>(y)) + " click 1 sleep 0.2 key Escape");
    ASSERT_TRUE(answered(2)) << "Escape after a click on the bar";
    EXPECT_EQ(window.prompts->answers[1].id, "click");
    EXPECT_FALSE(window.prompts->answers[1].allow);

    // Tab from the page reaches the checkbox, then "Don't Allow", then "Allow", one stop a key; from
    // the checkbox, the two buttons; Shift+Tab from the page "Allow", then "Don't Allow". Space on
    // the last answers.
    auto focusIn = [&](GtkWidget* widget) {
        return focused() && (focused() == widget || gtk_widget_is_ancestor(focused(), widget));
    };
    enum class Stop { check, deny, allow };
    struct Road {
        const char* from;
        bool fromPage;
        // Sent once for each stop; one key press may move the focus by one stop only.
        const char* key;
        std::vector<Stop> stops;
    };
    // Going backwards ends on "Don’t Allow", so that road has to end in a refusal, while the other
    // two end in "Allow".
    const Road roads[] = {
        {"the page", true, "Tab", {Stop::check, Stop::deny, Stop::allow}},
        {"the checkbox", false, "Tab", {Stop::deny, Stop::allow}},
        {"the page backwards", true, "shift+Tab", {Stop::allow, Stop::deny}},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(std::string("from ") + road.from);
        // The two Escape answers come before the roads, so the first road starts at 2 and its own
        // answer is read at index 2.
        const std::size_t before = window.prompts->answers.size();
        ASSERT_TRUE(ask(std::string("tab from ") + road.from, "maps.example"));
        // Fetched for each request after its prompt shows, because the widgets of an answered
        // prompt may be gone.
        GtkWidget* check = GTK_WIDGET(remember());
        GtkWidget* deny = findButton(GTK_WIDGET(bars.gobj()), "Don’t Allow");
        GtkWidget* allow = findButton(GTK_WIDGET(bars.gobj()), "Allow");
        ASSERT_TRUE(check && deny && allow);
        GtkWidget* start = road.fromPage ? view : check;
        gtk_widget_grab_focus(start);
        ASSERT_TRUE(runUntil([&] { return focused() == start; }));
        for (Stop stop : road.stops) {
            GtkWidget* next = stop == Stop::check ? check : stop == Stop::deny ? deny : allow;
            testing::xdotoolLive(window.window, std::string("key ") + road.key);
            // A miss does not end the road: the failure names the widget that has the focus
            // instead, and the later stops are still tried.
            EXPECT_TRUE(runUntil([&] { return focusIn(next); }, 2000))
                << "focus on " << (focused() ? G_OBJECT_TYPE_NAME(focused()) : "nothing");
        }
        testing::xdotoolLive(window.window, "key space");
        ASSERT_TRUE(answered(before + 1)) << "the focused last stop answers";
        // The expected answer is taken from the road's last stop, since Space presses whichever
        // button was reached there.
        EXPECT_EQ(window.prompts->answers[before].allow, road.stops.back() == Stop::allow);
    }
}

TEST(CardBars, PasswordSaveBarAsksAgainWhenUnencrypted) {
    CardWindow window({.tabs = 1, .pages = quietPages(), .title = "vesk-card-passwords"});
    auto tab = window.tab(0);
    auto& bars = window.card->bars();
    auto report = [&](PasswordMessage::Kind kind, const char* document) {
        // A plain http address, so the password counts as sent unencrypted and saving it takes a
        // second question. Its port is part of the site's name in each sentence below.
        tab->passwords().received(PasswordMessage{std::move(kind), LoginOrigin::fromURL("http://192.168.1.20:4321/"), true, document, nullptr});
    };
    report(PasswordMessage::Submitted{"ada@example.com", "bar-test-secret"}, "doc-1");
    report(PasswordMessage::Ready{false}, "doc-2");
    ASSERT_TRUE(runUntil([&] { return shows(bars, "Save password for 192.168.1.20:4321?"); }));
    EXPECT_TRUE(shows(bars, "ada@example.com"));
    EXPECT_TRUE(shows(bars, "Never for This Site"));
    ASSERT_TRUE(testing::laidOutAndDrawn(*window.card));
    render(*window.card, screenshotPath("card-password-bar-light.png"));
    EXPECT_TRUE(press(bars, "Save"));
    // The first "Save" saves nothing yet; it swaps the offer for the warning, which has its own
    // button.
    ASSERT_TRUE(runUntil([&] {
        return shows(bars, "192.168.1.20:4321 is not secure: this password was sent unencrypted. Save it anyway?");
    }));
    // The second question offers no way to rule out the site for good; that choice belongs to the
    // first one.
    EXPECT_FALSE(shows(bars, "Never for This Site"));
    AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = true});
    ASSERT_TRUE(testing::laidOutAndDrawn(*window.card));
    render(*window.card, screenshotPath("card-password-bar-dark.png"));
    AppearanceSettings::shared().setOverride(std::nullopt);
    // Only this press saves, and the bar then turns into a confirmation without buttons to save
    // again.
    EXPECT_TRUE(press(bars, "Save Anyway"));
    ASSERT_TRUE(runUntil([&] { return shows(bars, "Password saved. Vesk offers it when you sign in to 192.168.1.20:4321."); }));
    EXPECT_FALSE(shows(bars, "Save Anyway"));
}

TEST(CardBars, PasswordSaveBarOffersASentAddressAndSavesIt) {
    CardWindow window({.tabs = 1, .pages = quietPages(), .title = "vesk-card-addresses"});
    auto tab = window.tab(0);
    auto& bars = window.card->bars();
    SavedAddress sent{.name = "Grace Hopper", .street = "1 Navy Yard", .city = "Arlington"};
    // Unlike a login, an address is offered after this single message; no ready message from a
    // next document is needed.
    tab->passwords().received(PasswordMessage{PasswordMessage::AddressSubmitted{sent},
                                              LoginOrigin::fromURL("https://shop.example/checkout"), true, "doc-1",
                                              nullptr});
    ASSERT_TRUE(runUntil([&] { return shows(bars, "Save this address for filling forms?"); }));
    // The summary puts the name before the dot and joins street and city with a comma; the fields
    // left empty leave no gaps.
    EXPECT_TRUE(shows(bars, "Grace Hopper · 1 Navy Yard, Arlington"));
    // The choice to exclude a site is part of the password offer only.
    EXPECT_FALSE(shows(bars, "Never for This Site"));
    ASSERT_TRUE(testing::laidOutAndDrawn(*window.card));
    render(*window.card, screenshotPath("card-address-bar-light.png"));
    AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = true});
    ASSERT_TRUE(testing::laidOutAndDrawn(*window.card));
    render(*window.card, screenshotPath("card-address-bar-dark.png"));
    AppearanceSettings::shared().setOverride(std::nullopt);
    EXPECT_TRUE(press(bars, "Save"));
    ASSERT_TRUE(
        runUntil([&] { return shows(bars, "Address saved. Vesk offers it when you fill in an address form."); }));
    // The sentence alone would not prove it, so the shared address book is asked for the same
    // address that was sent.
    EXPECT_TRUE(AddressBook::shared().holding(sent));
}

}  // namespace
}  // namespace vesk::testing
