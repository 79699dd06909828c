#pragma once
// The application's one model of the development servers running on this computer: decides when
// to scan, ties servers to projects by their folder, keeps the log of servers seen, puts a
// dev-server fact on every tab of the attached window that such a server serves, and waits for a
// stopped server to come back to reload its tab. Answers the other areas' questions (suggestions,
// routing lines, the agents' instruction, stopped-server facts). Main thread only.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sigc++/connection.h>

#include "core/addressbar/address_suggestions.h"
#include "core/base/async.h"
#include "core/base/dates.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/serial_queue.h"
#include "core/base/timer.h"
#include "core/browser/browser_model.h"
#include "core/devservers/dev_server.h"
#include "core/devservers/dev_server_monitor.h"
#include "core/projects/project_library.h"

namespace vesk {

// What a page on this computer that nothing answers for used to be served by.
struct StoppedServer {
    std::string host;  // as the address bar shows it, with the port
    int port = 0;
    std::optional<std::string> projectName;
    std::optional<std::string> projectPath;
    std::optional<std::string> command;  // the tool last seen on the port
    std::optional<Date> lastSeen;
    bool operator==(const StoppedServer&) const = default;
};

namespace DevServerFormat {
// "up 42 s" under a minute, else "up " and the short age; nothing without a start.
std::optional<std::string> uptime(std::optional<Date> since, Date now);
// The command, "pid N" and the uptime, joined by " · ".
std::string line(const DevServer& server, Date now);
}  // namespace DevServerFormat

class DevServers {
public:
    struct Timing {
        double focused = 4;
        double background = 30;
        double probe = 1;
        double maximumWait = 600;
        bool operator==(const Timing&) const = default;
    };
    struct Wait {
        enum class State { waiting, stillOff };
        State state = State::waiting;
        Date since;  // when the wait began
        bool operator==(const Wait&) const = default;
    };
    // Answers once, on the main loop, whether the port accepts a connection.
    using Probe = std::function<void(int port, double timeout, std::function<void(bool)> done)>;

    static constexpr double kProbeTimeout = 0.8;
    static constexpr int kSuggestionLimit = 3;

    // Loads the log (a file that is no log is set aside); without a file the log lives in memory.
    DevServers(std::shared_ptr<DevServerMonitor> monitor, std::optional<std::filesystem::path> logFile);
    ~DevServers();
    DevServers(const DevServers&) = delete;
    DevServers& operator=(const DevServers&) = delete;

    Published<std::vector<DevServer>> servers;
    // Per tab id.
    Published<std::map<std::string, Wait>> waits;

    Timing timing;
    std::function<Date()> now = [] { return vesk::now(); };
    Probe probe;
    // The folder written as "~" in routing lines.
    std::string home;

    const DevServerLog& log() const { return log_; }
    DevServerMonitor& monitor() { return *monitor_; }
    const std::optional<std::filesystem::path>& logFile() const { return logFile_; }

    // Binds to a normal window (a private one is refused) and the project library.
    void attach(const std::shared_ptr<BrowserModel>& browser, ProjectLibrary* library);
    std::shared_ptr<BrowserModel> browser() const { return browser_.lock(); }
    // Scans now unless a scan is in flight or scans are held.
    void poll();
    // While held, scans wait (the launch holds them until its first page has loaded); releasing
    // runs the one that came due meanwhile.
    void holdScans() { held_ = true; }
    void releaseScans();
    // 4 s with a local page in front or the address field focused, 30 s with one behind, else none.
    std::optional<double> currentInterval() const;
    // The interval the running poll loop was started with.
    std::optional<double> pollInterval() const { return pollInterval_; }
    bool isScanning() const { return scanning_; }
    std::optional<Date> lastPoll() const { return lastPoll_; }
    // The address field or the start page's field of the attached window gained or lost focus.
    void setAddressFieldFocused(bool focused);
    bool addressFieldFocused() const { return addressFieldFocused_; }
    // Coalesces state changes 0.05 s; urgent when any of them was.
    void scheduleStateChange(bool urgent);

    std::optional<DevServer> server(const std::string& url) const;
    std::optional<AgentProject> project(const DevServer& server) const;

    // Starts (or restarts) the wait for the stopped server of a tab whose local page failed.
    void reloadWhenBack(const TabPointer& tab);
    void finishWait(const std::string& tabID);
    // Stops the poll, the scan in flight, every wait and every subscription.
    void shutdown();

    // At most three running servers for typed text.
    std::vector<AddressSuggestions::Server> suggestions(const std::string& text) const;
    // One line per server of a page open in the attached window, for the router.
    std::vector<std::string> routingFacts() const;
    // "<name>'s dev server is http://localhost:<port>" for the project holding the folder.
    std::optional<std::string> instruction(const std::string& projectPath) const;
    // The facts for a failure that means a local server is not running.
    std::optional<StoppedServer> stoppedServer(const PageFailure& failure) const;

    // A tab that no agent drives whose http(s) address names this computer.
    static bool isLocalPage(const BrowserTab& tab);

private:
    void stateChanged(bool urgent);
    void apply(std::vector<DevServer> found);
    void record(const std::vector<DevServer>& seen, Date at);
    void save();
    void resolveProjects();
    void updateFacts();
    void probeWait(const std::string& tabID);
    std::optional<AgentProject> projectWithPath(const std::string& path) const;

    struct WaitTask {
        std::weak_ptr<BrowserTab> tab;
        std::string address;
        int port = 0;
        Date start;
        Timing timing;
        std::unique_ptr<Lifetime> life = std::make_unique<Lifetime>();  // ends when the wait does
        std::unique_ptr<OwnedTimer> sleep = std::make_unique<OwnedTimer>();
    };

    std::shared_ptr<DevServerMonitor> monitor_;
    std::optional<std::filesystem::path> logFile_;
    DevServerLog log_;
    std::weak_ptr<BrowserModel> browser_;
    ProjectLibrary* library_ = nullptr;
    bool addressFieldFocused_ = false;
    std::optional<double> pollInterval_;
    std::optional<Date> lastPoll_;
    bool scanning_ = false;
    bool held_ = false;
    bool scanDue_ = false;
    Generation scanGeneration_;
    std::optional<bool> pendingChange_;
    OwnedTimer pendingTimer_;
    OwnedTimer pollTimer_;
    std::map<std::string, WaitTask> waitTasks_;
    std::map<std::string, std::string> factKeys_;
    Subscriptions observations_;
    // Last, so that pending writes land before the rest goes.
    SerialQueue writer_{"Vesk.devservers.log"};
    Lifetime life_;
};

}  // namespace vesk
