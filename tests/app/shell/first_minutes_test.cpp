// A new user's first minutes in a real window: addresses typed into empty tabs load, Send a Task
// over an empty tab puts the keys in the start page's field, Ctrl+Return there sends the task to
// the fake agent tool, and over a page Ctrl+Return on words in the address field hands them to the note.
#include <gtest/gtest.h>
#include <gtkmm/settings.h>

#include "app/shell/shell_fixture.h"
#include "core/agents/fake_tools.h"
#include "core/composer/composer_model.h"
#include "core/routing/fake_client.h"
#include "support/local_server.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "ui/addressbar/address_field.h"
#include "ui/composer/composer_note.h"
#include "ui/composer/send_flight_layer.h"
#include "ui/startpage/start_search_field.h"
#include "ui/tray/at_work_tray.h"
#include "ui/wall/wall_view.h"
#include "ui/wall/window_root_view.h"
#include "ui/wall/composer_note_layer.h"

namespace vesk {
namespace {

using testing::runUntil;

class FirstMinutes : public testing::ShellFixture {
protected:
    fake_tools::Harness h;
    // Holds the app's routing calls without answering them, so a test decides when a task learns
    // its project.
    testing::FakeClient client;
    testing::LocalServer server;
    // Has to point at the window's field before typeAddress is called, which uses it without a
    // check.
    AddressField* field = nullptr;

    // Typing as the input method does, at the caret, into the focused address field.
    void typeAddress(const std::string& characters) {
        Gtk::Text& text = field->editor().text();
        ASSERT_TRUE(runUntil([&] { return field->editor().isEditing.get(); }));
        // The whole address is selected once the field has settled, so typing replaces it.
        ASSERT_TRUE(runUntil([&] {
            int start = 0, end = 0;
            return text.get_text().empty() || (text.get_selection_bounds(start, end) && start == 0 && end == int(text.get_text().size()));
        }));
        ASSERT_TRUE(testing::runUntilIdle());
        for (char c : characters) {
            // Removes what is selected before each character: first the old address, later any
            // selected completion, which would otherwise stay behind the typed text.
            text.delete_selection();
            // One byte is sent at a time, so the words typed this way must be plain ASCII.
            g_signal_emit_by_name(text.gobj(), "insert-at-cursor", std::string(1, c).c_str());
            // The editor's state has to agree with the widget before the next character, or a late
            // update could overwrite it.
            ASSERT_TRUE(runUntil([&] { return field->editor().state.display() == std::string(text.get_text()); }));
        }
    }

    // Answers every routing call made since the last answer, preview or send, with the project.
    void answerRoutes(const std::string& projectPath) {
        for (; answered_ < client.calls.size(); ++answered_) {
            if (client.calls[answered_]->cancelled) continue;
            // The path is put into the JSON text as it is, so it must hold no quotes or
            // backslashes.
            client.answer(answered_, R"({"mode":"project","project_id":")" + projectPath +
                                         R"(","confidence":0.95,"reason":"It holds the export screens.","candidates":[],"title":"Fix the export"})");
        }
    }

private:
    std::size_t answered_ = 0;
};

TEST_F(FirstMinutes, FromAnEmptyTabAddressesLoadAndTasksSend) {
    server.route("/a", {200, "text/html; charset=utf-8", "<!DOCTYPE html><title>Page A</title>a"});
    server.route("/b", {200, "text/html; charset=utf-8", "<!DOCTYPE html><title>Page B</title>b"});
    // One tab with an empty address, which is what makes the window open on the start page.
    writeSession({{""}});
    auto delegate = launchWithAgents(h, "@input\n@replay claude-stream-json.jsonl\n", &client);
    WorkspaceModel& workspace = delegate->workspace();
    const AgentProject project = workspace.projectLibrary().projects.get().front();
    auto entry = delegate->windows().entries().front();
    entry->window->present();
    BrowserModel& browser = *entry->model;
    ASSERT_TRUE(runUntil([&] { return entry->window->get_mapped(); }));
    auto fields = testing::all<AddressField>(*entry->window);
    ASSERT_EQ(fields.size(), 1u);
    field = fields.front();
    ASSERT_TRUE(browser.active()->isEmptyStartTab()) << "a launch without an address shows an empty tab";

    // An address typed into the empty tab, then into a new one, loads.
    std::string address = "http://127.0.0.1:" + std::to_string(server.port());
    // The first round uses the tab from launch and the second opens its own, so two loaded pages
    // are left for the later steps.
    for (const auto& [path, title] : {std::pair{"/a", "Page A"}, std::pair{"/b", "Page B"}}) {
        if (std::string(path) == "/b") {
            browser.newTab();
            ASSERT_TRUE(runUntil([&] { return browser.tabs.get().size() == 2 && browser.active()->isEmptyStartTab(); }));
        }
        browser.openLocation();
        typeAddress(address + path);
        // Hands the key straight to the editor, so this step does not depend on which window the
        // desktop has focused.
        field->editor().key(GDK_KEY_Return, Gdk::ModifierType(0));
        EXPECT_TRUE(runUntil([&] { return browser.active()->title.get() == title; }, 20000))
            << "typed " << address << path << ", shows " << browser.active()->url.get();
    }

    // Send a Task (Ctrl+E) over a new empty tab: the start page's field takes the keys, no note shows.
    browser.newTab();
    ASSERT_TRUE(runUntil([&] { return browser.tabs.get().size() == 3 && browser.active()->isEmptyStartTab(); }));
    ASSERT_TRUE(testing::runUntilIdle());  // the composer follows the tab on the loop's next turn
    // Clears the focus first, so that finding it in the start field afterwards can only be the
    // command's work.
    entry->window->unset_focus();
    delegate->sendTaskCommand();
    StartSearchField* start = nullptr;
    ASSERT_TRUE(runUntil([&] {
        // The field is looked up on each turn because the start page may still be being built. The
        // focus lands on a text widget inside it, hence the ancestor test and not a comparison.
        start = testing::first<StartSearchField>(*entry->window);
        auto* focus = entry->window->get_focus();
        return start && focus && focus->is_ancestor(*start) && start->editor().isEditing.get();
    })) << "the start field has the keys";
    // On an empty tab the start field takes the place of the floating note, so the overlay must
    // stay down.
    EXPECT_FALSE(workspace.composerOverlay().isPresented.get());
    ComposerModel& composer = workspace.composer();
    const std::string task = "fix the export button in the invoices settings";
    g_signal_emit_by_name(start->editor().text().gobj(), "insert-at-cursor", task.c_str());
    ASSERT_TRUE(runUntil([&] { return start->editor().typed.get() == task; }));
    // Pictures are taken only when a path is given. The theme is a setting of the whole process,
    // so it is put back to light before the test goes on.
    if (auto path = testing::screenshotPath("first-minutes-start-light.png"); !path.empty()) {
        EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
        testing::render(*entry->window->rootView(), path);
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = true;
        EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
        testing::render(*entry->window->rootView(), testing::screenshotPath("first-minutes-start-dark.png"));
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
    }
    // The key handler returns true when it has used the key, so this also fails if the shortcut is
    // ignored.
    ASSERT_TRUE(start->editor().key(GDK_KEY_Return, Gdk::ModifierType::CONTROL_MASK)) << "sent to the best project";
    ASSERT_TRUE(runUntil([&] {
        // Answered again on each turn because a preview and the send can ask at different times,
        // and one missed call would leave the task waiting.
        answerRoutes(project.path);
        return workspace.hub().threads.get().size() == 1;
    }, 20000)) << "the task became a thread";
    EXPECT_EQ(workspace.hub().threads.get().front().projectPath, project.path);
    EXPECT_EQ(workspace.hub().threads.get().front().turns.front().prompt, task);
    // With no tray to fly to, the "Sent to" capsule says where the task went.
    auto flights = testing::all<SendFlightLayer>(*entry->window->rootView());
    ASSERT_EQ(flights.size(), 1u);
    // GTK draws children in order, so being the last child is what puts the layer on top.
    EXPECT_EQ(entry->window->rootView()->get_last_child(), flights.front()) << "the flight is drawn over everything";
    EXPECT_TRUE(runUntil([&] {
        Gtk::Widget* capsule = flights.front()->acknowledgment();
        // shownLabels closes each label with a bar, so this text means exactly one label. The
        // capsule must also have drawn something, since it may exist before it can be seen.
        return capsule && testing::shownLabels(*capsule) == "Sent to invoices|" && testing::drawsSomething(*capsule);
    }));
    if (auto path = testing::screenshotPath("first-minutes-sent-light.png"); !path.empty()) {
        testing::render(*entry->window->rootView(), path);
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = true;
        EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
        testing::render(*entry->window->rootView(), testing::screenshotPath("first-minutes-sent-dark.png"));
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
    }

    // Over a page, words typed into the address field and Ctrl+Return go to the note, and Return sends them.
    ASSERT_TRUE(runUntil([&] { return !workspace.composerOverlay().isPresented.get(); }));
    for (const auto& tab : browser.tabs.get())
        if (tab->title.get() == "Page A") browser.select(tab);
    ASSERT_EQ(browser.active()->title.get(), "Page A") << urls(browser).size() << " tabs";
    ASSERT_TRUE(testing::runUntilIdle());  // the composer follows the tab on the loop's next turn
    auto* layer = dynamic_cast<ComposerNoteLayer*>(entry->window->rootView()->composerLayer());
    ASSERT_NE(layer, nullptr);
    browser.openLocation();
    typeAddress("summarise the open export issues");
    // Control makes the difference: plain Return loaded the typed address above, while here the
    // words go to the composer.
    field->editor().key(GDK_KEY_Return, Gdk::ModifierType::CONTROL_MASK);
    ASSERT_TRUE(runUntil([&] { return workspace.composerOverlay().isPresented.get(); })) << "the note shows the words";
    EXPECT_EQ(composer.text.get(), "summarise the open export issues");
    // Showing the note and focusing it are separate steps, and the note may not exist yet when the
    // overlay first reports itself presented.
    ASSERT_TRUE(runUntil([&] { return layer->note() && layer->note()->field().view().has_focus(); }));
    composer.send(false);
    ASSERT_TRUE(runUntil([&] {
        answerRoutes(project.path);
        return workspace.hub().threads.get().size() == 2;
    }, 20000)) << "the words became a task";
    // Lets the agent finish its replay before the app is shut down.
    ASSERT_TRUE(runUntil([&] { return workspace.hub().busyThreadIDs.get().empty(); }, 20000));
    delegate->shutdown();
}

// Where a widget lies in the window's content, the space the slips fly in.
std::optional<Rect> contentBounds(Gtk::Widget& widget) {
    auto* window = dynamic_cast<Gtk::Window*>(widget.get_root());
    graphene_rect_t bounds;
    // The window is tested first, since the measurement next to it goes through that pointer.
    if (!window || !gtk_widget_compute_bounds(widget.gobj(), window->get_child()->gobj(), &bounds)) return std::nullopt;
    return Rect{bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
}

// Sends one task from each kind of field through the same check, and compares the recorded flight
// with where the field was and where the row ends up.
TEST_F(FirstMinutes, SendsFromTheStartPageAndTheNoteFlyToTheirTrayRows) {
    server.route("/a", {200, "text/html; charset=utf-8", "<!DOCTYPE html><title>Page A</title>a"});
    writeSession({{"http://127.0.0.1:" + std::to_string(server.port()) + "/a", ""}});
    auto delegate = launchWithAgents(h, "@input\n@replay claude-stream-json.jsonl\n", &client);
    WorkspaceModel& workspace = delegate->workspace();
    const AgentProject project = workspace.projectLibrary().projects.get().front();
    auto entry = delegate->windows().entries().front();
    entry->window->present();
    BrowserModel& browser = *entry->model;
    ASSERT_TRUE(runUntil([&] { return entry->window->get_mapped(); }));
    WindowRootView& root = *entry->window->rootView();
    ComposerModel& composer = workspace.composer();
    ASSERT_EQ(browser.tabs.get().size(), 2u);
    browser.select(browser.tabs.get().back());
    ASSERT_TRUE(runUntil([&] { return browser.active()->isEmptyStartTab(); }));
    ASSERT_TRUE(testing::runUntilIdle());  // the composer follows the tab on the loop's next turn

    std::vector<SendFlightCenter::Flight> flown;
    // The deleter disconnects the observer however the test ends, including after a failed
    // assertion. It is declared after flown and so destroyed before it, which keeps the observer
    // from writing to a list that is gone.
    std::shared_ptr<sigc::connection> watch(new sigc::connection(composer.flight.flight.observe([&] {
        // One flight can be reported several times, and the value is empty between flights.
        // Reports with the ids 1, 1, empty, 2 leave two entries, each a copy of the first value
        // seen.
        if (auto now = composer.flight.flight.get(); now && (flown.empty() || flown.back().id != now->id)) flown.push_back(*now);
    })), [](sigc::connection* c) { c->disconnect(); delete c; });
    // Each send's slip leaves its field and comes down on the row its thread takes in the tray.
    auto landsOnItsRow = [&](std::size_t threads, const Rect& field, const std::string& task) {
        ASSERT_TRUE(runUntil([&] {
            answerRoutes(project.path);
            return workspace.hub().threads.get().size() == threads;
        }, 20000)) << "the task became a thread";
        // One slip for each thread so far: a missing flight or an extra one both fail here.
        ASSERT_TRUE(runUntil([&] { return flown.size() == threads; })) << "a slip flies";
        const SendFlightCenter::Flight& slip = flown.back();
        EXPECT_FALSE(slip.landsOnCard);
        EXPECT_FALSE(slip.reverse);
        EXPECT_TRUE(field.contains(slip.from.center())) << "from the field it was typed in";
        ASSERT_NE(root.wallView().tray(), nullptr);
        std::string threadID;
        // Threads are told apart by their first prompt, so each task in the test needs its own
        // wording.
        for (const auto& thread : workspace.hub().threads.get())
            if (!thread.turns.empty() && thread.turns.front().prompt == task) threadID = thread.id;
        ASSERT_FALSE(threadID.empty());
        AtWorkTrayRow* row = nullptr;
        ASSERT_TRUE(runUntil([&] {
            // Reset on each turn because the tray may rebuild its rows, and a pointer from an
            // earlier turn could be stale.
            row = nullptr;
            for (auto* view : root.wallView().tray()->rowViews())
                if (view->row().id == threadID && view->get_mapped() && view->get_height() > 0) row = view;
            // Also waits for the flight to end, so the row is measured in its final place and not
            // while the slip is still in the air.
            return row && !composer.flight.flight.get();
        })) << "the row shows once the slip is down";
        auto rowBounds = contentBounds(*row);
        ASSERT_TRUE(rowBounds);
        // The slip's target was recorded as it took off, so this checks that the place was
        // foreseen correctly and not only that the slip ended somewhere.
        EXPECT_TRUE(rowBounds->contains(slip.to.center()))
            << "onto its row: " << slip.to.x << "," << slip.to.y << " " << slip.to.width << "x" << slip.to.height << " for "
            << rowBounds->x << "," << rowBounds->y << " " << rowBounds->width << "x" << rowBounds->height;
        EXPECT_NEAR(slip.to.width, rowBounds->width, 1) << "as wide as the row";
    };

    // From the start page's field.
    entry->window->unset_focus();
    delegate->sendTaskCommand();
    StartSearchField* start = nullptr;
    ASSERT_TRUE(runUntil([&] {
        start = testing::first<StartSearchField>(*entry->window);
        // A field without a width has not been laid out, and its bounds would say nothing about
        // where the slip starts.
        return start && start->editor().isEditing.get() && start->get_width() > 0;
    }));
    g_signal_emit_by_name(start->editor().text().gobj(), "insert-at-cursor", "fix the export button");
    ASSERT_TRUE(runUntil([&] { return start->editor().typed.get() == "fix the export button"; }));
    // Measured before Return, because sending may change the start page and the field with it.
    auto startBounds = contentBounds(*start);
    ASSERT_TRUE(startBounds);
    ASSERT_TRUE(start->editor().key(GDK_KEY_Return, Gdk::ModifierType::CONTROL_MASK)) << "sent to the best project";
    // A failed assertion inside the lambda leaves only the lambda. The wrapper ends the test as
    // well, so later steps do not run on a broken state.
    ASSERT_NO_FATAL_FAILURE(landsOnItsRow(1, *startBounds, "fix the export button"));
    if (auto path = testing::screenshotPath("start-page-flight-landed-light.png"); !path.empty()) {
        testing::render(root, path);
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = true;
        EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
        testing::render(root, testing::screenshotPath("start-page-flight-landed-dark.png"));
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
    }

    // From the floating note over a page.
    ASSERT_TRUE(runUntil([&] { return workspace.hub().busyThreadIDs.get().empty(); }, 20000));
    browser.select(browser.tabs.get().front());
    ASSERT_TRUE(testing::runUntilIdle());  // the composer follows the tab on the loop's next turn
    auto* layer = dynamic_cast<ComposerNoteLayer*>(root.composerLayer());
    ASSERT_NE(layer, nullptr);
    // As with the start field, an empty focus makes the note's focus below the command's own
    // result.
    entry->window->unset_focus();
    delegate->sendTaskCommand();
    ASSERT_TRUE(runUntil([&] { return layer->note() && layer->noteFrame() && layer->note()->field().view().has_focus(); }));
    // Copied while the note is open, since sending may close it and its frame would no longer be
    // there to compare.
    Rect noteFrame = *layer->noteFrame();
    composer.setText("tidy the readme");
    composer.send(false);
    // Two threads and two flights by now, counting those from the start page.
    ASSERT_NO_FATAL_FAILURE(landsOnItsRow(2, noteFrame, "tidy the readme"));
    ASSERT_TRUE(runUntil([&] { return workspace.hub().busyThreadIDs.get().empty(); }, 20000));
    delegate->shutdown();
}

}  // namespace
}  // namespace vesk
