#include <cmath>
#include <set>

#include <utime.h>

#include "core/base/identifiers.h"
#include "core/files/private_files.h"
#include "core/browser/window_fixture.h"
#include "core/composer/composer_model.h"
#include "core/workspace/open_incoming.h"
#include "core/workspace/workspace_model.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::TempFolder;
using testing::Window;

struct FakeBackground : AgentTabFeed {
    void add(const std::string& id) {
        tabs.update([&](auto& list) { list.push_back(BackgroundAgentTab{id, "Task", "https://agent.example/", "Agent", {}}); });
    }
};

struct FakeTools : BrowserTools {
    bool hasHelper = true;
    std::vector<std::string> connections;  // "owner|agent|project|interact"
    std::vector<std::string> roots;
    std::vector<std::string> revoked;
    std::optional<std::filesystem::path> helper() override {
        return hasHelper ? std::optional<std::filesystem::path>("/opt/vesk/vesk-browser-mcp") : std::nullopt;
    }
    Connection connect(const std::string& owner, const std::string& agentName,
                       const std::optional<std::string>& projectPath, bool allowInteraction,
                       const std::filesystem::path&) override {
        connections.push_back(owner + "|" + agentName + "|" + projectPath.value_or("-") + "|" +
                              (allowInteraction ? "interact" : "read"));
        return {"CAP", {"-c", "codex-tools"}, {"--mcp-config", "claude-tools"}, "Use the browser tools."};
    }
    void setRootProcess(std::int32_t processID, const std::string& id) override {
        roots.push_back(id + ":" + std::to_string(processID));
    }
    void revoke(const std::string& id) override { revoked.push_back(id); }
};

struct FakePressure : MemoryPressureSource {
    bool running = false;
    MemoryPressure level() const override { return MemoryPressure::normal; }
    void start() override { running = true; }
    void stop() override { running = false; }
};

std::unique_ptr<AgentRuntime> quietRuntime(const std::filesystem::path& home) {
    return std::make_unique<AgentRuntime>(std::vector<CLIInstallation>{}, std::nullopt, AgentRuntime::Environment{}, home);
}

class WorkspaceTest : public ::testing::Test {
protected:
    TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    std::shared_ptr<FakeBackground> background = std::make_shared<FakeBackground>();
    std::shared_ptr<FakeTools> tools = std::make_shared<FakeTools>();
    bool stopped = false;
    Date clock = now();
    std::unique_ptr<FakePressure> ownedPressure = std::make_unique<FakePressure>();
    FakePressure* pressure = ownedPressure.get();
    std::shared_ptr<TabSleepController> tabSleep =
        TabSleepController::make(preferences, [this] { return clock; }, std::move(ownedPressure), 3600);
    WorkspaceModel workspace{WorkspaceModel::Options{.support = folder.path(),
                                                     .preferences = &preferences,
                                                     .home = folder / "home",
                                                     .background = background,
                                                     .stopBackground = [this] { stopped = true; },
                                                     .browserTools = tools,
                                                     .tabSleep = tabSleep,
                                                     .runtime = quietRuntime(folder / "home"),
                                                     .startsLibrary = false}};

    static bool shows(const std::shared_ptr<BrowserModel>& model, const std::string& tabID) {
        return model->tab(tabID) != nullptr;
    }
};

TEST_F(WorkspaceTest, PutsItsFilesInTheSupportFolder) {
    EXPECT_EQ(workspace.threadStore().directory(), folder / "Threads");
    EXPECT_EQ(workspace.draftsDirectory(), folder / "Drafts");
    EXPECT_EQ(workspace.anywhere().root(), folder / "Anywhere");
    EXPECT_EQ(workspace.historyLibrary().root(), folder / "Library");
    EXPECT_EQ(workspace.projectLibrary().storageFile(), folder / "projects.json");
    EXPECT_EQ(workspace.projectLibrary().indexDirectory(), folder / "Library" / "projects")
        << "the areas file lives there too";

    WorkspaceModel other(WorkspaceModel::Options{.support = folder.path(),
                                                 .preferences = &preferences,
                                                 .threadsDirectory = folder / "elsewhere" / "Threads",
                                                 .runtime = quietRuntime(folder / "home"),
                                                 .startsLibrary = false});
    EXPECT_EQ(other.draftsDirectory(), folder / "elsewhere" / "Drafts") << "drafts go beside a given threads folder";
}

TEST_F(WorkspaceTest, ConnectsNormalWindowsOnceAndNeverPrivateOnes) {
    Window a("a");
    Window secret("s", {}, "", BrowsingMode::private_);
    workspace.connect({a.model, a.model, secret.model});
    workspace.connect({a.model});
    ASSERT_EQ(workspace.browsers().size(), 1u);
    EXPECT_EQ(workspace.browsers().front(), a.model);

    workspace.focus(secret.model, nullptr);
    EXPECT_TRUE(workspace.frontBrowser().expired()) << "a private window never becomes the front window";
}

TEST_F(WorkspaceTest, FocusMovesTheFrontAndClosingTheFrontFocusesTheNextWindow) {
    Window a("a");
    Window b("b");
    Window c("c");
    workspace.connect({a.model, b.model, c.model});
    int changes = 0;
    workspace.frontDidChange().connect([&] { ++changes; });

    workspace.focus(a.model, nullptr);
    workspace.focus(a.model, nullptr);
    EXPECT_EQ(changes, 1) << "focusing the front window again sends nothing";
    EXPECT_TRUE(a.model->isFrontWindow);
    EXPECT_FALSE(b.model->isFrontWindow);

    workspace.disconnect(a.model, b.model);
    EXPECT_EQ(workspace.frontBrowser().lock(), b.model);
    EXPECT_FALSE(a.model->isFrontWindow);

    workspace.disconnect(b.model, nullptr);
    EXPECT_EQ(workspace.frontBrowser().lock(), c.model) << "without a next window the last connected one";

    workspace.disconnect(c.model, nullptr);
    EXPECT_TRUE(workspace.frontBrowser().expired());
    EXPECT_TRUE(workspace.browsers().empty());
}

TEST_F(WorkspaceTest, WithoutAnAgentHistoryShowsTheDayAndStartsNoUpdate) {
    Window a("a");
    workspace.connect({a.model});
    HistoryModel& history = workspace.history();
    history.idleDelay = 0;
    history.start();
    // Enough of today's own pages for an update by itself.
    for (int i = 0; i < HistoryModel::kAutomaticThreshold; ++i) {
        PageVisit visit;
        visit.context.url = "https://a.example/" + std::to_string(i);
        visit.context.title = visit.context.url;
        visit.tabID = newUUID();
        visit.transition = VisitTransition::link;
        history.record(visit);
    }
    auto count = static_cast<std::size_t>(HistoryModel::kAutomaticThreshold);
    ASSERT_TRUE(testing::runUntil([&] { return history.visits.get().size() == count; }));
    a.model->toggleSurface(BrowserSurface::history);
    testing::spin(300);
    EXPECT_EQ(history.timelineActivity.get(), HistoryModel::TimelineActivity{}) << "no agent was asked";
    EXPECT_EQ(history.visits.get().size(), count) << "the day is shown";
    workspace.disconnect(a.model, nullptr);
}

TEST_F(WorkspaceTest, TheSinceSectionsTimeOpensHistoryOnItsDayInTheFrontWindow) {
    Window a("a");
    Window b("b");
    workspace.connect({a.model, b.model});
    ASSERT_TRUE(workspace.since().openHistoryDay);
    Date day = now() - std::chrono::hours(72);
    workspace.since().openHistoryDay(day, std::nullopt);
    EXPECT_EQ(b.model->surface.get(), BrowserSurface::history) << "no front window: the last one";
    EXPECT_EQ(workspace.history().day.get(), workspace.history().calendar().startOfDay(day));
    workspace.focus(a.model, nullptr);
    workspace.since().openHistoryDay(now(), std::string("V"));
    EXPECT_EQ(a.model->surface.get(), BrowserSurface::history);
    workspace.disconnect(a.model, nullptr);
    workspace.disconnect(b.model, nullptr);
    workspace.since().openHistoryDay(day, std::nullopt);  // no window: nothing happens
}

TEST_F(WorkspaceTest, ThreadsPanelAskedForWithoutAWindowOpensInTheFirstFocusedOne) {
    workspace.projectActions().toggleThreadsPanel();
    Window a("a");
    workspace.prepare(a.model);
    EXPECT_TRUE(a.model->threadsPanelVisible.get());
    EXPECT_FALSE(workspace.threadsPanelWithoutWindow());
    EXPECT_FALSE(workspace.started()) << "a window's first appearance leaves the background work to its caller";
    workspace.projectActions().toggleThreadsPanel();
    EXPECT_FALSE(a.model->threadsPanelVisible.get());
}

TEST_F(WorkspaceTest, AnAgentTabStaysInTheWindowWhereItFirstShowedUntilThatWindowCloses) {
    Window a("a");
    Window b("b");
    workspace.connect({a.model, b.model});
    workspace.focus(a.model, nullptr);
    background->add("AGENT-1");
    EXPECT_TRUE(shows(a.model, "AGENT-1"));
    EXPECT_FALSE(shows(b.model, "AGENT-1"));

    workspace.focus(b.model, nullptr);
    background->add("AGENT-2");
    EXPECT_TRUE(shows(a.model, "AGENT-1")) << "the first home keeps its tab";
    EXPECT_TRUE(shows(b.model, "AGENT-2"));

    workspace.disconnect(a.model, b.model);
    EXPECT_TRUE(shows(b.model, "AGENT-1")) << "the tab moves once its home closes";
}

TEST_F(WorkspaceTest, HiddenTabsOfConnectedWindowsSleepUntilTheWindowCloses) {
    Window a("a b c", {}, "a");
    Window secret("s", {}, "", BrowsingMode::private_);
    secret.model->newTab(std::string("https://t.example/"));
    secret.model->newTab(std::string("https://u.example/"));
    ASSERT_GE(secret.model->tabs.get().size(), 2u);
    for (auto* window : {&a, &secret}) {
        for (const auto& tab : window->model->tabs.get()) {
            if (!tab->webView) tab->webView = std::make_shared<testing::FakePage>();
            tab->hiddenSince = clock - std::chrono::hours(2);
        }
    }
    auto sweep = [&] {
        std::optional<std::vector<std::string>> slept;
        tabSleep->sweep([&](std::vector<std::string> ids) { slept = ids; });
        EXPECT_TRUE(testing::runUntil([&] { return slept.has_value(); }));
        return slept.value_or(std::vector<std::string>{});
    };

    workspace.connect({a.model, secret.model});
    EXPECT_TRUE(pressure->running);
    auto slept = sweep();
    EXPECT_EQ(std::set<std::string>(slept.begin(), slept.end()), (std::set<std::string>{a.id("b"), a.id("c")}));
    for (const auto& tab : secret.model->tabs.get())
        EXPECT_TRUE(tab->webView) << "private windows are never connected";

    Window later("d e", {}, "d");
    later.page("e");
    later.tab("e")->hiddenSince = clock - std::chrono::hours(2);
    workspace.connect({later.model});
    workspace.disconnect(later.model, nullptr);
    EXPECT_TRUE(sweep().empty()) << "a closed window's tabs are left alone";
    EXPECT_FALSE(later.tab("e")->isHibernated());

    workspace.shutdown();
    EXPECT_FALSE(pressure->running);
    EXPECT_TRUE(stopped) << "the background browser stops too";
}

TEST_F(WorkspaceTest, TabGroupingFollowsConnectedWindowsAndSavesAtShutdown) {
    auto file = folder / "Intelligence" / "tab-groups.json";
    EXPECT_EQ(workspace.tabGroups().idleInterval(), 120.0);
    EXPECT_EQ(workspace.tabGroups().inputFilter, &workspace.inputFilter());
    Window a("a b c");
    Window secret("s", {}, "", BrowsingMode::private_);
    workspace.connect({a.model, secret.model});
    EXPECT_EQ(workspace.tabGroups().liveBrowsers(), std::vector<std::shared_ptr<BrowserModel>>{a.model});
    EXPECT_EQ(workspace.tabGroups().tabs().size(), 3u);
    workspace.disconnect(a.model, nullptr);
    EXPECT_TRUE(workspace.tabGroups().liveBrowsers().empty());
    EXPECT_TRUE(workspace.tabGroups().tabs().empty());
    EXPECT_FALSE(fs::exists(file));
    workspace.shutdown();
    EXPECT_EQ(testing::readFile(file), tab_grouping_file::encode({}));
}

TEST_F(WorkspaceTest, AnAutomaticGroupBecomesAManualGroupInDisplayOrder) {
    SessionFile sessionFile{folder / "session.json"};
    auto session = BrowserSession::load(sessionFile);
    Window w("p* a b c d", {}, "", BrowsingMode::normal, session);
    TabGroupingState state;
    TabGroup found;
    found.id = newUUID();
    found.name = "Reading";
    found.tabIDs = {w.id("c"), newUUID(), w.id("a"), w.id("p")};
    state.groups = {found};
    TempFolder other;
    private_files::write(tab_grouping_file::encode(state), other / "tab-groups.json");
    WorkspaceModel grouped(WorkspaceModel::Options{.support = other.path(),
                                                   .preferences = &preferences,
                                                   .runtime = quietRuntime(folder / "home"),
                                                   .startsLibrary = false,
                                                   .groupingFile = other / "tab-groups.json"});
    EXPECT_FALSE(grouped.makeTabGroup(newUUID(), *w.model));
    auto made = grouped.makeTabGroup(found.id, *w.model);
    ASSERT_TRUE(made);
    EXPECT_EQ(w.layout(), "p | b d | Reading: a c");
    ASSERT_EQ(grouped.tabGroups().groups().size(), 1u);
    EXPECT_EQ(grouped.tabGroups().groups()[0], found) << "the automatic group stays as it was";

    session->windows = [&] { return std::vector<SavedWindow>{w.model->windowSnapshot()}; };
    session->save();
    auto restarted = BrowserSession::load(sessionFile);
    ASSERT_EQ(restarted->savedWindows().size(), 1u);
    const auto& kept = restarted->savedWindows()[0].groups;
    ASSERT_TRUE(kept && kept->size() == 1u);
    EXPECT_EQ(kept->front().id, *made);
    EXPECT_EQ(kept->front().name, "Reading");
    EXPECT_EQ(kept->front().tabIDs, (std::vector<std::string>{w.id("a"), w.id("c")}));
}

TEST_F(WorkspaceTest, ADamagedGroupingFileIsReportedOnce) {
    TempFolder other;
    testing::writeFile(other / "Intelligence" / "tab-groups.json", "{\"groups\":[1]}");
    WorkspaceModel damaged(WorkspaceModel::Options{.support = other.path(),
                                                   .preferences = &preferences,
                                                   .runtime = quietRuntime(folder / "home"),
                                                   .startsLibrary = false});
    ASSERT_TRUE(damaged.error().get());
    EXPECT_NE(damaged.error().get()->find("tab-groups.json.damaged"), std::string::npos) << *damaged.error().get();
    EXPECT_TRUE(fs::exists(other / "Intelligence" / "tab-groups.json.damaged"));
}

TEST_F(WorkspaceTest, ALaunchSweepsWhatKilledWritesAndImportsLeft) {
    TempFolder other;
    auto aged = [](const fs::path& path, double seconds) {
        auto when = static_cast<time_t>(unixSeconds(now()) - seconds);
        struct utimbuf times{when, when};
        ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
    };
    const fs::path groups = other / "Intelligence" / ".tab-groups.json.00000000-0000-4000-8000-00000000000A.tmp";
    const fs::path sensitive = other / ".SensitiveSites.json.00000000-0000-4000-8000-00000000000B.tmp";
    const fs::path killed = other / "ImportCopies" / "Vesk-Import-00000000-0000-4000-8000-00000000000C";
    const fs::path running = other / "ImportCopies" / "Vesk-Import-00000000-0000-4000-8000-00000000000D";
    for (const auto& file : {groups, sensitive, killed / "History", running / "History"}) testing::writeFile(file, "x");
    aged(groups, 120);
    aged(sensitive, 120);
    aged(killed, 2 * 3600);
    WorkspaceModel launched(WorkspaceModel::Options{.support = other.path(),
                                                    .preferences = &preferences,
                                                    .runtime = quietRuntime(folder / "home"),
                                                    .startsLibrary = false});
    EXPECT_FALSE(fs::exists(groups));
    EXPECT_FALSE(fs::exists(sensitive));
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(running / "History")) << "a copy made a moment ago may be another process's";
}

TEST_F(WorkspaceTest, OnlyTheUsersProviderChoiceIsStored) {
    workspace.provider().set(AgentProvider::claude);
    EXPECT_EQ(workspace.intelligenceSettings().taskProvider.get(), AgentProvider::claude);
    workspace.setTaskProvider(std::nullopt);
    EXPECT_EQ(workspace.intelligenceSettings().taskProvider.get(), std::nullopt) << "automatic stays automatic";
    EXPECT_EQ(workspace.provider().get(), AgentProvider::codex) << "no tool is installed";
}

TEST_F(WorkspaceTest, NamesTheDestinationOfAThread) {
    AgentThread page;
    page.kind = AgentThread::Kind::page;
    EXPECT_EQ(workspace.destinationName(page), "Question");
    page.page = PageReference{"https://example.com/a", "Example Domain"};
    EXPECT_EQ(workspace.destinationName(page), "example.com");
    page.page = PageReference{"about:blank", "Blank"};
    EXPECT_EQ(workspace.destinationName(page), "Question");
    AgentThread comparison;
    comparison.comparison = Comparison{.subject = "Laptops", .tabs = {{.ref = "T1"}, {.ref = "T2"}, {.ref = "T3"}}};
    EXPECT_EQ(workspace.destinationName(comparison), "Compare 3");
    AgentThread anywhere;
    anywhere.projectPath = (workspace.anywhere().root() / "notes").string();
    EXPECT_EQ(workspace.destinationName(anywhere), "Anywhere");
    AgentThread project;
    project.projectPath = "/work/projects/garden";
    EXPECT_EQ(workspace.destinationName(project), "garden");
}

TEST_F(WorkspaceTest, ConfiguresEveryLaunchWithTheBrowserToolsItsThreadMayUse) {
    AgentThread pageThread;
    pageThread.kind = AgentThread::Kind::page;
    AgentThread anywhereThread;
    anywhereThread.projectPath = (workspace.anywhere().root() / "notes").string();
    AgentThread projectThread;
    projectThread.projectPath = "/work/projects/garden";

    AgentRequest readPage;
    readPage.provider = AgentProvider::claude;
    readPage.additionalInstructions = "Be brief.";
    workspace.taskDispatch().configure(readPage, pageThread, AgentTurnOptions{});
    EXPECT_TRUE(tools->connections.empty()) << "a page thread without interaction gets no tools";
    EXPECT_EQ(readPage.additionalInstructions,
              "Be brief.\nWebsite tools are off for this request. If opening a website is necessary, tell the user to "
              "turn on Allow website clicks and typing and send the request again.");

    AgentRequest inAnywhere;
    inAnywhere.provider = AgentProvider::claude;
    workspace.taskDispatch().configure(inAnywhere, anywhereThread, AgentTurnOptions{.allowWebsiteInteraction = true});
    EXPECT_TRUE(inAnywhere.anywhere);
    ASSERT_EQ(tools->connections.size(), 1u);
    EXPECT_EQ(tools->connections[0], "Anywhere|Claude Code|" + anywhereThread.projectPath + "|interact");
    EXPECT_EQ(inAnywhere.additionalArguments, (std::vector<std::string>{"--mcp-config", "claude-tools"}));
    EXPECT_EQ(inAnywhere.additionalInstructions, "Use the browser tools.");
    inAnywhere.onLaunch(1);
    EXPECT_TRUE(tools->roots.empty()) << "process ids 0 and 1 are ignored";
    inAnywhere.onLaunch(4242);
    EXPECT_EQ(tools->roots, std::vector<std::string>{"CAP:4242"});
    inAnywhere.onFinish();
    EXPECT_EQ(tools->revoked, std::vector<std::string>{"CAP"});

    AgentRequest codex;
    codex.provider = AgentProvider::codex;
    workspace.taskDispatch().configure(codex, projectThread, AgentTurnOptions{});
    EXPECT_FALSE(codex.anywhere);
    EXPECT_EQ(tools->connections.back(), "garden|Codex|/work/projects/garden|read");
    EXPECT_EQ(codex.additionalArguments, (std::vector<std::string>{"-c", "codex-tools"}));

    tools->hasHelper = false;
    AgentRequest missing;
    workspace.taskDispatch().configure(missing, projectThread, AgentTurnOptions{});
    EXPECT_EQ(missing.notice, "Website tools are off for this task.");
    EXPECT_EQ(tools->connections.size(), 2u);
}

TEST(WorkspaceDevServers, FollowTheFrontWindowAndTellAgentsTheirServer) {
    TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    std::vector<ListeningSocket> sockets{{77, "node", 5173, {"*"}}, {78, "node", 3000, {"*"}}};
    auto monitor = std::make_shared<DevServerMonitor>(DevServerMonitor::Readers{
        .lister = [&] { return sockets; },
        .inspector = [](std::int32_t pid) {
            return DevServerMonitor::Process{pid == 77 ? "/work/projects/garden/web" : "/work/projects/garden",
                                             std::vector<std::string>{"node", "server.js"}, std::nullopt};
        },
        .startTime = [](std::int32_t) { return std::optional<std::uint64_t>(1); }});
    WorkspaceModel workspace{WorkspaceModel::Options{.support = folder.path(),
                                                     .preferences = &preferences,
                                                     .home = folder / "home",
                                                     .runtime = quietRuntime(folder / "home"),
                                                     .startsLibrary = false,
                                                     .devServerMonitor = monitor}};
    EXPECT_EQ(workspace.devServers().logFile(), workspace.projectLibrary().indexDirectory() / "devservers.json");
    EXPECT_EQ(workspace.projectLibrary().indexDirectory().filename(), "projects");
    AgentProject garden;
    garden.path = "/work/projects/garden";
    garden.name = "garden";
    workspace.projectLibrary().projects.set({garden});

    Window secret("s", {}, "", BrowsingMode::private_);
    workspace.focus(secret.model, nullptr);
    EXPECT_FALSE(workspace.devServers().browser());

    Window window("a");
    window.tab("a")->url.set("http://localhost:5173/");
    workspace.connect({window.model});
    workspace.focus(window.model, nullptr);
    EXPECT_EQ(workspace.devServers().browser(), window.model);
    ASSERT_TRUE(testing::runUntil([&] { return workspace.devServers().servers.get().size() == 2; }));

    AgentThread projectThread;
    projectThread.projectPath = "/work/projects/garden/web";
    AgentRequest request;
    request.provider = AgentProvider::claude;
    request.additionalInstructions = "Be brief.";
    workspace.taskDispatch().configure(request, projectThread, AgentTurnOptions{});
    EXPECT_EQ(request.additionalInstructions, "Be brief.\ngarden's dev server is http://localhost:3000");
    AgentThread pageThread;
    pageThread.kind = AgentThread::Kind::page;
    AgentRequest page;
    workspace.taskDispatch().configure(page, pageThread, AgentTurnOptions{.allowWebsiteInteraction = true});
    EXPECT_EQ(page.additionalInstructions.find("dev server"), std::string::npos);

    // The composer asks the same model for the page's project and its routing lines.
    EXPECT_EQ(workspace.composer().devServers->projectID("http://localhost:5173/cart"), "/work/projects/garden");
    EXPECT_EQ(workspace.composer().devServers->routingFacts().size(), 1u);

    workspace.shutdown();
    EXPECT_FALSE(workspace.devServers().pollInterval());
}

TEST_F(WorkspaceTest, ThreadActionsIgnoreThreadsTheHubDoesNotHold) {
    workspace.projectActions().showThread("NO-SUCH-THREAD", true);
    workspace.projectActions().continueThread("NO-SUCH-THREAD");
    EXPECT_FALSE(workspace.threadsPanelWithoutWindow());
    EXPECT_EQ(workspace.targetThreadID().get(), std::nullopt);
    EXPECT_EQ(workspace.threadsNavigator().replyFocus.get(), std::nullopt);
    workspace.targetThreadID().set("GONE");
    EXPECT_EQ(workspace.projectActions().deleteThreads(std::nullopt), 0);
    EXPECT_EQ(workspace.targetThreadID().get(), std::nullopt) << "a vanished target is cleared";
}

TEST_F(WorkspaceTest, KeptPassagesJoinWordSearchAndGoWithRemovedHistory) {
    auto passage = [](std::string url, std::string quote, Date kept) {
        KeptPassage p;
        p.id = newUUID();
        p.url = std::move(url);
        p.quote = std::move(quote);
        p.createdAt = Date(std::chrono::duration<double>(std::floor(kept.time_since_epoch().count())));
        return p;
    };
    Date earlier = now() - std::chrono::hours(1);
    KeptPassage onSite = passage("https://news.example.com/a", "Rivers reach the delta", earlier);
    KeptPassage elsewhere = passage("https://other.org/b", "Deltas move each year", earlier);
    KeptPassages seed(workspace.historyLibrary().root());
    seed.add(onSite);
    seed.add(elsewhere);

    workspace.start();
    ASSERT_TRUE(testing::runUntil([&] { return workspace.kept().passages.get().size() == 2; }));
    auto matches = workspace.history().keptMatches("delta rivers");
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].id, onSite.id) << "two terms before one";

    bool removed = false;
    workspace.history().removeHistory("example.com", [&](auto, auto) { removed = true; });
    ASSERT_TRUE(testing::runUntil([&] { return removed; }));
    ASSERT_EQ(workspace.kept().passages.get().size(), 1u) << "the caller hears once the kept passages are gone";
    EXPECT_EQ(workspace.kept().passages.get()[0].id, elsewhere.id);
    removed = false;
    workspace.history().clear(std::optional<Date>{}, [&](auto, auto) { removed = true; });
    ASSERT_TRUE(testing::runUntil([&] { return removed; }));
    EXPECT_TRUE(workspace.kept().passages.get().empty());
    workspace.kept().flush();
    EXPECT_TRUE(KeptPassages(workspace.historyLibrary().root()).all().empty());
}

TEST(OpenIncoming, WebPagesOpenInTabsAndOtherAddressesBecomeANotice) {
    TempFolder folder;
    Window window("-");
    auto page = folder / "page.html";
    testing::writeFile(page, "<title>Local</title>");
    auto items = openIncoming(*window.model, {"https://example.com/", "file://" + page.string(), "mailto:a@example.com"});
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].kind, IncomingItem::Kind::web);
    EXPECT_EQ(items[1].kind, IncomingItem::Kind::localPage);
    EXPECT_EQ(items[2].kind, IncomingItem::Kind::unsupported);

    const auto& tabs = window.model->tabs.get();
    ASSERT_EQ(tabs.size(), 2u) << "the first page reuses the empty start tab";
    auto loads = [&] {
        std::set<std::vector<std::string>> out;
        for (const auto& tab : tabs) {
            if (auto shown = window.pages.find(tab->id()); shown != window.pages.end()) out.insert(shown->second->loads);
        }
        return out;
    };
    EXPECT_EQ(loads(), (std::set<std::vector<std::string>>{{"file://" + page.string()}})) << "the shown page goes first";
    window.model->active()->requestedURL.set(std::nullopt);  // it answered
    ASSERT_TRUE(testing::runUntil([&] { return loads().size() == 2; }));
    EXPECT_EQ(loads(), (std::set<std::vector<std::string>>{{"https://example.com/"}, {"file://" + page.string()}}))
        << "one page per tab";
    const auto& notice = window.model->active()->notice.get();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message, "Vesk opens web pages. Open mailto: links in the app they belong to.");
}

TEST(OpenIncoming, ManyAddressesLoadTheSelectedTabFirstAndTheOthersAFewAtATimeInOrderUntilItHasLoaded) {
    Window window("-");
    std::vector<std::string> urls;
    for (int i = 0; i < 10; ++i) urls.push_back("https://p" + std::to_string(i) + ".example/");
    openIncoming(*window.model, urls);

    ASSERT_EQ(window.model->tabs.get().size(), 10u);
    std::vector<TabPointer> opened;  // in the order given
    for (int i = 0; i < 10; ++i) opened.push_back(window.tab("p" + std::to_string(i) + ".example"));
    ASSERT_FALSE(::testing::Test::HasFailure()) << "every tab shows its address's title at once";
    EXPECT_EQ(window.model->active(), opened[9]);
    auto loadsOf = [&](int i) {
        auto page = window.pages.find(opened[i]->id());
        return page == window.pages.end() ? std::vector<std::string>{} : page->second->loads;
    };
    auto started = [&] {
        std::string out;
        for (int i = 0; i < 10; ++i) out += loadsOf(i).empty() ? '.' : 'L';
        return out;
    };
    EXPECT_EQ(loadsOf(9), std::vector<std::string>{"https://p9.example/"});
    EXPECT_EQ(started(), ".........L") << "the others wait for the selected page to answer";
    opened[9]->loading.set(true);
    opened[9]->requestedURL.set(std::nullopt);
    ASSERT_TRUE(testing::runUntil([&] { return started() == "LLLL.....L"; }))
        << "four others in the given order load; the rest wait: " << started();
    for (int i = 4; i < 9; ++i) {
        EXPECT_EQ(opened[i]->url.get(), urls[i]) << "a waiting tab keeps its address for the session";
        EXPECT_TRUE(opened[i]->isWaitingToLoad());
    }

    opened[1]->loading.set(true);
    opened[1]->loading.set(false);
    ASSERT_TRUE(testing::runUntil([&] { return started() == "LLLLL....L"; })) << started();
    window.model->select(opened[7]);
    opened[7]->materialize(true);
    EXPECT_EQ(loadsOf(7), std::vector<std::string>{"https://p7.example/"}) << "a tab the user picks loads at once";
    opened[0]->loading.set(true);
    opened[0]->loading.set(false);
    ASSERT_TRUE(testing::runUntil([&] { return started() == "LLLLLL.L.L"; })) << started();
    EXPECT_EQ(loadsOf(7).size(), 1u) << "the picked tab left the queue";
    opened[9]->loading.set(false);
    ASSERT_TRUE(testing::runUntil([&] { return started() == "LLLLLLLLLL"; }))
        << "once the selected page has loaded, the rest start without waiting for a slot: " << started();
}

TEST(OpenIncoming, CommandLineArgumentsNameFilesOrAddressesAsTypedTextDoes) {
    TempFolder folder;
    testing::writeFile(folder / "page.html", "<title>Local</title>");
    testing::writeFile(folder / "example.org", "a file named like a host");
    std::string here = "file://" + folder.path().string();
    struct Case {
        std::string argument;
        std::string address;
    };
    const Case cases[] = {
        {"page.html", here + "/page.html"},
        {(folder / "page.html").string(), here + "/page.html"},
        {"example.org", here + "/example.org"},  // an existing file wins
        {"example.com/a", "https://example.com/a"},
        {"127.0.0.1:8731/x", "http://127.0.0.1:8731/x"},
        {"localhost:8731", "http://localhost:8731"},
        {"https://example.com/b", "https://example.com/b"},
        {"mailto:a@example.com", "mailto:a@example.com"},
        {"missing.html", here + "/missing.html"},
        {"./sub/../missing", here + "/missing"},
    };
    for (const auto& c : cases) EXPECT_EQ(incomingArgument(c.argument, folder.path()), c.address) << c.argument;

    Window window("-");
    openIncoming(*window.model, {incomingArgument("missing.html", folder.path())});
    const auto& notice = window.model->active()->notice.get();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message, "missing.html could not be opened. Check that the file exists, then open it again.");
}

}  // namespace
}  // namespace vesk
