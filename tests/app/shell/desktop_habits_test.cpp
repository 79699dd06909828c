// Vesk as a user meets it: a real process, real windows and real key and mouse events.

#include <cstdio>

#include "core/base/json.h"
#include "process_fixture.h"
#include "support/xdotool.h"

namespace vesk {
namespace {

using testing::PageServer;
using testing::runUntil;
using testing::writeFile;
namespace fs = std::filesystem;

using testing::output;

// Starts the browser as a separate process and works it from outside, with xdotool for input and
// the saved session file for results. Since no model or widget can be reached, a test acts, polls
// the session until it matches, and only then acts again. The helpers follow that order: find the
// window, press or click in it, wait for the session, then quit and read it a last time. Pauses
// sit where the session gives nothing to wait for, such as a window that is not ready for keys
// yet.
class DesktopHabits : public testing::VeskProcesses {
protected:
    // The process's shown window, once it is mapped.
    std::string windowOf(GPid pid) {
        // Search errors are discarded and the first match is taken, because the search finds
        // nothing until the window is mapped. After 30 seconds without one the result is empty,
        // which callers check.
        std::string window;
        runUntil([&] {
            window = output("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null | head -1");
            return !window.empty();
        }, 30000);
        return window;
    }

    // The window's size as xdotool reports it: "1280x820".
    static std::string sizeOf(const std::string& window) {
        // "Geometry: " is ten characters long, so the text after it begins with the size. If the
        // word is missing, the whole output is returned and shows up in a failed comparison.
        std::string text = output("xdotool getwindowgeometry " + window);
        auto at = text.find("Geometry: ");
        return at == std::string::npos ? text : text.substr(at + 10);
    }

    // Real key presses to the window under a pointer resting on its middle.
    static void press(const std::string& window, const std::string& keys) {
        // Keys sent by xdotool without a window go to whichever window has the focus, so focusing
        // comes first. Several keys may be given with spaces between them, as in "ctrl+a
        // BackSpace".
        ASSERT_TRUE(testing::focusWindow(window)) << "the X server did not focus the window";
        std::string command = "timeout 20 xdotool key --delay 80 " + keys;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        testing::spin(400);
    }

    // The size is split at the x and halved: 1280x820 gives 640 across and 410 + 40 = 450 down.
    // `std::stoi` stops at the first character that is not a digit, so text after the height does
    // no harm. Buttons 8 and 9 are the mouse's back and forward buttons.
    static void clickMiddle(const std::string& window, int button = 1) {
        auto size = sizeOf(window);
        int width = std::stoi(size.substr(0, size.find('x')));
        int height = std::stoi(size.substr(size.find('x') + 1));
        std::string command = "xdotool mousemove --window " + window + " " + std::to_string(width / 2) + " " +
                              std::to_string(height / 2 + 40) + " click " + std::to_string(button);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        testing::spin(300);
    }

    fs::path page(const std::string& name, const std::string& html) {
        auto path = folder / name;
        writeFile(path, html);
        return path;
    }

    // The exit code is awaited before the session is read, so the text is what the process left
    // behind at its end. Without a session the result is an empty object, which then fails the
    // callers' window counts.
    Json quitAndReadSession(GPid pid) {
        ::kill(pid, SIGTERM);
        EXPECT_EQ(waitFor(pid, 30000), 0);
        std::string text = session();
        return text.empty() ? Json::object() : Json::parse(text);
    }

    // Waits for the saved session to satisfy `holds`.
    bool waitForSession(const std::function<bool(const Json&)>& holds) {
        // The file may be read while it is being written, so parsing is told not to throw and a
        // discarded result just means another poll. `holds` runs only when there is at least one
        // window, which lets predicates index window 0.
        return runUntil([&] {
            std::string text = session();
            Json parsed = Json::parse(text, nullptr, false);
            return !parsed.is_discarded() && parsed.contains("windows") && !parsed["windows"].empty() && holds(parsed);
        }, 20000);
    }

    // Matches the window's selected id against its tabs; if no tab has that id, the address is
    // empty and equals no page.
    static std::string selectedURL(const Json& window) {
        for (const auto& tab : window["tabs"])
            if (tab["id"] == window["selected"]) return tab["url"];
        return {};
    }
};

TEST_F(DesktopHabits, CtrlZUndoesTypingInAPageFieldAndTheBrowserKeysGoBackAndSwitchTabs) {
    // The field's text shows in the page's address, which the session keeps.
    auto field = page("field.html",
                      "<title>Field</title><input id=f style='position:fixed;inset:0;width:100%;height:100%' "
                      "oninput=\"history.replaceState(null, '', '#text-' + this.value)\">");
    auto closing = page("closing.html", "<title>Closing</title>");
    // Builds a predicate for the exact address: "hello" in the field gives an address ending in
    // #text-hello, and an emptied field one ending in #text-. The address is captured by value
    // because the predicate is used after this call has returned.
    auto fieldShows = [url = "file://" + field.string() + "#text-"](const std::string& text) {
        return [address = url + text](const Json& s) { return s["windows"][0]["tabs"][0]["url"] == address; };
    };
    GPid vesk = start({field.string(), closing.string()});
    std::string window = windowOf(vesk);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(waitForSession([](const Json& s) { return s["windows"][0]["tabs"].size() == 2; })) << session();
    testing::spin(1000);
    // Closing a tab first gives Ctrl+Z something it could bring back, so the test can show that
    // the key goes to the page's field instead.
    press(window, "ctrl+w");
    ASSERT_TRUE(waitForSession([](const Json& s) { return s["windows"][0]["tabs"].size() == 1; })) << session();
    bool typed = false;
    for (int attempt = 0; attempt < 3 && !typed; ++attempt) {
        testing::spin(1000);
        clickMiddle(window);
        // A loaded machine can drop the first key: start a retry from an empty field.
        if (attempt > 0) press(window, "ctrl+a BackSpace");
        std::string type = "xdotool type --delay 60 hello";
        ASSERT_EQ(std::system(type.c_str()), 0);
        // The wait compares the whole address, so a lost or doubled letter counts as a failed
        // attempt.
        typed = waitForSession(fieldShows("hello"));
    }
    ASSERT_TRUE(typed) << session();
    press(window, "ctrl+z");
    EXPECT_TRUE(waitForSession(fieldShows(""))) << "the typing was undone: " << session();
    // The count after quitting must still be 1: a reopened tab would make it 2.
    Json saved = quitAndReadSession(vesk);
    ASSERT_EQ(saved["windows"].size(), 1u) << saved.dump();
    EXPECT_EQ(saved["windows"][0]["tabs"].size(), 1u) << "Ctrl+Z brought nothing back: " << saved.dump();

    // Without this the next start would restore the field page from the first half of the test.
    fs::remove(support / "session.json");
    // The first page moves on to a second once, so it has a page to go back to.
    auto first = page("first.html", "<title>First</title><script>"
                                    "onload = () => setTimeout(() => { if (!sessionStorage.went) {"
                                    "sessionStorage.went = 1; location = 'second.html'; } }, 500);"
                                    "</script>");
    // The mark in `sessionStorage` lasts as long as the tab, so going back to the first page does
    // not send it on again. Otherwise the later checks for the first page would race with the
    // redirect.
    auto second = page("second.html", "<title>Second</title>");
    auto other = page("other.html", "<title>Other</title>");
    // Looks through all tabs, since the page may be open in a tab that is not selected; `selects`
    // below asks about the selected one only.
    auto shows = [](const fs::path& shown) {
        return [url = "file://" + shown.string()](const Json& s) {
            for (const auto& tab : s["windows"][0]["tabs"])
                if (tab["url"] == url) return true;
            return false;
        };
    };
    auto selects = [](const fs::path& shown) {
        return [url = "file://" + shown.string()](const Json& s) { return selectedURL(s["windows"][0]) == url; };
    };
    vesk = start({first.string(), other.string()});
    window = windowOf(vesk);
    ASSERT_FALSE(window.empty());
    // The redirect must have happened before any key is pressed, or there would be no page to go
    // back to.
    ASSERT_TRUE(waitForSession(shows(second))) << session();
    ASSERT_TRUE(waitForSession(selects(other))) << session();
    testing::spin(1000);
    // With two tabs, this key and Ctrl+Page Up at the end of the test move between the same pair.
    press(window, "ctrl+Page_Down");
    ASSERT_TRUE(waitForSession(selects(second))) << "Ctrl+Page Down selects the next tab: " << session();
    press(window, "alt+Left");
    EXPECT_TRUE(waitForSession(shows(first))) << "Alt+Left goes back: " << session();
    // The steps depend on one another: Alt+Left has just left the second page ahead in the
    // history, and the forward button returns to it.
    clickMiddle(window, 9);
    EXPECT_TRUE(waitForSession(shows(second))) << "the forward button: " << session();
    clickMiddle(window, 8);
    EXPECT_TRUE(waitForSession(shows(first))) << "the back button: " << session();
    press(window, "ctrl+Page_Up");
    EXPECT_TRUE(waitForSession(selects(other))) << "Ctrl+Page Up selects the previous tab: " << session();
    quitAndReadSession(vesk);
}

TEST_F(DesktopHabits, ClosingTheOnlyWindowQuitsAndTheNextLaunchRestoresItsTabs) {
    auto kept = page("kept.html", "<title>Kept</title>");
    GPid vesk = start({kept.string()});
    std::string window = windowOf(vesk);
    ASSERT_FALSE(window.empty());
    testing::spin(2000);
    // The window's own close command (the close button sits where the window's layout puts it).
    press(window, "ctrl+shift+w");
    // No signal is sent here, so an exit code of 0 means the process ended by itself after its
    // window closed.
    ASSERT_EQ(waitFor(vesk, 30000), 0) << "the process ends with its last window";
    EXPECT_NE(session().find("kept.html"), std::string::npos) << session();

    // No address is given, so the page can only come from the saved session.
    vesk = start({});
    ASSERT_FALSE(windowOf(vesk).empty());
    Json saved = quitAndReadSession(vesk);
    ASSERT_EQ(saved["windows"].size(), 1u) << saved.dump();
    EXPECT_EQ(saved["windows"][0]["tabs"][0]["url"], "file://" + kept.string()) << "the tabs came back";
}

TEST_F(DesktopHabits, TenQuitsAndRelaunchesKeepTheWindowsSize) {
    // Each cycle is compared with the first size and not with the one before, so a drift of one
    // pixel per launch would fail in the second cycle.
    std::optional<std::string> first;
    for (int cycle = 0; cycle < 10; ++cycle) {
        GPid vesk = start({});
        std::string window = windowOf(vesk);
        ASSERT_FALSE(window.empty());
        testing::spin(500);
        std::string size = sizeOf(window);
        if (!first) first = size;
        EXPECT_EQ(size, *first) << "cycle " << cycle;
        // Quitting is part of the cycle: it saves the window that the next start restores.
        Json saved = quitAndReadSession(vesk);
        ASSERT_EQ(saved["windows"].size(), 1u);
    }
}

TEST_F(DesktopHabits, AnAddressWithoutSchemeOnTheCommandLineOpensLikeTypedText) {
    PageServer server;
    std::string address = server.url("/typed").substr(std::string("http://").size());
    GPid vesk = start({address});
    ASSERT_FALSE(windowOf(vesk).empty());
    // The session text is searched for the address with the scheme put back, which shows that the
    // argument was taken as a web address and not as a file name.
    ASSERT_TRUE(runUntil([&] { return session().find("http://" + address) != std::string::npos; }, 30000))
        << session();
    quitAndReadSession(vesk);
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// Finds the settings window by its title, closes it with Ctrl+W, and then ends the process by
// signal, expecting a normal exit.
TEST_F(DesktopHabits, CtrlCommaOpensSettingsOnGeneralAndCtrlWClosesIt) {
    GPid vesk = start({});
    std::string window = windowOf(vesk);
    ASSERT_FALSE(window.empty());
    auto shownSettings = [&] {
        // The name is a pattern anchored at both ends, so only a window titled exactly "General"
        // matches and the browser window is not mistaken for it.
        return output("xdotool search --onlyvisible --pid " + std::to_string(vesk) + " --name '^General$' 2>/dev/null | head -1");
    };
    press(window, "ctrl+comma");
    std::string settings;
    // The assignment keeps the window's id for the key presses below.
    ASSERT_TRUE(runUntil([&] { return !(settings = shownSettings()).empty(); }, 20000)) << "the window opens on General";
    // A loaded machine's window may not have the keyboard yet when the key comes: it is pressed again.
    bool closed = false;
    for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
        press(settings, "ctrl+w");
        // An empty search result means that the window is gone. A press that had no effect uses up
        // the ten seconds and leads to another attempt, three at the most.
        closed = runUntil([&] { return shownSettings().empty(); }, 10000);
    }
    EXPECT_TRUE(closed);
    ::kill(vesk, SIGTERM);
    EXPECT_EQ(waitFor(vesk, 30000), 0);
}

}  // namespace
}  // namespace vesk
