// Local dev servers end to end: a real python3 http.server in the project's folder, found by the
// app's own scan, shown by the address chip, acted on through its rows, typed as "loc", stopped and
// waited for, and named to the fake claude.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gdkmm/clipboard.h>

#include "app/shell/shell_fixture.h"
#include "core/agents/fake_tools.h"
#include "core/composer/composer_model.h"
#include "core/devservers/dev_servers.h"
#include "ui/addressbar/address_chip.h"
#include "ui/addressbar/address_field.h"
#include "ui/design/appearance_settings.h"
#include "ui/devservers/dev_server_views.h"
#include "web/tab/web_tab.h"
#include "support/fake_file_manager.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "support/xdotool.h"


namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::runUntil;

// `python3 -m http.server` on 127.0.0.1 in a folder, stopped when it goes.
struct HttpServer {
    // Outlives stop(), so a later start() binds the same port and the address already open in the
    // tab stays right.
    int port;
    fs::path folder;
    // Zero means no child is running. stop() then returns at once, which lets the destructor run
    // after an explicit stop without signalling anything.
    GPid pid = 0;
    HttpServer(fs::path in, int onPort) : port(onPort), folder(std::move(in)) { start(); }
    ~HttpServer() { stop(); }
    // Spawns the server with the project's folder as its working directory, which is what
    // http.server serves, then returns once the port answers. It can be called again after stop().
    void start() {
        std::string portText = std::to_string(port);
        const char* argv[] = {"python3", "-m", "http.server", portText.c_str(), "--bind", "127.0.0.1", nullptr};
        GError* error = nullptr;
        // G_SPAWN_DO_NOT_REAP_CHILD leaves the exited process for stop() to collect. Without it
        // waitpid would have no child to wait for.
        ASSERT_TRUE(g_spawn_async(folder.c_str(), const_cast<char**>(argv), nullptr,
                                  GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                              G_SPAWN_STDERR_TO_DEV_NULL),
                                  nullptr, nullptr, &pid, &error))
            << (error ? error->message : "");
        // A spawned process has not bound its port yet, so the loop polls with real connections
        // for up to ten seconds.
        ASSERT_TRUE(runUntil([&] { return listening(); }, 10000));
    }
    // Returns only when the process has exited, so its listening socket is closed by then and a
    // reload straight afterwards cannot reach it.
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        g_spawn_close_pid(pid);
        pid = 0;
    }
    // A refused connection gives a null pointer and so false. The connection is used only as a yes
    // or no and dropped at once.
    bool listening() const {
        GSocketClient* client = g_socket_client_new();
        GSocketConnection* connection = g_socket_client_connect_to_host(client, "127.0.0.1", guint16(port), nullptr, nullptr);
        if (connection) g_object_unref(connection);
        g_object_unref(client);
        return connection != nullptr;
    }
};

// Starts from the process id so that test processes running side by side usually begin at
// different numbers. Process 12345 gets 42000 + 2345 = 44345 first and 44346 on the next call.
int freePort() {
    static int next = 42000 + (getpid() % 10000);
    return next++;
}

class DevServersShell : public testing::ShellFixture {
protected:
    fake_tools::Harness h;

    // The override sits on a shared object. An assertion that ends the test in the middle of a
    // dark pass would otherwise leave the next test dark.
    void TearDown() override { AppearanceSettings::shared().setOverride(std::nullopt); }

    // Gives the first dev server fact of the tab, or nothing while there is none, so it serves
    // both as a condition to poll and as the value to read.
    static std::optional<AddressChipFact> devServerFact(const BrowserTab& tab) {
        for (const auto& fact : tab.addressFacts.get())
            if (fact.kind == AddressChipFact::Kind::devServer) return fact;
        return std::nullopt;
    }
    // Turns WebKit's asynchronous answer into a plain return value by running the main loop until
    // the callback has fired. A failed script or five seconds without an answer gives -1, which
    // cannot pass for the expected 1200.
    static double scrollY(WebKitWebView* view) {
        std::optional<double> answer;
        // The length of -1 marks a null-terminated script. The callback captures nothing, because
        // it must convert to a C function pointer, so the result travels through the user data
        // pointer.
        webkit_web_view_evaluate_javascript(
            view, "window.scrollY", -1, nullptr, nullptr, nullptr,
            [](GObject* object, GAsyncResult* result, gpointer data) {
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, nullptr);
                *static_cast<std::optional<double>*>(data) = value ? jsc_value_to_double(value) : -1;
                // The finish call hands over a reference to the value, which has to be released
                // here.
                if (value) g_object_unref(value);
            },
            &answer);
        runUntil([&] { return answer.has_value(); }, 5000);
        return answer.value_or(-1);
    }
};

// The steps build on each other: the open page gives the chip its server, the chip's rows lead to
// the composer, and the scrolled page is what must come back after the server has stopped and
// started again.
TEST_F(DevServersShell, ALocalPageKnowsItsProjectActsForItAndComesBackWhereItWas) {
    // Resolved to its real path because it is compared later with what pwd prints and with the
    // file URI sent to the file manager. A symbolic link in the path could make those differ.
    fs::path site = fs::canonical(h.project);
    // The body is 6000 pixels high so that scrolling to 1200 is possible. The button is placed
    // absolutely, so its centre is known: 100 + 120 / 2 = 160 across and 100 + 32 / 2 = 116 down.
    std::string tall = "<!DOCTYPE html><title>Invoices</title><body style=\"height:6000px;margin:0\">"
                       "<button data-inspector-relative-path=\"src/Pay.tsx\" data-inspector-line=\"3\" data-inspector-column=\"5\" "
                       "style=\"position:absolute;left:100px;top:100px;width:120px;height:32px\">Pay</button></body>";
    testing::writeFile(site / "index.html", tall);
    fs::create_directories(site / "src");
    testing::writeFile(site / "src/Pay.tsx", "export function Pay() {\n  return (\n    <button>Pay</button>\n  );\n}\n");
    HttpServer server(site, freePort());
    std::string address = "http://localhost:" + std::to_string(server.port) + "/";

    fs::path terminalRecord = folder / "terminal-ran-in";
    fs::path terminal = folder / "fake-terminal";
    // The script writes down the folder it was started in, which shows where the row opened the
    // terminal without needing a real one.
    testing::writeFile(terminal, "#!/bin/sh\npwd > '" + terminalRecord.string() + "'\n", fs::perms(0755));
    g_setenv("TERMINAL", terminal.c_str(), TRUE);
    testing::FakeFileManager files;
    // The fake must own its name on the bus before the app calls it, or the request could go
    // elsewhere.
    ASSERT_TRUE(runUntil([&] { return files.owned; }));

    writeSession({{""}});
    auto delegate = launchWithAgents(h, "@input\n@replay claude-stream-json.jsonl\n");
    WorkspaceModel& workspace = delegate->workspace();
    const AgentProject project = workspace.projectLibrary().projects.get().front();
    auto entry = delegate->windows().entries().front();
    auto& window = *entry->window;
    window.present();
    auto tab = entry->model->active();
    tab->load(address, VisitTransition::typed);
    // Both conditions count: the title can arrive while the page is still loading.
    ASSERT_TRUE(runUntil([&] { return tab->title.get() == "Invoices" && !tab->loading.get(); }, 20000));

    // The app's scan finds the server in the project's folder: its seal in the address chip.
    ASSERT_TRUE(runUntil([&] { return devServerFact(*tab).has_value(); }, 20000));
    auto fact = *devServerFact(*tab);
    EXPECT_EQ(fact.glyph.type, AddressChipFact::Glyph::Type::seal);
    EXPECT_EQ(fact.glyph.name, "invoices");
    AddressChip* chip = nullptr;
    // Widgets that are hidden or not yet drawable are passed over, since opening a popover needs a
    // chip that is really on screen.
    ASSERT_TRUE(runUntil([&] {
        for (auto* each : testing::all<AddressChip>(window))
            if (each->get_visible() && each->is_drawable()) chip = each;
        return chip != nullptr;
    }));
    DevServerChipSection* section = nullptr;
    // The popover may build its sections again (a change of appearance does): looked up each time.
    auto openSection = [&] {
        chip->setOpen(true);
        return runUntil([&] {
            // Writes to the captured pointer, so the calls on section further down reach the
            // widgets of the latest opening and not ones the popover has since dropped.
            section = testing::first<DevServerChipSection>(chip->popover());
            return section && section->get_mapped();
        }, 5000);
    };
    ASSERT_TRUE(openSection());
    std::string line = section->line().get_text();
    // Only the start is compared because the running time after "up" differs from run to run. The
    // pid ties the line to this very process.
    EXPECT_TRUE(line.starts_with("python3 -m http.server " + std::to_string(server.port) + " --bind 127.0.0.1 · pid " +
                                 std::to_string(server.pid) + " · up "))
        << line;
    EXPECT_EQ(section->rowTitles(),
              (std::vector<std::string>{"Send a task to invoices…", "Open in a terminal", "Show in Files", "Copy URL"}));
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
        testing::render(window, testing::screenshotPath(dark ? "devserver-live-chip-dark.png" : "devserver-live-chip-light.png"));
    }
    AppearanceSettings::shared().setOverride(std::nullopt);

    // The rows reach the terminal, the file manager on the bus and the clipboard.
    ASSERT_TRUE(openSection());
    EXPECT_TRUE(section->press("Open in a terminal"));
    // The shell creates the file when it opens the redirection, before pwd has written to it, so
    // existence alone would let the read come too early.
    ASSERT_TRUE(runUntil([&] { return fs::exists(terminalRecord) && !testing::readFile(terminalRecord).empty(); }, 10000));
    EXPECT_EQ(testing::readFile(terminalRecord), site.string() + "\n");
    // Pressing a row closes the chip with an animation. Opening it again before that has ended
    // would race with the closing.
    ASSERT_TRUE(runUntil([&] { return !chip->isOpen() && !chip->motion().moving(); }, 5000));
    ASSERT_TRUE(openSection());
    EXPECT_TRUE(section->press("Show in Files"));
    ASSERT_TRUE(runUntil([&] { return !files.shown.empty(); }, 10000));
    gchar* uri = g_filename_to_uri(site.c_str(), nullptr, nullptr);
    EXPECT_EQ(files.shown, std::vector<std::string>{uri});
    g_free(uri);
    ASSERT_TRUE(runUntil([&] { return !chip->isOpen() && !chip->motion().moving(); }, 5000));
    ASSERT_TRUE(openSection());
    EXPECT_TRUE(section->press("Copy URL"));
    std::optional<std::string> pasted;
    // Reading the clipboard is asynchronous, so the optional stays empty until the main loop
    // delivers the text.
    window.get_clipboard()->read_text_async([&](const Glib::RefPtr<Gio::AsyncResult>& result) {
        pasted = window.get_clipboard()->read_text_finish(result);
    });
    ASSERT_TRUE(runUntil([&] { return pasted.has_value(); }));
    EXPECT_EQ(*pasted, address);
    EXPECT_TRUE(runUntil([&] { return testing::showsLabel(window, "Copied URL"); }, 5000));

    // "loc" typed in the address field offers the running server; two Escapes leave the field.
    AddressField* field = editLocation(window, *entry->model);
    ASSERT_TRUE(field);
    // The keys go to whatever has the focus, so typing starts only once the dev server model has
    // noticed the focused field as well.
    ASSERT_TRUE(runUntil([&] { return workspace.devServers().addressFieldFocused(); }, 5000));
    testing::xdotool(window, "type loc");
    ASSERT_TRUE(runUntil([&] { return field->editor().typed.get() == "loc"; }, 5000)) << field->editor().typed.get();
    ASSERT_TRUE(runUntil([&] {
        for (const auto& row : field->suggestions())
            if (row.kind == AddressSuggestion::Kind::devServer && row.payload == address) return true;
        return false;
    }, 5000)) << [&] {
        std::string rows = field->editor().typed.get() + ":";
        for (const auto& row : field->suggestions()) rows += " " + row.payload;
        return rows;
    }();
    for (const auto& row : field->suggestions()) {
        if (row.kind == AddressSuggestion::Kind::devServer) {
            EXPECT_EQ(row.sealProject, "invoices");
        }
    }
    testing::render(window, testing::screenshotPath("devserver-live-loc-light.png"));
    // The two Escapes below depend on this: with no completion to drop, the first one would have
    // nothing of its own to do.
    ASSERT_TRUE(field->editor().state.completion) << "the server's address completes inline";
    testing::xdotool(window, "key Escape");
    EXPECT_TRUE(runUntil([&] { return !field->editor().state.completion; })) << "the first drops the completion";
    EXPECT_TRUE(field->editor().isEditing.get());
    testing::xdotool(window, "key Escape");
    EXPECT_TRUE(runUntil([&] { return !field->editor().isEditing.get(); })) << "the second leaves the field";

    // The section's first row: the composer on the project, and the task names the server.
    ASSERT_TRUE(runUntil([&] { return !chip->isOpen() && !chip->motion().moving(); }, 5000));
    ASSERT_TRUE(openSection());
    EXPECT_TRUE(section->press("Send a task to invoices…"));
    ComposerModel& composer = workspace.composer();
    ASSERT_TRUE(runUntil([&] { return workspace.composerOverlay().isPresented.get(); }));
    // An element pointed at on the project's page comes with the file that renders it.
    tab->sendElementToTask({160, 116});
    ASSERT_TRUE(runUntil([&] { return composer.pointedElements().size() == 1; }, 10000));
    PointedElement pointed = composer.pointedElements().front();
    EXPECT_EQ(pointed.projectID, project.path);
    ASSERT_TRUE(pointed.source);
    EXPECT_EQ(*pointed.source, (SourceRef{"src/Pay.tsx", 3, 5, std::nullopt, SourceRef::Method::inspectorAttributes}));
    composer.setText("make the totals bold");
    // Names the project outright, so the task's destination does not hang on a guess from its
    // words.
    composer.choose(project);
    composer.send(false);
    ASSERT_TRUE(runUntil([&] { return workspace.hub().threads.get().size() == 1; }, 10000));
    // The fake tool writes its input as it reads it: wait for the whole task, not the file alone.
    ASSERT_TRUE(runUntil([&] {
        return fs::exists(h.record / "claude.stdin") &&
               testing::readFile(h.record / "claude.stdin").find("source: src/Pay.tsx:3") != std::string::npos;
    }, 10000));
    std::string instruction = "invoices's dev server is http://localhost:" + std::to_string(server.port);
    auto arguments = h.recordedArguments("claude");
    // The instruction may reach the tool on its command line or through its input. Joining both
    // lets the checks accept either way.
    std::string all;
    for (const auto& each : arguments) all += each + "\n";
    all += testing::readFile(h.record / "claude.stdin");
    EXPECT_NE(all.find(instruction), std::string::npos) << all;
    EXPECT_NE(all.find("source: src/Pay.tsx:3"), std::string::npos) << all;
    ASSERT_TRUE(runUntil([&] { return workspace.hub().busyThreadIDs.get().empty(); }, 20000));

    // Scrolled down, the server stops: the reload shows the stopped-server page, which waits and
    // reloads at the same place once the server is back.
    auto web = web::WebTab::of(*tab);
    ASSERT_TRUE(web && web->view());
    webkit_web_view_evaluate_javascript(web->view(), "window.scrollTo(0, 1200)", -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The tab's own record has to catch up with the script before the server goes away. Two pixels
    // of slack allow for rounding.
    ASSERT_TRUE(runUntil([&] { return tab->lastScrollY && std::abs(*tab->lastScrollY - 1200) < 2; }, 10000));
    server.stop();
    tab->reload();
    LocalServerErrorView* stopped = nullptr;
    // The assignment inside the condition looks the view up again on each turn, and it counts only
    // once it is mapped.
    ASSERT_TRUE(runUntil([&] { return (stopped = testing::first<LocalServerErrorView>(window)) && stopped->get_mapped(); }, 20000));
    EXPECT_TRUE(testing::showsLabel(*stopped, "Open a terminal in invoices") ||
                testing::shownLabels(*stopped).find("invoices") != std::string::npos)
        << testing::shownLabels(*stopped);
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
        testing::render(window, testing::screenshotPath(dark ? "devserver-live-stopped-dark.png" : "devserver-live-stopped-light.png"));
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
    EXPECT_TRUE(stopped->press("Reload when it’s back"));
    // The server must stay down until the view is waiting, so that its return is something the
    // view has to notice.
    ASSERT_TRUE(runUntil([&] { return stopped->shownPart() == "waiting"; }, 5000));
    // Same port and folder as before. The test does not reload the tab itself, so the page coming
    // back is the waiting view's doing.
    server.start();
    // The title alone could still be the one from before the stop, so the failure must be gone as
    // well.
    ASSERT_TRUE(runUntil([&] { return tab->title.get() == "Invoices" && !tab->loading.get() && !tab->pageFailure.get(); }, 20000));
    // Polled because the scroll position may be put back only after loading has ended.
    EXPECT_TRUE(runUntil([&] { return std::abs(scrollY(web->view()) - 1200) < 2; }, 10000)) << "back where it was";
    // The variable belongs to the whole process and names a script in this test's folder, so it
    // must not reach later tests.
    g_unsetenv("TERMINAL");
    delegate->shutdown();
}

}  // namespace
}  // namespace vesk
