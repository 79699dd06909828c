// Launch → page `load` time and memory of the built browser beside a bare web view window.
// Starts its own Xvfb and session bus, serves a local page whose `load` handler reports back,
// and runs the two programs in turns with fresh data and settings folders and one warmed cache.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRunsEach = 10;

const char* const kPage =
    "<!doctype html><html><head><title>Launch</title></head><body><h1>Launch</h1>"
    "<p>A page for launch timing.</p>"
    "<script>addEventListener('load', () => fetch('/loaded' + location.search));</script></body></html>";

// Serves the page and records when each run's page reported its `load` event.
class PageServer {
public:
    PageServer() {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(socket_, 64);
        socklen_t length = sizeof address;
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        std::thread([this] { serve(); }).detach();
    }

    std::string url(int run) const { return "http://127.0.0.1:" + std::to_string(port_) + "/?run=" + std::to_string(run); }

    std::optional<Clock::time_point> waitForLoad(int run, std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [&] { return loaded_.contains(run); });
        auto found = loaded_.find(run);
        return found == loaded_.end() ? std::nullopt : std::optional(found->second);
    }

private:
    void serve() {
        while (true) {
            int client = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::thread([this, client] { answer(client); }).detach();
        }
    }

    void answer(int client) {
        char buffer[4096];
        ssize_t count = ::recv(client, buffer, sizeof buffer - 1, 0);
        std::string request(buffer, count > 0 ? static_cast<std::size_t>(count) : 0);
        std::string reply;
        if (request.rfind("GET /loaded?run=", 0) == 0) {
            int run = std::atoi(request.c_str() + 16);
            {
                std::lock_guard lock(mutex_);
                loaded_.emplace(run, Clock::now());
            }
            changed_.notify_all();
            reply = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
        } else if (request.rfind("GET /?", 0) == 0 || request.rfind("GET / ", 0) == 0) {
            reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                    std::to_string(std::strlen(kPage)) + "\r\n\r\n" + kPage;
        } else {
            reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        }
        ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(client);
    }

    int socket_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, Clock::time_point> loaded_;
};

// Starts a program in its own process group with the given extra environment; returns its id.
pid_t start(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
            int outputFD = -1) {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::setpgid(0, 0);
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(outputFD >= 0 ? outputFD : quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

// Starts a program that prints one line (an address or a display number) and returns that line.
std::string startReadingLine(const std::vector<std::string>& arguments, pid_t& pid) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    pid = start(arguments, {}, fds[1]);
    ::close(fds[1]);
    std::string line;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(fds[0]);
    return line;
}

std::map<pid_t, pid_t> parents() {
    std::map<pid_t, pid_t> result;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        result[pid] = parent;
    }
    return result;
}

std::vector<pid_t> tree(pid_t root) {
    auto parentOf = parents();
    std::vector<pid_t> found{root};
    for (std::size_t i = 0; i < found.size(); ++i) {
        for (const auto& [pid, parent] : parentOf) {
            if (parent == found[i]) found.push_back(pid);
        }
    }
    return found;
}

double pssMegabytes(pid_t root) {
    long kilobytes = 0;
    for (pid_t pid : tree(root)) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string line;
        while (std::getline(rollup, line)) {
            if (line.rfind("Pss:", 0) == 0) kilobytes += std::atol(line.c_str() + 4);
        }
    }
    return kilobytes / 1024.0;
}

void stop(pid_t pid) {
    auto members = tree(pid);
    ::kill(-pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (i == 49) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    for (pid_t member : members) ::kill(member, SIGKILL);
}

struct Run {
    double seconds = -1;
    double pss = 0;
};

double median(std::vector<double> values) {
    std::erase_if(values, [](double value) { return value < 0; });
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

class Harness {
public:
    Harness() : folder_(fs::temp_directory_path() / ("vesk-bench-launch-" + std::to_string(::getpid()))) {
        fs::create_directories(folder_ / "cache");
        display_ = ":" + startReadingLine({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                                          xvfb_);
        bus_ = startReadingLine({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, dbus_);
    }

    ~Harness() {
        for (pid_t pid : {xvfb_, dbus_}) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    Run launch(const std::string& program, bool measured) {
        int run = next_++;
        fs::path fresh = folder_ / ("run-" + std::to_string(run));
        fs::create_directories(fresh / "data");
        fs::create_directories(fresh / "config");
        std::map<std::string, std::string> environment{{"DISPLAY", display_},
                                                       {"DBUS_SESSION_BUS_ADDRESS", bus_},
                                                       {"HOME", fresh.string()},
                                                       {"XDG_DATA_HOME", (fresh / "data").string()},
                                                       {"XDG_CONFIG_HOME", (fresh / "config").string()},
                                                       {"XDG_CACHE_HOME", (folder_ / "cache").string()}};
        auto started = Clock::now();
        pid_t pid = start({program, server_.url(run)}, environment);
        Run result;
        if (auto loaded = server_.waitForLoad(run, std::chrono::seconds(30))) {
            result.seconds = std::chrono::duration<double>(*loaded - started).count();
            if (measured) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                result.pss = pssMegabytes(pid);
            }
        }
        stop(pid);
        std::error_code ignored;
        fs::remove_all(fresh, ignored);
        return result;
    }

private:
    fs::path folder_;
    PageServer server_;
    pid_t xvfb_ = 0;
    pid_t dbus_ = 0;
    std::string display_;
    std::string bus_;
    int next_ = 1;
};

void LaunchToPageLoad(benchmark::State& state) {
    Harness harness;
    // One untimed run of each warms the shared cache, as for a returning user.
    harness.launch(VESK_BROWSER, false);
    harness.launch(VESK_BARE_WINDOW, false);
    std::vector<double> vesk, bare, veskMemory, bareMemory;
    for (auto _ : state) {
        for (int i = 0; i < kRunsEach; ++i) {
            for (bool ours : {i % 2 == 0, i % 2 != 0}) {
                Run run = harness.launch(ours ? VESK_BROWSER : VESK_BARE_WINDOW, true);
                (ours ? vesk : bare).push_back(run.seconds);
                if (run.seconds >= 0) (ours ? veskMemory : bareMemory).push_back(run.pss);
                std::fprintf(stderr, "%s %.3f s %.0f MB\n", ours ? "vesk" : "bare", run.seconds, run.pss);
            }
        }
    }
    double ours = median(vesk), baseline = median(bare);
    state.counters["vesk_s"] = ours;
    state.counters["bare_s"] = baseline;
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
    state.counters["vesk_pss_MB"] = median(veskMemory);
    state.counters["bare_pss_MB"] = median(bareMemory);
    state.counters["failed_loads"] = static_cast<double>(std::count(vesk.begin(), vesk.end(), -1.0) +
                                                         std::count(bare.begin(), bare.end(), -1.0));
}
BENCHMARK(LaunchToPageLoad)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
