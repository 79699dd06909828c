#pragma once
// Runs a browser program as a user would, under an Xvfb server and session bus of its own, against
// a loopback server whose pages report their `load` event back; for benchmarks that compare Vesk
// with a bare web view window.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vesk::bench {

using Clock = std::chrono::steady_clock;

// What a run's pages are: from one host (127.0.0.1) or each from a host of its own (127.0.0.N, so
// each is a site of its own), a few lines or of a real page's weight: some 50 KB of text and three
// images, on a background of `kPageColour` that tells a frame showing the page.
struct Pages {
    enum class Hosts { one, many };
    enum class Weight { light, real };
    Hosts hosts = Hosts::one;
    Weight weight = Weight::light;
};

// A real page's background, as 0xRRGGBB.
constexpr unsigned kPageColour = 0x2f7a4d;

// Serves "/?run=R&page=P" pages and records when each reported its `load`.
class PageServer {
public:
    // Hosts a run of many hosts may use: 127.0.0.1 to 127.0.0.kHosts.
    static constexpr int kHosts = 128;

    PageServer();
    std::string url(int run, int page = 0, Pages pages = {}) const;
    std::optional<Clock::time_point> waitForLoad(int run, int page, std::chrono::seconds limit);
    // Every page's load time once `count` pages of the run loaded, or what arrived by the limit.
    std::map<int, Clock::time_point> waitForLoads(int run, int count, std::chrono::seconds limit);
    // The pages of the run that were asked for, in order of page.
    std::set<int> asked(int run);

private:
    void serve();
    void answer(int client);

    std::vector<int> sockets_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::pair<int, int>, Clock::time_point> loaded_;
    std::set<std::pair<int, int>> asked_;
};

// GNOME Web's program on the path, when installed.
std::optional<std::string> gnomeWeb();

// The median of the values that are not negative (a failed run counts -1), or -1.
double median(std::vector<double> values);

// Fresh data and settings folders for each run, one shared cache, one display and bus for all.
class Harness {
public:
    explicit Harness(const std::string& name);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    struct Launched {
        int run;
        pid_t pid;
        Clock::time_point started;
    };
    // Starts the program with `pages` addresses of a new run.
    Launched launch(const std::string& program, int pages = 1, Pages kind = {});
    // Ends the program and everything it started, and removes its folders.
    void finish(const Launched& launched);
    // The last lines the program wrote to its standard error, until the run is finished.
    std::string outputTail(const Launched& launched, std::size_t lines = 20) const;
    PageServer& server() { return server_; }
    const std::string& display() const { return display_; }
    const std::string& bus() const { return bus_; }
    const std::filesystem::path& folder() const { return folder_; }

    // Proportional memory of the process and its descendants.
    static double pssMegabytes(pid_t root);
    // Proportional memory of the process alone.
    static double processPssMegabytes(pid_t pid);
    // The process and its descendants.
    static std::vector<pid_t> tree(pid_t root);
    // The process and its descendants, each as its count of processes of a name: "bwrap ×4, …".
    static std::string treeNames(pid_t root);
    // The same, each name with its processes' proportional memory: "bwrap ×4 1 MB (0.2 MB each), …".
    static std::string treeMemory(pid_t root);

private:
    std::filesystem::path folder_;
    PageServer server_;
    pid_t xvfb_ = 0;
    pid_t dbus_ = 0;
    std::string display_;
    std::string bus_;
    int next_ = 1;
};

}  // namespace vesk::bench
