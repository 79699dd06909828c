#include "support/browser_runs.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace vesk::bench {
namespace {

// Each page has a title of its own, so a window's title changes from one page to the next.
std::string pageText(int page) {
    return "<!doctype html><html><head><title>Launch " + std::to_string(page) +
           "</title></head><body><h1>Launch</h1><p>A page for launch timing.</p>"
           "<script>addEventListener('load', () => fetch('/loaded' + location.search));</script></body></html>";
}

// Starts a program in its own process group with the given extra environment; returns its id.
pid_t start(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
            int outputFD = -1, int errorFD = -1) {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::setpgid(0, 0);
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(outputFD >= 0 ? outputFD : quiet, STDOUT_FILENO);
    ::dup2(errorFD >= 0 ? errorFD : quiet, STDERR_FILENO);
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

// A file of /proc, or nothing when its process is gone (the read fails then, after the open).
std::optional<std::string> readProcFile(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char chunk[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(got));
    ::close(fd);
    if (got < 0) return std::nullopt;
    return text;
}

std::map<pid_t, pid_t> parents() {
    std::map<pid_t, pid_t> result;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0) continue;
        auto read = readProcFile(entry.path() / "stat");
        if (!read) continue;
        const std::string& text = *read;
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

void stop(pid_t pid) {
    auto members = tree(pid);
    ::kill(-pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        pid_t ended = ::waitpid(pid, nullptr, WNOHANG);
        if (ended == pid || (ended < 0 && errno == ECHILD)) break;  // ended now, or already waited for
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (i == 49) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    for (pid_t member : members) ::kill(member, SIGKILL);
}

// "run=R&page=P" → {R, P}
std::pair<int, int> runAndPage(const std::string& query) {
    int run = 0, page = 0;
    std::sscanf(query.c_str(), "run=%d&page=%d", &run, &page);
    return {run, page};
}

}  // namespace

PageServer::PageServer() {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(socket_, 256);
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    std::thread([this] { serve(); }).detach();
}

std::string PageServer::url(int run, int page) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/?run=" + std::to_string(run) + "&page=" + std::to_string(page);
}

std::optional<Clock::time_point> PageServer::waitForLoad(int run, int page, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return loaded_.contains({run, page}); });
    auto found = loaded_.find({run, page});
    return found == loaded_.end() ? std::nullopt : std::optional(found->second);
}

std::map<int, Clock::time_point> PageServer::waitForLoads(int run, int count, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    auto ofRun = [&] {
        std::map<int, Clock::time_point> pages;
        for (const auto& [key, at] : loaded_) {
            if (key.first == run) pages.emplace(key.second, at);
        }
        return pages;
    };
    changed_.wait_for(lock, limit, [&] { return static_cast<int>(ofRun().size()) >= count; });
    return ofRun();
}

std::set<int> PageServer::asked(int run) {
    std::lock_guard lock(mutex_);
    std::set<int> pages;
    for (const auto& [askedRun, page] : asked_) {
        if (askedRun == run) pages.insert(page);
    }
    return pages;
}

void PageServer::serve() {
    while (true) {
        int client = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::thread([this, client] { answer(client); }).detach();
    }
}

void PageServer::answer(int client) {
    char buffer[4096];
    ssize_t count = ::recv(client, buffer, sizeof buffer - 1, 0);
    std::string request(buffer, count > 0 ? static_cast<std::size_t>(count) : 0);
    std::string reply;
    if (request.rfind("GET /loaded?", 0) == 0) {
        auto key = runAndPage(request.substr(12));
        {
            std::lock_guard lock(mutex_);
            loaded_.emplace(key, Clock::now());
        }
        changed_.notify_all();
        reply = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
    } else if (request.rfind("GET /?", 0) == 0) {
        auto key = runAndPage(request.substr(6));
        {
            std::lock_guard lock(mutex_);
            asked_.insert(key);
        }
        std::string page = pageText(key.second);
        reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                std::to_string(page.size()) + "\r\n\r\n" + page;
    } else {
        reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    ::close(client);
}

std::optional<std::string> gnomeWeb() {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        auto program = fs::path(folder) / "epiphany";
        if (!folder.empty() && ::access(program.c_str(), X_OK) == 0) return program.string();
    }
    return std::nullopt;
}

double median(std::vector<double> values) {
    std::erase_if(values, [](double value) { return value < 0; });
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

Harness::Harness(const std::string& name)
    : folder_(fs::temp_directory_path() / ("vesk-bench-" + name + "-" + std::to_string(::getpid()))) {
    fs::create_directories(folder_ / "cache");
    display_ = ":" + startReadingLine({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                                      xvfb_);
    bus_ = startReadingLine({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, dbus_);
}

Harness::~Harness() {
    for (pid_t pid : {xvfb_, dbus_}) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

Harness::Launched Harness::launch(const std::string& program, int pages) {
    int run = next_++;
    fs::path fresh = folder_ / ("run-" + std::to_string(run));
    fs::create_directories(fresh / "data");
    fs::create_directories(fresh / "config" / "Vesk-unbundled");
    // A returning user: the walk-through was taken before.
    std::ofstream(fresh / "config" / "Vesk-unbundled" / "preferences.json") << "{\"VeskOnboardingCompleted\": 1}\n";
    // A desktop session's runtime folder: GNOME Web's sandboxed web processes crash without one.
    fs::create_directories(fresh / "runtime");
    fs::permissions(fresh / "runtime", fs::perms::owner_all);
    std::map<std::string, std::string> environment{{"DISPLAY", display_},
                                                   {"DBUS_SESSION_BUS_ADDRESS", bus_},
                                                   {"HOME", fresh.string()},
                                                   {"XDG_DATA_HOME", (fresh / "data").string()},
                                                   {"XDG_CONFIG_HOME", (fresh / "config").string()},
                                                   {"XDG_CACHE_HOME", (folder_ / "cache").string()},
                                                   {"XDG_RUNTIME_DIR", (fresh / "runtime").string()}};
    std::vector<std::string> arguments{program};
    for (int page = 0; page < pages; ++page) arguments.push_back(server_.url(run, page));
    // What the program says, kept while the run lasts.
    int output = ::open((fresh / "output.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    auto started = Clock::now();
    pid_t pid = start(arguments, environment, -1, output);
    if (output >= 0) ::close(output);
    return {run, pid, started};
}

std::string Harness::outputTail(const Launched& launched, std::size_t lines) const {
    std::ifstream in(folder_ / ("run-" + std::to_string(launched.run)) / "output.log");
    std::vector<std::string> kept;
    for (std::string line; std::getline(in, line);) {
        kept.push_back(line);
        if (kept.size() > lines) kept.erase(kept.begin());
    }
    std::string out;
    for (const auto& line : kept) out += line + "\n";
    return out;
}

void Harness::finish(const Launched& launched) {
    stop(launched.pid);
    std::error_code ignored;
    fs::remove_all(folder_ / ("run-" + std::to_string(launched.run)), ignored);
}

double Harness::pssMegabytes(pid_t root) {
    double megabytes = 0;
    for (pid_t pid : tree(root)) megabytes += processPssMegabytes(pid);
    return megabytes;
}

double Harness::processPssMegabytes(pid_t pid) {
    long kilobytes = 0;
    std::istringstream rollup(readProcFile("/proc/" + std::to_string(pid) + "/smaps_rollup").value_or(""));
    std::string line;
    while (std::getline(rollup, line)) {
        if (line.rfind("Pss:", 0) == 0) kilobytes += std::atol(line.c_str() + 4);
    }
    return kilobytes / 1024.0;
}

}  // namespace vesk::bench
