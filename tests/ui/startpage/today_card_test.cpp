// "Today in your projects" in a window of its own: agent marks and seals on its rows, the line
// counts that give way to a wider name, ages that move on the timeline, and what the empty states
// offer to do.

#include <giomm/application.h>
#include <giomm/simpleaction.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include "core/files/preferences.h"
#include "core/gallery/gallery_model.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/design/agent_mark.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"
#include "ui/design/live_view.h"
#include "ui/design/seal_view.h"
#include "ui/design/wall_grain.h"
#include "ui/design/window_root.h"
#include "ui/settings/open_settings_pane_button.h"
#include "ui/startpage/today_card.h"

namespace vesk {
namespace {

using std::chrono::duration;
using testing::runUntil;

// The card joins a number to its unit with this so they can't be split across lines. An expected
// text with a plain space there would not match.
const std::string nbsp = "\u00A0";

// There is no `SetUp`: each test builds its card through `show`, as often as it likes, and reads
// it through `button` and `pixel`.
class TodayCardTest : public ::testing::Test {
protected:
    // Comes before the preferences, whose file lies inside it.
    testing::TempFolder support;
    Preferences preferences{support.path() / "preferences.json"};
    // The card reads the time through a lambda over this member, so a test moves time by assigning
    // to it. The ages in `busyDay` count back from it as well, which keeps them the same on any
    // day.
    Date clock = *parseISO8601("2026-12-17T10:00:00Z");
    // One entry for each action the card calls: the action's name, a space and the ID, such as
    // "open f1", or the name alone where there is no ID.
    std::vector<std::string> calls;
    Gtk::Window window;
    // Owned by the window and replaced by each `show`. Pointers to widgets of an earlier card are
    // dead after that.
    TodayCard* card = nullptr;

    TodayCardTest() { DesignSystem::shared(); }
    // The card holds a pointer to the preferences and a lambda over this fixture, so it is let go
    // before the members are. Clearing the appearance here also covers a test that stopped
    // halfway.
    ~TodayCardTest() override {
        window.unset_child();
        window.close();
        AppearanceSettings::shared().setOverride(std::nullopt);
    }

    // The paths are the same strings as the project keys in `busyDay`, which is how a row finds
    // its seal.
    static SealBook seals() {
        std::vector<AgentProject> projects(2);
        projects[0].path = "/p/invoices";
        projects[0].name = "invoices";
        projects[1].path = "/p/shop";
        projects[1].name = "shop";
        return SealBook::make(projects);
    }

    // One row for each section: a question asked 2 minutes ago, a task finished 1 hour ago and a
    // project last active 2 hours ago.
    ProjectsToday busyDay() const {
        ProjectsToday today;
        today.waiting.push_back({.id = "w1",
                                 .title = "Fix the totals",
                                 .projectName = "invoices",
                                 .projectKey = "/p/invoices",
                                 .agent = "Claude Code",
                                 .askedAt = clock - duration<double>(120),
                                 .question = "Which currency should the totals use?",
                                 .questions = 1,
                                 .provider = AgentProvider::claude,
                                 .model = "claude-sonnet-9-9"});
        // The project name is longer than the one in the seal book, though the key is the same.
        // The length is what makes it compete with the line counts in a narrow card.
        today.finished.push_back({.id = "f1",
                                  .title = "Add CSV export",
                                  .projectName = "invoices-and-receipts",
                                  .projectKey = "/p/invoices",
                                  .files = 1,
                                  .additions = 12,
                                  .deletions = 4,
                                  .finishedAt = clock - duration<double>(3600),
                                  .provider = AgentProvider::codex,
                                  .model = "gpt-9-codex"});
        today.recent.push_back({.id = "/p/shop",
                                .name = "shop",
                                .key = "/p/shop",
                                .detail = "Checkout page",
                                .lastActivity = clock - duration<double>(7200)});
        // More than the two projects in the rows, so "All 3 projects" can only come from this
        // count.
        today.projectCount = 3;
        return today;
    }

    TodayCard::Actions recording() {
        // `what` is captured by value because the returned lambda outlives this call.
        auto note = [this](std::string what) {
            return [this, what](const std::string& id) { calls.push_back(what + " " + id); };
        };
        return {.answer = note("answer"),
                .openThread = note("open"),
                .openProject = note("project"),
                .openProjects = [this] { calls.push_back("projects"); },
                .addFolder = [this] { calls.push_back("add folder"); }};
    }

    // The default timeline of 30,000 ms is long enough that ages stand still during a test; the
    // test on ages passes 20. The assertions at the end leave only this helper, so the calling
    // test carries on after a failure.
    void show(TodayCard::Inputs inputs, int width = 440, int timeline = 30'000, GalleryModel* gallery = nullptr) {
        window.unset_child();
        card = Gtk::make_managed<TodayCard>(std::move(inputs), recording(),
                                            TodayCard::Options{.now = [this] { return clock; },
                                                               .preferences = &preferences,
                                                               .gallery = gallery,
                                                               .timelineMilliseconds = timeline});
        // The size request is only a minimum. Aligning the card to the start keeps the window from
        // stretching it, and the 40 added to the window below is the margin of 20 on both sides.
        card->set_size_request(width, -1);
        card->set_halign(Gtk::Align::START);
        card->set_valign(Gtk::Align::START);
        card->set_margin(20);
        window.set_child(*card);
        window.set_default_size(width + 40, 200);
        window.present();
        ASSERT_TRUE(runUntil([&] { return card->get_mapped() && card->get_width() > 0; }));
        // Some tests read pixels right after this, so the card must have been drawn, not just laid
        // out.
        ASSERT_TRUE(testing::paintedFrames(*card));
    }

    static Gtk::Button* button(Gtk::Widget& root, const std::string& text) {
        // `shownLabels` ends each label with a bar, so adding one to the text matches only where a
        // label ends: "shop" finds "shop|" but not "shopping|". The result is null when the text
        // is shown outside a button.
        for (auto* each : testing::all<Gtk::Button>(root))
            if (testing::shownLabels(*each).find(text + "|") != std::string::npos) return each;
        return nullptr;
    }

    // A pixel of `widget` at its own point, read from the window's rendering.
    std::array<int, 4> pixel(Gtk::Widget& widget, double x, double y) {
        // Rendering covers the whole window, so the widget's point is first moved into window
        // coordinates; the fraction is then cut off. The colour comes back premultiplied, and
        // expected colours must be too.
        double wx = 0, wy = 0;
        EXPECT_TRUE(widget.translate_coordinates(window, x, y, wx, wy));
        return testing::render(window).premultiplied(static_cast<int>(wx), static_cast<int>(wy));
    }

    void screens(const std::string& name) {
        const auto light = testing::screenshotPath(name + "-light.png");
        // An empty path means no screenshots are wanted, and the appearance is left untouched.
        if (light.empty()) return;
        testing::render(window, light);
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = true});
        // Gives the window time to take on the dark look before it is rendered.
        testing::spin(150);
        testing::render(window, testing::screenshotPath(name + "-dark.png"));
        AppearanceSettings::shared().setOverride(std::nullopt);
        testing::paintedFrames(window);
    }
};

TEST_F(TodayCardTest, RowsCarryTheirAgentsMarksAndTheirProjectsSeals) {
    const SealBook book = seals();
    show({busyDay(), false, IntelligenceAvailability::ready, book});

    // Waiting first, with no rule above it; then the finished and the recent rows under their rules.
    const std::string shown = testing::shownLabels(*card);
    // A missing text gives `npos`, the largest value, so it fails as soon as it stands on the left
    // of a comparison. That is why each text in the chain is compared with the one after it.
    const auto at = [&](const std::string& text) { return shown.find(text); };
    EXPECT_LT(at("Today in your projects|"), at("Fix the totals|"));
    EXPECT_LT(at("Fix the totals|"), at("Finished|"));
    EXPECT_LT(at("Finished|"), at("Add CSV export|"));
    EXPECT_LT(at("Add CSV export|"), at("Recent|"));
    EXPECT_LT(at("Recent|"), at("shop|"));
    // The question went in with plain spaces. The card adds the quotation marks and ties the last
    // two words together, so the last one can't wrap alone.
    EXPECT_NE(at("\u201CWhich currency should the totals\u00A0use?\u201D|"), std::string::npos) << shown;
    EXPECT_NE(at("All 3 projects|"), std::string::npos);

    const auto marks = testing::all<AgentMark>(*card);
    // Only the waiting and the finished row have an agent. The recent row is a project and carries
    // a seal instead.
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0]->marks().state(), SealState::needsYou);
    // The tooltip shortens the model: "claude-sonnet-9-9" reads as Sonnet.
    EXPECT_EQ(marks[0]->get_tooltip_text(), "Claude Code \u00B7 Sonnet");
    EXPECT_EQ(marks[1]->marks().state(), SealState::done);
    // The caption keeps just the number from "gpt-9-codex".
    EXPECT_EQ(marks[1]->caption(), "9");
    // The point (26.5, 1.5) lies in the mark's upper right, where the dot is drawn.
    const auto needsYou = pixel(*marks[0], 28 - 1.5, 1.5);
    EXPECT_TRUE(testing::close(needsYou, testing::premultiplied(VeskRGBA::hex(0xE0664A)), 3)) << "the dot on the wall";

    const auto sealsShown = testing::all<Seal>(*card);
    ASSERT_EQ(sealsShown.size(), 1u);
    // The pigment is looked up by path and the monogram by name, so mixing up the two keys would
    // show here.
    EXPECT_EQ(sealsShown[0]->pigment(), book.pigment("/p/shop"));
    EXPECT_EQ(sealsShown[0]->monogram(), book.monogram("shop"));
    // Read 2.5 in from the left edge, at the height of 14. The tolerance is wider than for the
    // dot, 6 against 3.
    EXPECT_TRUE(testing::close(pixel(*sealsShown[0], 2.5, 14),
                               testing::premultiplied(seal_pigment::rgba(book.pigment("/p/shop"))), 6))
        << "the seal in its project's pigment";

    auto* finished = button(*card, "Add CSV export");
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->get_tooltip_text(), "Open the thread \u00B7 Codex \u00B7 GPT-9-Codex");
    // A screen reader hears the row's facts once, not each form the row may show them in.
    char* spoken =
        gtk_test_accessible_check_property(GTK_ACCESSIBLE(finished->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "");
    // The check above asks for an empty label, so a row with any label fails it and GTK hands back
    // the real text. Null would mean the label is in fact empty.
    std::string name = spoken ? spoken : "";
    g_free(spoken);
    // First and last occurrence at the same place means the name isn't repeated.
    EXPECT_EQ(name.find("invoices-and-receipts"), name.rfind("invoices-and-receipts")) << name;
    EXPECT_NE(name.find("+12"), std::string::npos) << "the fullest form: " << name;
    EXPECT_EQ(button(*card, "shop")->get_tooltip_text(), "/p/shop");
    screens("today-card");
}

// The card reads a task's state as the tray does: failed steps are no checkmark, and a task held
// for the network is listed with its status.
TEST_F(TodayCardTest, FailedStepsLookFailedAndHeldTasksAreListed) {
    ProjectsToday today = busyDay();
    // With no waiting row, the held task's mark comes first and the finished one's second.
    today.waiting.clear();
    // The count and the tone are separate fields, so both are set to describe a failed task.
    today.finished[0].failedSteps = 2;
    today.finished[0].tone = TaskTone::failed;
    AtWorkRow held;
    held.id = "held";
    held.title = "Fix the export button";
    held.projectName = "shop";
    held.projectKey = "/p/shop";
    held.agent = AgentProvider::claude;
    held.state = AtWorkRow::State::waitingForNetwork();
    today.held.push_back(held);
    show({today, false, IntelligenceAvailability::ready, seals()});

    const std::string shown = testing::shownLabels(*card);
    // The status takes the place an age or agent has on other rows, after the project name in the
    // same label.
    EXPECT_NE(shown.find("Fix the export button|shop \u00B7 Waiting for the network|"), std::string::npos) << shown;
    EXPECT_LT(shown.find("Fix the export button|"), shown.find("Finished|")) << "held tasks come first";
    const auto marks = testing::all<AgentMark>(*card);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0]->marks().state(), SealState::plain) << "nothing runs yet";
    EXPECT_EQ(marks[1]->marks().state(), SealState::failed) << "2 steps failed: no green checkmark";
    screens("today-card-failed-and-held");
}

// The same row at two widths: at 440 the name and the counts both fit, at 250 the counts are
// dropped and the file count stays.
TEST_F(TodayCardTest, LineCountsInTheirColoursGiveWayToAWiderName) {
    struct Case {
        int width;
        bool counts;
    };
    for (const Case& each : {Case{440, true}, Case{250, false}}) {
        SCOPED_TRACE(each.width);
        show({busyDay(), false, IntelligenceAvailability::ready, seals()}, each.width);
        const std::string shown = testing::shownLabels(*button(*card, "Add CSV export"));
        if (!each.counts) {
            // Without counts the file label ends right after "file". With them it ends in a space,
            // which sets it apart from the "+12" that follows.
            EXPECT_NE(shown.find("invoices-and-receipts| \u00B7 1 file|"), std::string::npos) << shown;
            EXPECT_EQ(shown.find("+12|"), std::string::npos) << shown;
            continue;
        }
        // Each count is a label of its own because each has its own colour. The minus is U+2212,
        // not a hyphen, and its label begins with a space.
        EXPECT_NE(shown.find("| \u00B7 1 file |+12| \u22124|"), std::string::npos) << shown;
        // The expected colours are looked up for the appearance the window really has, so the
        // comparison holds in light and dark alike.
        const VeskAppearance look = VeskWindowRoot::appearanceOf(*card);
        for (auto* label : testing::all<Gtk::Label>(*card)) {
            const auto colour = label->get_style_context()->get_color();
            const auto expect = [&](VeskColor::Token token) {
                const VeskRGBA want = vesk_color::value(token, look);
                EXPECT_NEAR(colour.get_red(), want.red, 0.01) << label->get_text();
                EXPECT_NEAR(colour.get_green(), want.green, 0.01) << label->get_text();
            };
            if (label->get_text() == "+12") expect(VeskColor::Token::okOnWall);
            // The text must include the leading space, or no label would match and the colour
            // would go unchecked.
            if (label->get_text() == " \u22124") expect(VeskColor::Token::badOnWall);
        }
    }
}

TEST_F(TodayCardTest, RowsThatOpenSomethingFillUnderThePointerAndThePress) {
    GalleryModel gallery(preferences);
    show({busyDay(), false, IntelligenceAvailability::ready, seals()}, 440, 30'000, &gallery);
    ASSERT_TRUE(card->grain().painting());
    EXPECT_EQ(card->grain().painting()->id, gallery.painting().id) << "the grain of today's painting behind the card";
    // There is no wait before the next check: the card has to drop the grain as soon as the
    // gallery is hidden.
    gallery.setHidden(true);
    EXPECT_FALSE(card->grain().painting());

    const VeskAppearance look = VeskWindowRoot::appearanceOf(*card);
    // The fills are translucent, so the colour on screen is the token laid over the wall. With a
    // wall of 0.8 and a token of 0.2 at alpha 0.1, a channel comes to 0.8 × 0.9 + 0.2 × 0.1 =
    // 0.74. The mixed colour is then opaque.
    const auto fill = [&](VeskColor::Token token) {
        const VeskRGBA wall = vesk_color::value(VeskColor::Token::wall, look), over = vesk_color::value(token, look);
        const auto mix = [&](double a, double b) { return a * (1 - over.alpha) + b * over.alpha; };
        return testing::premultiplied(
            {mix(wall.red, over.red), mix(wall.green, over.green), mix(wall.blue, over.blue), 1});
    };
    // A point of the row's own ground, clear of its text and marks.
    const auto ground = [&](Gtk::Widget& row) { return pixel(row, row.get_width() - 3, row.get_height() / 2.0); };
    struct Case {
        std::string row;
        Gtk::StateFlags state;
        VeskColor::Token shows;
    };
    // The last case comes after "shop" was hovered and pressed, so it also shows that the fill
    // goes away again.
    const std::vector<Case> cases{
        {"Add CSV export", Gtk::StateFlags::PRELIGHT, VeskColor::Token::wallHover},
        {"shop", Gtk::StateFlags::PRELIGHT, VeskColor::Token::wallHover},
        {"shop", Gtk::StateFlags::PRELIGHT | Gtk::StateFlags::ACTIVE, VeskColor::Token::wallPress},
        {"shop", Gtk::StateFlags::NORMAL, VeskColor::Token::wall}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.row + " " + std::to_string(static_cast<int>(each.state)));
        auto* row = button(*card, each.row);
        ASSERT_TRUE(row);
        // The `false` below adds flags without clearing others, so hover and press are removed
        // first; otherwise the normal case could inherit them.
        row->unset_state_flags(Gtk::StateFlags::PRELIGHT | Gtk::StateFlags::ACTIVE);
        row->set_state_flags(each.state, false);
        const auto want = fill(each.shows);
        std::array<int, 4> seen{};
        // The fill may take several frames to arrive, so one frame is painted for each look at the
        // pixel. `seen` lives outside the lambda so the failure message can print the last colour
        // read.
        EXPECT_TRUE(runUntil([&] {
            testing::paintedFrames(*card, 1);
            seen = ground(*row);
            return testing::close(seen, want, 2);
        })) << seen[0]
            << "," << seen[1] << "," << seen[2] << " for " << want[0] << "," << want[1] << "," << want[2];
        row->unset_state_flags(each.state);
    }
    // The waiting row is no button: nothing fills under the pointer.
    EXPECT_FALSE(button(*card, "Fix the totals"));
}

TEST_F(TodayCardTest, AgesMoveOnWithTheTimeline) {
    // A timeline of 20 ms lets the card refresh its ages many times within the wait below.
    show({busyDay(), false, IntelligenceAvailability::ready, seals()}, 440, 20);
    const auto shows = [&](const std::string& text) {
        return testing::shownLabels(*card).find(text) != std::string::npos;
    };
    EXPECT_TRUE(shows("invoices \u00B7 Claude Code asked 2" + nbsp + "min ago|")) << testing::shownLabels(*card);
    auto* card0 = card;
    // The question is now 180 seconds old, so "2 min" must become "3 min". Nothing tells the card
    // about it; it has to ask the clock again on its own tick.
    clock = clock + duration<double>(60);
    EXPECT_TRUE(runUntil([&] { return shows("invoices \u00B7 Claude Code asked 3" + nbsp + "min ago|"); }))
        << testing::shownLabels(*card);
    EXPECT_EQ(card, card0);
}

TEST_F(TodayCardTest, EmptyStatesOfferTheirNextStep) {
    // "Set up agents" reaches the application's settings.
    auto application = Gio::Application::create("app.vesk.TodayCardTest" + std::to_string(::getpid()),
                                                Gio::Application::Flags::NON_UNIQUE);
    int settingsOpened = 0;
    std::optional<std::string> paneWhenOpened;
    auto settings = Gio::SimpleAction::create("settings");
    settings->signal_activate().connect([&](const Glib::VariantBase&) {
        ++settingsOpened;
        // Read inside the handler, since the order is what counts: afterwards the preference would
        // look the same whether it was set before or after the settings opened.
        paneWhenOpened = preferences.get<std::string>(open_settings::kPaneKey, "");
    });
    application->add_action(settings);
    // Starts on another pane, so "agents" can only come from the click.
    preferences.set(open_settings::kPaneKey, std::string("general"));

    // Projects are known but there are no rows to show, which is what brings up the message
    // instead of the list.
    ProjectsToday known;
    known.projectCount = 2;
    struct Case {
        std::string name;
        ProjectsToday today;
        bool loading;
        IntelligenceAvailability availability;
        std::string says;
        std::string button;
        bool spinner;
    };
    // The first case is loading with no agent available: the spinner and its text win over the
    // offer to set up agents. An empty `button` means the state offers none.
    const std::vector<Case> cases{
        {"loading", known, true, IntelligenceAvailability::unavailable, "Finding your projects\u2026", "", true},
        {"no agents", known, false, IntelligenceAvailability::unavailable,
         "Connect Claude Code or Codex to send tasks to your projects.", "Set up agents", false},
        {"projects known", known, false, IntelligenceAvailability::ready,
         "Press Ctrl+E on any page and describe a task. It runs in your project while you read.", "", false},
        {"nothing yet",
         {},
         false,
         IntelligenceAvailability::ready,
         "No projects yet. Run Claude Code or Codex in a project folder, or add a folder.",
         "Add folder",
         false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // Leaves only the last case's calls for the check after the loop. The click on "Set up
        // agents" goes to the application's action and is counted there.
        calls.clear();
        show({each.today, each.loading, each.availability, {}});
        EXPECT_TRUE(testing::showsLabel(*card, each.says)) << testing::shownLabels(*card);
        EXPECT_EQ(testing::all<Spinner>(*card).size(), each.spinner ? 1u : 0u);
        // The link to all projects depends on the count alone, so it shows even while loading.
        EXPECT_EQ(testing::showsLabel(*card, "All 2 projects"), each.today.projectCount > 0);
        if (each.button.empty()) continue;
        auto* offered = button(*card, each.button);
        ASSERT_TRUE(offered);
        EXPECT_TRUE(offered->get_sensitive());
        // Emitting the signal runs its handlers before returning, so the results are read after
        // the loop without waiting.
        g_signal_emit_by_name(offered->gobj(), "clicked");
    }
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(paneWhenOpened, "agents") << "the pane is chosen before the window opens";
    EXPECT_EQ(calls, std::vector<std::string>{"add folder"});
    // The first application created in a process becomes its default. This one is about to be
    // released, and later tests should not find it.
    g_application_set_default(nullptr);
}

}  // namespace
}  // namespace vesk
