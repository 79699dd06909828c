/*
 * Runs the application's delegate inside the test process and checks what launches and quits leave
 * in the windows, toasts and files. The order matters: the test writes session.json and
 * running.json, startup() looks at the marker, activate() brings up the windows, and shutdown()
 * saves the session and removes the marker. Addresses given to open() before activate() wait for
 * the windows. Launches within one test share a folder, so each finds the files the last one left.
 * A quit is only counted in `quits`, which lets a test go on after it.
 */
#include <algorithm>
#include <map>
#include <set>

#include <gtkmm/icontheme.h>

#include "core/base/identifiers.h"
#include "core/base/json.h"
#include "core/httpsonly/https_only_mode.h"
#include "core/onboardingscreen/onboarding_model.h"
#include "core/workspace/open_incoming.h"
#include "shell_fixture.h"
#include "support/folders.h"
#include "support/loopback_listener.h"
#include "support/widget_tree.h"
#include "ui/addressbar/address_field.h"
#include "ui/startpage/start_page.h"
#include "ui/startpage/start_search_field.h"

// Last: Xlib's macros (None, Status, True) would rename what the headers above declare.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

namespace vesk {
namespace {

using testing::readFile;
using testing::runUntil;
using testing::writeFile;
namespace fs = std::filesystem;

class Launch : public testing::ShellFixture {};

TEST_F(Launch, RestoresTheLastSessionsWindowsAndQuitSavesThemAndEndsTheMarker) {
    writeSession({{"Alpha", "Beta"}, {"Gamma"}});
    auto delegate = makeDelegate();
    delegate->startup();
    EXPECT_TRUE(fs::exists(folder / "running.json"));
    EXPECT_FALSE(delegate->endedUnexpectedly());
    delegate->activate();

    const auto& entries = delegate->windows().entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->model->tabs.get().size(), 2u);
    EXPECT_EQ(entries[1]->model->tabs.get().size(), 1u);
    EXPECT_TRUE(entries[0]->window->get_visible());
    EXPECT_TRUE(entries[1]->window->get_visible());
    EXPECT_EQ(delegate->workspace().browsers().size(), 2u) << "every restored window is connected";
    // The first window in the session becomes the front one, which is where handed-in addresses
    // open.
    EXPECT_EQ(delegate->workspace().frontBrowser().lock(), entries[0]->model);
    EXPECT_TRUE(delegate->windowlessToasts().toasts().get().empty());
    ASSERT_TRUE(runUntil([&] { return entries[0]->model->active()->title.get() == "Alpha"; }, 20000))
        << "the selected tab's page is shown";
    EXPECT_TRUE(entries[0]->model->tabs.get()[1]->isHibernated()) << "only the selected tab makes its page";

    auto page = folder / "Delta.html";
    writeFile(page, "<title>Delta</title>");
    // Opened after the launch, so finding Delta in the saved file shows that the session is
    // written from the live windows, not copied from the one read.
    delegate->open({"file://" + page.string()});
    delegate->shutdown();
    EXPECT_FALSE(fs::exists(folder / "running.json")) << "a clean quit ends the marker";

    Json saved = Json::parse(readFile(folder / "session.json"));
    ASSERT_EQ(saved["windows"].size(), 2u) << saved.dump();
    std::string text = saved.dump();
    // The file names are part of the tabs' addresses, so a search through the whole text finds
    // them whichever window holds them.
    for (const char* title : {"Alpha.html", "Beta.html", "Gamma.html", "Delta.html"}) {
        EXPECT_NE(text.find(title), std::string::npos) << title;
    }
}

TEST_F(Launch, ANewEmptyTabPutsTheCaretInTheStartField) {
    writeSession({{""}});  // a launch without an address: one empty tab
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    auto entry = delegate->windows().entries().front();
    // Looked up each time: the window keeps one start page for its empty tabs.
    auto caretInField = [&] {
        auto* field = testing::first<StartSearchField>(*entry->window);
        // The focus lands on the Gtk::Text inside the field, not on the field itself, hence the
        // ancestor check.
        auto* focus = entry->window->get_focus();
        return field && dynamic_cast<Gtk::Text*>(focus) && focus->is_ancestor(*field) &&
               field->editor().isEditing.get() && entry->model->active()->isEmptyStartTab();
    };
    EXPECT_TRUE(runUntil(caretInField, 20000)) << "at launch";
    // A start page holding the keys is hidden when a page takes its place, shown again by the next
    // empty tab, and goes with its window.
    bool gone = false;
    auto* kept = testing::first<StartPage>(*entry->window);
    ASSERT_TRUE(kept);
    // Weak references are notified when the widget is disposed of, which tells a start page that
    // is only hidden from one that went. `gone` has to outlive the widget, as the callback writes
    // through its address.
    g_object_weak_ref(
        G_OBJECT(kept->gobj()), [](gpointer f, GObject*) { *static_cast<bool*>(f) = true; }, &gone);
    auto page = folder / "page.html";
    writeFile(page, "<title>Page</title>");
    entry->model->active()->load("file://" + page.string(), VisitTransition::typed);
    ASSERT_TRUE(runUntil([&] { return !testing::firstMapped<StartSearchField>(*entry->window); }, 20000))
        << "a page takes the start page's place";
    // Takes the keys away first, so the caret can be in the field only if newTab() puts it there.
    entry->window->unset_focus();
    entry->model->newTab();
    EXPECT_TRUE(runUntil(caretInField, 20000)) << "after a new tab";
    EXPECT_EQ(entry->model->tabs.get().size(), 2u);
    // New Tab on the empty tab asks its field for the keys again.
    entry->window->unset_focus();
    entry->model->newTab();
    EXPECT_TRUE(runUntil(caretInField, 20000)) << "after New Tab over the empty tab";
    // Still the page and one empty tab: New Tab reuses the empty one.
    EXPECT_EQ(entry->model->tabs.get().size(), 2u);
    EXPECT_FALSE(testing::first<AddressField>(*entry->window)->editor().isEditing.get());
    EXPECT_FALSE(gone) << "the start page a page replaced is kept";
    EXPECT_EQ(testing::firstMapped<StartPage>(*entry->window), kept) << "and shown again";
    delegate->shutdown();
    // The local entry is a share in the window as well, so it is dropped along with the delegate
    // before the wait.
    entry.reset();
    delegate.reset();
    EXPECT_TRUE(runUntil([&] { return gone; }, 2000)) << "the start page of a window that went";
}

// The window's _NET_WM_ICON as the window manager reads it: width, height, then ARGB pixels, per size.
std::vector<unsigned long> windowIcon(Gtk::Window& window) {
    GdkDisplay* display = window.get_display()->gobj();
    Display* x = gdk_x11_display_get_xdisplay(display);
    Atom property = gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_ICON");
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> icon;
    // Asks for up to 1 << 20 items of 32 bits and leaves the property in place. Xlib also reports
    // Success for a property that is not set, with a format of 0, so the data and format are
    // checked too.
    if (XGetWindowProperty(x, gdk_x11_surface_get_xid(window.get_surface()->gobj()), property, 0, 1 << 20, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        auto* values = reinterpret_cast<unsigned long*>(data);  // Xlib hands 32-bit items as longs
        icon.assign(values, values + count);
    }
    // Freed apart from the branch above, since data in another format is handed over as well.
    if (data) XFree(data);
    return icon;
}

TEST_F(Launch, TheWindowCarriesTheApplicationsOwnIcon) {
    auto theme = Gtk::IconTheme::get_for_display(Gdk::Display::get_default());
    // Where the installed icon lands, as the desktop's icon theme finds it.
    theme->add_search_path((testing::fixturesFolder() / "../../data/icons").lexically_normal().string());
    writeSession({{""}});
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    auto entry = delegate->windows().entries().front();
    EXPECT_EQ(Gtk::Window::get_default_icon_name(), "app.vesk.Vesk");
    std::vector<unsigned long> icon;
    ASSERT_TRUE(runUntil(
        [&] {
            // A window may have no X surface to ask before it is mapped; the icon may come later
            // still, hence the polling.
            if (entry->window->get_mapped()) icon = windowIcon(*entry->window);
            return !icon.empty();
        },
        20000))
        << "the window has an icon of its own";
    // The leaf of the Vesk icon is teal: some pixel far greener and bluer than red.
    ASSERT_GE(icon.size(), 2u);
    const unsigned long width = icon[0], height = icon[1];
    // Looks at the first size in the property only. A 48 by 48 icon needs 2 + 2304 = 2306 values.
    ASSERT_GE(icon.size(), 2 + width * height);
    bool teal = false;
    for (unsigned long i = 0; i < width * height && !teal; ++i) {
        const unsigned long argb = icon[2 + i];
        const int alpha = static_cast<int>((argb >> 24) & 0xFF), red = static_cast<int>((argb >> 16) & 0xFF),
                  green = static_cast<int>((argb >> 8) & 0xFF), blue = static_cast<int>(argb & 0xFF);
        // 0xFF20A0A0 passes: alpha 255, and green and blue at 160 are each 128 above red at 32.
        // Greys and white have no such difference and fail.
        teal = alpha > 200 && green - red > 40 && blue - red > 40;
    }
    EXPECT_TRUE(teal) << "the application's icon, not a generic one";
    delegate->shutdown();
}

TEST_F(Launch, TheFirstPageLoadsWithoutWaitingForASlowLoginShellAndAgentDiscoveryFinishesAfter) {
    writeSession({{"Alpha"}});
    fs::path home = folder / "home";
    fs::path shell = home / "slow-login-shell";
    fs::path started = home / "login-shell-started";
    // The file it touches tells when discovery started the shell, and the five seconds of sleep
    // keep discovery going while the page loads.
    writeFile(shell, "#!/bin/sh\ntouch '" + started.string() + "'\nsleep 5\n");
    fs::permissions(shell, fs::perms::owner_all);
    auto delegate = makeDelegate(nullptr, std::make_unique<AgentRuntime>(
        std::nullopt, std::nullopt, AgentRuntime::Environment{{"SHELL", shell.string()}, {"PATH", "/usr/bin:/bin"}},
        home, AgentRuntime::Discovery::whenBegun));
    AgentRuntime& runtime = delegate->workspace().runtime();
    delegate->startup();
    delegate->activate();
    // activate() has returned and the window is up, yet the shell has not been run: discovery
    // begins later, once the main loop runs.
    EXPECT_FALSE(fs::exists(started)) << "the login shell waits for the first window";
    EXPECT_FALSE(delegate->workspace().started());

    const auto& front = delegate->windows().entries().front()->model;
    ASSERT_TRUE(runUntil([&] { return front->active()->title.get() == "Alpha"; }, 20000));
    // Holds because the shell is still asleep; had discovery blocked the launch, it would be over
    // by the time the title arrived.
    EXPECT_TRUE(runtime.isCheckingInstallations()) << "the page did not wait for the agents' tools";
    ASSERT_TRUE(runUntil([&] { return !runtime.isCheckingInstallations(); }, 20000));
    EXPECT_TRUE(fs::exists(started)) << "discovery asked the login shell after the page";
    EXPECT_TRUE(delegate->workspace().started());
    delegate->shutdown();
}

// Records what the front window's selected tab is doing when the first new window is shown.
struct FirstShow {
    struct Seen {
        std::string url;
        bool loading = false;  // its page exists and is loading
    };
    VeskAppDelegate* delegate;
    // Filled once, by the first window to be mapped; later ones leave it alone.
    std::optional<Seen> seen;
    // Each window is held with a reference of its own, next to the handler to disconnect, until
    // stop() gives both up.
    std::vector<std::pair<GObject*, gulong>> windows;

    // Handler for items-changed: `at` is where the list changed and `count` how many windows were
    // added there; the unnamed number is how many were removed.
    static void added(GListModel* list, guint at, guint, guint count, FirstShow* self) {
        for (guint i = at; i < at + count; ++i) {
            auto* window = G_OBJECT(g_list_model_get_item(list, i));
            self->windows.emplace_back(window, g_signal_connect(window, "map", G_CALLBACK(shown), self));
        }
    }
    static void shown(GtkWidget*, FirstShow* self) {
        // A window mapped before there is any normal one says nothing about the page and is passed
        // over.
        if (self->seen || self->delegate->windows().entries().empty()) return;
        TabPointer tab = self->delegate->windows().entries().front()->model->active();
        self->seen = Seen{tab ? tab->url.get() : "", tab && tab->webView && tab->loading.get()};
    }
    // Must run before the struct goes out of scope, as the handlers hold its address.
    void stop() {
        for (auto [window, handler] : windows) {
            g_signal_handler_disconnect(window, handler);
            g_object_unref(window);
        }
        windows.clear();
    }
};

TEST_F(Launch, TheFrontWindowsPageStartsLoadingBeforeTheWindowIsShown) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> session;
        const char* handedIn;  // a page given before launch, or none
    };
    const Case cases[] = {
        {"restored tab", {{"Alpha"}}, nullptr},
        {"address handed in, new window", {}, "Early"},
        {"address handed in beside a restored tab", {{"Alpha"}}, "Early"},
    };
    for (const auto& c : cases) {
        // The launch before saved its session here, and the second case needs to start with none.
        fs::remove(folder / "session.json");
        if (!c.session.empty()) writeSession(c.session);
        auto delegate = makeDelegate();
        delegate->startup();
        // Given between startup() and activate(), the address has no window yet and is held back
        // until one is made.
        if (c.handedIn) {
            auto page = folder / (std::string(c.handedIn) + ".html");
            writeFile(page, "<title>" + std::string(c.handedIn) + "</title>");
            delegate->open({"file://" + page.string()});
        }
        FirstShow watch{delegate.get()};
        GListModel* toplevels = gtk_window_get_toplevels();
        // Connected before activate(), as the windows are made and mapped inside it; by the time
        // it returns, the moment to observe is over.
        gulong added = g_signal_connect(toplevels, "items-changed", G_CALLBACK(FirstShow::added), &watch);
        delegate->activate();
        g_signal_handler_disconnect(toplevels, added);
        watch.stop();

        ASSERT_TRUE(watch.seen) << c.name;
        std::string expected = c.handedIn ? c.handedIn : "Alpha";
        EXPECT_NE(watch.seen->url.find(expected + ".html"), std::string::npos) << c.name << ": " << watch.seen->url;
        EXPECT_TRUE(watch.seen->loading) << c.name << ": the page was not loading yet";
        const auto& front = delegate->windows().entries().front()->model;
        ASSERT_TRUE(runUntil([&] { return front->active()->title.get() == expected; }, 20000)) << c.name;
        delegate->shutdown();
    }
}

// Launches in turn in one process, each with its own settings: a page a later one opens reads that
// launch's HTTPS-Only setting, never an earlier launch's settings, which are gone.
TEST_F(Launch, EachLaunchLoadsPagesWithItsOwnSettings) {
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        fs::remove(folder / "session.json");
        // A separate settings file for each run, owned here: the delegate gets only a pointer to
        // it.
        auto own = std::make_unique<Preferences>(folder / ("run-" + std::to_string(run) + ".json"));
        own->set(OnboardingRecord::kCompletedKey, 1);
        own->set(HTTPSOnlyMode::key, true);
        std::string title = "Run " + std::to_string(run);
        auto page = folder / "page.html";
        writeFile(page, "<title>" + title + "</title>");
        auto delegate = makeDelegate(own.get());
        delegate->startup();
        delegate->open({"file://" + page.string()});
        delegate->activate();
        const auto& front = delegate->windows().entries().front()->model;
        EXPECT_TRUE(runUntil([&] { return front->active()->title.get() == title; }, 20000))
            << front->active()->title.get();
        delegate->shutdown();
        // The delegate goes before the settings it points to. The second run then shows whether
        // page loading still reaches for the first run's, which no longer exist.
        delegate.reset();
        own.reset();
    }
}

TEST_F(Launch, AnUncleanExitIsReportedOnlyWhenPagesCameBack) {
    struct Case {
        const char* name;
        bool staleMarker;
        std::vector<std::vector<std::string>> windows;
        bool reported;
    };
    const Case cases[] = {
        {"killed with pages open", true, {{"Alpha"}}, true},
        {"killed with only empty tabs", true, {{""}}, false},
        {"clean quit before", false, {{"Alpha"}}, false},
    };
    for (const auto& c : cases) {
        fs::remove(folder / "running.json");
        // A marker present before startup() looks like a run that never reached shutdown().
        if (c.staleMarker) writeFile(folder / "running.json", RunMarker::encode({1, now(), "Development build"}));
        writeSession(c.windows);
        auto delegate = makeDelegate();
        delegate->startup();
        // This follows the marker alone, so it is true for the row of empty tabs too; the toast
        // below needs pages that came back as well.
        EXPECT_EQ(delegate->endedUnexpectedly(), c.staleMarker) << c.name;
        delegate->activate();
        const auto& toasts = delegate->frontToasts().toasts().get();
        bool reported = !toasts.empty() && toasts.front().text == "Vesk closed unexpectedly. Your tabs are back.";
        EXPECT_EQ(reported, c.reported) << c.name;
        if (reported) {
            EXPECT_EQ(toasts.front().kind, ToastCenter::Kind::info);
            EXPECT_EQ(toasts.front().icon, ToastCenter::Icon::symbol("arrow.counterclockwise"));
        }
        delegate->shutdown();
    }
}

TEST_F(Launch, AnUnreadableSessionIsReportedOnceInsteadOfTheUncleanExit) {
    // Both problems at once: a session that does not parse and a marker left behind.
    writeFile(folder / "session.json", "{ damaged");
    writeFile(folder / "running.json", RunMarker::encode({1, now(), "Development build"}));
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    ASSERT_EQ(delegate->windows().entries().size(), 1u) << "one new window instead";
    const auto& toasts = delegate->windows().entries().front()->toasts->toasts().get();
    // Exactly one, so the unclean exit has not added a toast of its own.
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts.front().kind, ToastCenter::Kind::error);
    EXPECT_EQ(toasts.front().text, *delegate->session()->readError());
    delegate->shutdown();
}

TEST_F(Launch, StoredFilesThatCouldNotBeReadAreEachShownOnceAsAnError) {
    writeSession({{""}});
    writeFile(folder / "damaged-preferences.json", "{\"VeskTabLayout\": ");
    // Its JSON breaks off after the key. Declared before the delegate, which uses it by pointer,
    // so that it outlives it.
    Preferences damaged(folder / "damaged-preferences.json");
    const std::string threadFile = newUUID() + ".json";
    fs::create_directories(folder / "Threads");
    writeFile(folder / "Threads" / threadFile, "{ damaged");
    auto delegate = makeDelegate(&damaged);
    delegate->startup();
    delegate->activate();
    // The observable itself and not its value, so each call of shown() counts the toasts of that
    // moment.
    const auto& toasts = delegate->frontToasts().toasts();
    auto shown = [&](const std::string& name) {
        return std::count_if(toasts.get().begin(), toasts.get().end(), [&](const ToastCenter::Toast& toast) {
            return toast.kind == ToastCenter::Kind::error && toast.text.find(name) != std::string::npos;
        });
    };
    ASSERT_TRUE(runUntil([&] { return shown(threadFile) == 1; }));
    EXPECT_EQ(shown("damaged-preferences.json"), 1);
    // Sets the same error again; the short spin gives a second toast the time to appear, and none
    // may.
    delegate->workspace().error().set(delegate->workspace().error().get());
    testing::spin(100);
    EXPECT_EQ(shown(threadFile), 1);
    // The damaged file has to stay byte for byte as it was, not be replaced by an empty thread.
    EXPECT_EQ(readFile(folder / "Threads" / threadFile), "{ damaged");
    delegate->shutdown();
}

TEST_F(Launch, AddressesHandedInBeforeLaunchOpenInTheFrontWindowAfterRestoring) {
    writeSession({{"Alpha"}});
    auto delegate = makeDelegate();
    delegate->startup();
    auto page = folder / "Early.html";
    writeFile(page, "<title>Early</title>");
    delegate->open({"file://" + page.string()});
    EXPECT_EQ(delegate->pendingIncoming().size(), 1u);
    delegate->activate();
    EXPECT_TRUE(delegate->pendingIncoming().empty());
    const auto& front = delegate->windows().entries().front()->model;
    // Alpha restored plus the page handed in; the new tab is the selected one, as its title is
    // waited for below.
    EXPECT_EQ(front->tabs.get().size(), 2u);
    ASSERT_TRUE(runUntil([&] { return front->active()->title.get() == "Early"; }, 20000));
    delegate->shutdown();
}

TEST_F(Launch, AQuitWhileTheShownPageHoldsTheOthersBackKeepsEveryTab) {
    testing::LoopbackListener shown;            // takes the request and never answers
    std::map<std::string, std::string> titles;  // by address
    std::vector<std::string> addresses;
    for (int k = 0; k < 4; ++k) {
        auto page = folder / ("page-" + std::to_string(k) + ".html");
        writeFile(page, "<title>Waited " + std::to_string(k) + "</title>");
        addresses.push_back("file://" + page.string());
        titles[addresses.back()] = "Waited " + std::to_string(k);
    }
    addresses.push_back(shown.url("/"));  // the last one is shown
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->open(addresses);
    delegate->activate();
    const auto& model = delegate->windows().entries().front()->model;
    auto madeAhead = [&] {
        // Counts tabs whose web view exists but whose load is held back; the shown tab is loading
        // and so is not one of them.
        return std::count_if(model->tabs.get().begin(), model->tabs.get().end(),
                             [](const TabPointer& tab) { return tab->webView && tab->isWaitingToLoad(); });
    };
    ASSERT_TRUE(runUntil([&] { return madeAhead() == 4; }, 3000))
        << madeAhead() << " of 4 pages made while the shown one is asked for";
    delegate->shutdown();

    Json saved = Json::parse(readFile(folder / "session.json"));
    ASSERT_EQ(saved["windows"].size(), 1u) << saved.dump();
    std::set<std::string> kept;
    for (const auto& tab : saved["windows"][0]["tabs"]) {
        kept.insert(tab["url"].get<std::string>());
        // `titles` holds the four files only, so the tab that was shown is exempt from the check.
        const bool waited = titles.contains(tab["url"].get<std::string>());
        EXPECT_FALSE(waited && tab.contains("sessionState")) << "a waiting page has no history: " << tab.dump();
    }
    // Compared as sets: a lost tab and an added address both fail, while the order is left open.
    EXPECT_EQ(kept, std::set<std::string>(addresses.begin(), addresses.end())) << saved.dump();

    // A second launch from what was just saved shows that the kept tabs can still load.
    auto again = makeDelegate();
    again->startup();
    again->activate();
    const auto& restored = again->windows().entries().front()->model;
    for (const auto& tab : restored->tabs.get()) {
        auto title = titles.find(tab->url.get());
        // The shown address gets no answer and so no title to wait for.
        if (title == titles.end()) continue;
        restored->select(tab);
        EXPECT_TRUE(runUntil([&] { return tab->title.get() == title->second; }, 20000)) << tab->url.get();
    }
    again->shutdown();
}

TEST_F(Launch, WindowToastCentresTimeInfoAtFiveAndUndoAtEightSeconds) {
    writeSession({{"Alpha"}});
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    ToastCenter& toasts = *delegate->windows().entries().front()->toasts;
    EXPECT_EQ(toasts.infoDuration(), 5.0);
    EXPECT_EQ(toasts.undoDuration(), 8.0);
    // Toasts shown without a window keep the same times as those in one.
    EXPECT_EQ(delegate->windowlessToasts().infoDuration(), 5.0);
    EXPECT_EQ(delegate->windowlessToasts().undoDuration(), 8.0);
    delegate->shutdown();
}

TEST_F(Launch, AnUpdateOffersDownloadPageOpensInTheFrontNormalWindowEvenWhileAPrivateOneIsKey) {
    writeSession({{"Alpha"}});
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    auto secret = delegate->privateWindows().open();
    // Without this the test would prove little: the private window has to be the one the user is
    // in.
    ASSERT_EQ(delegate->keyWindow(), secret->window.get());

    // Hands over a finished result, so the test waits for no real check. The notes address need
    // not answer either, as only the number of tabs is checked.
    delegate->updates().present(UpdateChecker::State::available({"1.5", "http://127.0.0.1:9/notes"}),
                              UpdateChecker::Trigger::launch);
    const auto& front = delegate->windows().entries().front();
    ASSERT_EQ(front->toasts->toasts().get().size(), 1u);
    // Copied, as performing the action may change the list it came from.
    const auto toast = front->toasts->toasts().get().front();
    EXPECT_EQ(toast.text, "Vesk 1.5 is available.");
    EXPECT_EQ(toast.actionTitle, "Download");
    front->toasts->perform(toast.id);
    EXPECT_EQ(front->model->tabs.get().size(), 2u) << "the page opens in a new tab of the normal window";
    delegate->shutdown();
}

TEST_F(Launch, ClosingTheLastNormalWindowBesideAPrivateOneKeepsItForReopening) {
    writeSession({{"Alpha", "Beta"}});
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    Gtk::Window* window = delegate->windows().entries().front()->window.get();
    EXPECT_FALSE(delegate->reopenMenu().reopensWindow.get());
    auto privateWindow = delegate->privateWindows().open();  // so closing the last normal window does not quit
    window->close();
    ASSERT_TRUE(delegate->windows().entries().empty());
    EXPECT_EQ(quits, 0);
    // With the private window left alone, the workspace has no front browser: private windows are
    // not counted as one.
    EXPECT_TRUE(delegate->workspace().frontBrowser().expired());

    delegate->reopenClosedCommand(nullptr);
    ASSERT_EQ(delegate->windows().entries().size(), 1u);
    // Alpha and Beta both come back, in one window; with it reopened, the menu has no closed
    // window left to offer.
    EXPECT_EQ(delegate->windows().entries().front()->model->tabs.get().size(), 2u);
    EXPECT_FALSE(delegate->reopenMenu().reopensWindow.get());
    delegate->shutdown();
}

TEST_F(Launch, ClosingTheLastWindowQuitsAndKeepsItInTheSession) {
    writeSession({{"Alpha", "Beta"}, {"Gamma"}});
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    // A copy, unlike the references elsewhere: the list shrinks as windows close, and the test
    // still needs the closed entries.
    auto entries = delegate->windows().entries();
    ASSERT_EQ(entries.size(), 2u);

    entries[1]->window->close();
    EXPECT_EQ(quits, 0) << "another window is still open";
    ASSERT_EQ(delegate->windows().entries().size(), 1u);

    // Keeps the application open while the last normal window closes, so that window really goes
    // instead of staying for the quit.
    auto privateWindow = delegate->privateWindows().open();
    entries[0]->window->close();
    EXPECT_EQ(quits, 0) << "a private window is still open";
    EXPECT_TRUE(delegate->windows().entries().empty());
    privateWindow->window->close();
    EXPECT_EQ(quits, 1) << "the last private window took the last window with it";

    // The quit was only counted, so the test can go on and bring the window back to close it as
    // the last one.
    auto reopened = delegate->windows().reopenLastClosed();
    ASSERT_TRUE(reopened);
    reopened->window->close();
    EXPECT_EQ(quits, 2);
    // A last window that asks for a quit stays in the list, as shutdown() would otherwise save a
    // session without it.
    EXPECT_EQ(delegate->windows().entries().size(), 1u) << "the quit step closes it";
    EXPECT_TRUE(reopened->window->get_visible());
    delegate->shutdown();
    Json saved = Json::parse(readFile(folder / "session.json"));
    // One window: Gamma was closed while another was open and is not saved.
    ASSERT_EQ(saved["windows"].size(), 1u) << saved.dump();
    std::string text = saved["windows"][0].dump();
    EXPECT_NE(text.find("Alpha.html"), std::string::npos) << "its tabs come back at the next launch: " << text;
    EXPECT_NE(text.find("Beta.html"), std::string::npos) << text;
}

TEST_F(Launch, StartingAgainWithoutAddressesBringsTheFrontWindowForward) {
    writeSession({{"Alpha"}, {"Beta"}});
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    auto front = delegate->windows().entries().front();
    delegate->workspace().focus(delegate->windows().entries().back()->model, nullptr);
    // Hidden first, so the visibility check below can only pass through reopen().
    front->window->set_visible(false);
    delegate->reopen();
    EXPECT_TRUE(front->window->get_visible());
    EXPECT_EQ(delegate->workspace().frontBrowser().lock(), front->model);
    EXPECT_EQ(delegate->windows().entries().size(), 2u) << "no new window";
    delegate->shutdown();
}

TEST_F(Launch, AddFolderMakesTheChosenFolderAProject) {
    auto delegate = makeDelegate();
    fs::create_directories(folder / "home" / "site");
    writeFile(folder / "home" / "plain.txt", "not a folder");
    struct Case {
        // What the chooser answers; empty for a cancelled choice.
        std::optional<std::string> chosen;
        bool added;
        bool reported;
    };
    const Case cases[] = {
        {std::nullopt, false, false},  // cancelled
        {(folder / "home" / "plain.txt").string(), false, true},
        {(folder / "home" / "site").string(), true, false},
    };
    for (const auto& c : cases) {
        // The error outlives a case, so it is cleared for `reported` to speak of this one alone.
        delegate->workspace().error().set(std::nullopt);
        chosenFolder = c.chosen;
        // Two levels: the outer one tells whether the callback ran, the inner one whether it got a
        // project. After a cancel the outer is set and the inner empty.
        std::optional<std::optional<AgentProject>> answer;
        delegate->importProject([&](std::optional<AgentProject> project) { answer = project; });
        ASSERT_TRUE(answer) << c.chosen.value_or("cancelled");
        EXPECT_EQ(answer->has_value(), c.added) << c.chosen.value_or("cancelled");
        EXPECT_EQ(delegate->workspace().error().get().has_value(), c.reported) << c.chosen.value_or("cancelled");
    }
    const auto& imports = delegate->workspace().projectLibrary().imports();
    ASSERT_EQ(imports.size(), 1u);
    delegate->shutdown();
}

TEST_F(Launch, AddFolderAsksTheDesktopsFolderChooser) {
    // Removes the fixture's canned answer, so the real GTK dialog opens.
    chooseFolder = nullptr;
    auto delegate = makeDelegate();
    fs::create_directories(folder / "home" / "site");
    auto shownChooser = [] {
        GtkWidget* found = nullptr;
        runUntil([&] {
            GListModel* windows = gtk_window_get_toplevels();
            for (guint i = 0; i < g_list_model_get_n_items(windows) && !found; ++i) {
                // g_list_model_get_item gives a new reference, dropped in the same pass; `found`
                // is then a plain pointer, good while GTK keeps the dialog open.
                auto* window = GTK_WIDGET(g_list_model_get_item(windows, i));
                if (GTK_IS_FILE_CHOOSER(window) && gtk_widget_get_mapped(window)) found = window;
                g_object_unref(window);
            }
            return found != nullptr;
        }, 20000);
        return found;
    };
    struct Case {
        int response;
        std::optional<std::string> added;
    };
    const Case cases[] = {
        {GTK_RESPONSE_CANCEL, std::nullopt},
        {GTK_RESPONSE_ACCEPT, (folder / "home" / "site").string()},
    };
    for (const auto& c : cases) {
        std::optional<std::optional<AgentProject>> answer;
        delegate->importProject([&](std::optional<AgentProject> project) { answer = project; });
        GtkWidget* chooser = shownChooser();
        ASSERT_TRUE(chooser);
        EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(chooser)), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
        EXPECT_FALSE(gtk_file_chooser_get_select_multiple(GTK_FILE_CHOOSER(chooser)));
        GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
        ASSERT_TRUE(accept && GTK_IS_BUTTON(accept));
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(accept)), "Add Folder");
        GFile* site = g_file_new_for_path((folder / "home" / "site").c_str());
        // The folder is set for the cancelled case too, so its empty answer comes from the
        // response and not from a missing folder.
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), site, nullptr);
        g_object_unref(site);
        ASSERT_TRUE(runUntil([&] {  // the chooser goes to a folder once it has loaded it
            GFile* shown = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
            char* path = shown ? g_file_get_path(shown) : nullptr;
            bool there = path && fs::path(path) == folder / "home" / "site";
            g_free(path);
            if (shown) g_object_unref(shown);
            return there;
        }, 20000));
        // Answers the dialog as its button would, without a real click.
        gtk_dialog_response(GTK_DIALOG(chooser), c.response);
        ASSERT_TRUE(runUntil([&] { return answer.has_value(); }, 20000)) << c.response;
        EXPECT_EQ(*answer ? std::optional<std::string>((*answer)->path) : std::nullopt, c.added);
    }
    EXPECT_FALSE(delegate->workspace().error().get());
    delegate->shutdown();
}

}  // namespace
}  // namespace vesk
