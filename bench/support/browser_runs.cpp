/*
 * Launches browsers against a small loopback HTTP server, timing their page loads and adding up
 * the memory of their process trees. Harness::launch gives a program a fresh home and addresses
 * carrying a run and a page number; a loaded page fetches /loaded with the same query, and the
 * server stores the time under that pair for the waiting calls. The records loaded_ and asked_ are
 * shared by the answering threads and the caller, guarded by mutex_. Launches of one Harness share
 * its virtual display, session bus and cache folder. Read output and memory before finish(), which
 * ends the program and deletes its run folder.
 */
#include "support/browser_runs.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace vesk::bench {
namespace {

// The load event fires after the page's images have arrived, so the report covers them too.
// location.search begins with "?" and hands the page's own run and page numbers back to the
// server.
constexpr auto kReportLoad = "<script>addEventListener('load', () => fetch('/loaded' + location.search));</script>";
constexpr int kImages = 3;
constexpr int kTextBytes = 50 * 1024;

// Each page has a title of its own, so a window's title changes from one page to the next.
std::string pageText(int page) {
    return "<!doctype html><html><head><title>Launch " + std::to_string(page) +
           "</title></head><body><h1>Launch</h1><p>A page for launch timing.</p>" + kReportLoad + "</body></html>";
}

// Paragraphs of words, some 50 KB, the same for every page.
const std::string& articleText() {
    // Built once, by the first caller. Initialising a local static is thread-safe, which matters
    // because each connection is answered on a thread of its own.
    static const std::string text = [] {
        const char* words[] = {"harbour", "lantern", "meadow", "quarry", "orchard", "ferry",  "thimble", "gravel",
                               "cinder",  "willow",  "pebble", "saddle", "marble",  "kettle", "bramble", "tundra"};
        std::string out;
        for (unsigned i = 0; out.size() < kTextBytes; ++i) {
            // A paragraph starts every 80 words. The first has none before it to close, and the
            // return closes the last.
            if (i % 80 == 0) out += i ? "</p><p>" : "<p>";
            // Without i / 5 the order would repeat every sixteen words. With it, word 5 is index
            // (35 + 1) % 16 = 4, "orchard", instead of 3.
            out += words[(i * 7 + i / 5) % std::size(words)];
            out += ' ';
        }
        return out + "</p>";
    }();
    return text;
}

// A page of a real page's weight: its text, three images and a background that tells it on screen.
std::string realPageText(int page, const std::string& query) {
    // Room for "#", six hex digits and the ending null, which fits a colour of at most 24 bits.
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%06x", kPageColour);
    std::string images;
    // The run number in the query makes these addresses new for each launch, so the shared cache
    // can't answer them from an earlier run; the image number keeps the three apart within a page.
    for (int image = 0; image < kImages; ++image)
        images += "<img width=320 height=200 src='/image?" + query + "&image=" + std::to_string(image) + "'>";
    return "<!doctype html><html><head><title>Article " + std::to_string(page) +
           "</title><style>body{background:" + colour +
           ";color:#e8f0ea;font:15px/1.5 sans-serif;margin:24px}</style>"
           "</head><body><h1>Article " +
           std::to_string(page) + "</h1>" + images + articleText() + kReportLoad + "</body></html>";
}

// An uncompressed 320×200 bitmap, some 190 KB, its colour from `seed`.
std::string imageBytes(int seed) {
    // A bitmap's rows must be a multiple of four bytes long. 320 × 3 = 960 is one, so the rows
    // need no padding; a width of 321 would.
    constexpr int width = 320, height = 200, rowBytes = width * 3;
    constexpr std::uint32_t pixels = rowBytes * height, header = 54;
    std::string out(header + pixels, '\0');
    // Writes a number lowest byte first, as the format wants, whatever the machine's own order:
    // 192,054 becomes 36 EE 02 00 in hex.
    auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    };
    out[0] = 'B';
    out[1] = 'M';
    // The header fields not set here stay zero from the string's construction, which for the
    // compression field means uncompressed.
    put(2, header + pixels, 4);
    put(10, header, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, pixels, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::size_t at = header + static_cast<std::size_t>(y * rowBytes + x * 3);
            // Pixels are stored blue, green, red. The seed shifts the first two: the pixel at 0, 0
            // has blue 37 and green 11 for seed 1, and both 0 for seed 0.
            out[at] = static_cast<char>((x + seed * 37) & 0xff);
            out[at + 1] = static_cast<char>((y + seed * 11) & 0xff);
            out[at + 2] = static_cast<char>((x ^ y) & 0xff);
        }
    }
    return out;
}

// The length counts bytes, not characters. "Connection: close" matches answer(), which sends one
// reply per connection.
std::string reply(const std::string& type, const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type +
           "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Starts a program in its own process group with the given extra environment; returns its id.
pid_t start(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
            int outputFD = -1, int errorFD = -1) {
    // The parent returns here; what follows runs in the child and ends in execvp, or in _exit when
    // the program can't be run, so the child never returns into the caller's code.
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::setpgid(0, 0);
    // Set after the fork, so the benchmark's own environment stays as it was.
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    // Output without a descriptor of its own is discarded. A copy made by dup2 doesn't inherit
    // close-on-exec, so a log opened with that flag still reaches the program.
    int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(outputFD >= 0 ? outputFD : quiet, STDOUT_FILENO);
    ::dup2(errorFD >= 0 ? errorFD : quiet, STDERR_FILENO);
    // The pointers refer to the caller's strings, which live until the exec; execvp needs the null
    // at the end.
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
    // The parent closes its copy of the write end after this, since holding it would keep the read
    // loop from seeing the end when the program dies without printing a line. The program itself
    // runs on after the line is read.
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
        // Names that aren't numbers, such as "meminfo", become 0 and are skipped.
        pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0) continue;
        auto read = readProcFile(entry.path() / "stat");
        if (!read) continue;
        const std::string& text = *read;
        // The name in parentheses may itself hold spaces or parentheses, so the last one counts:
        // "42 (a) b) S 7" leaves "S 7", state S and parent 7.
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

}  // namespace

// Walks down level by level: children are appended to the list being walked and visited in turn.
// If 10 started 11 and 12, and 11 started 13, the result is 10, 11, 12, 13. The root is included
// even when it has already ended.
std::vector<pid_t> Harness::tree(pid_t root) {
    auto parentOf = parents();
    std::vector<pid_t> found{root};
    // Goes by index because push_back may move the vector's storage.
    for (std::size_t i = 0; i < found.size(); ++i) {
        for (const auto& [pid, parent] : parentOf) {
            if (parent == found[i]) found.push_back(pid);
        }
    }
    return found;
}

namespace {

void stop(pid_t pid) {
    // Collected before the signal: once a parent ends, its children get another parent and can't
    // be found from `pid`. The list is also what reaches descendants that moved to another process
    // group.
    auto members = Harness::tree(pid);
    ::kill(-pid, SIGTERM);
    // Fifty rounds of 100 ms leave about five seconds for a normal exit; the last round then kills
    // the group and waits for the process.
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
    // A number that can't be read stays 0, and text after the page is ignored:
    // "run=3&page=2&weight=real" gives {3, 2}.
    int run = 0, page = 0;
    std::sscanf(query.c_str(), "run=%d&page=%d", &run, &page);
    return {run, page};
}

}  // namespace

PageServer::PageServer() {
    // One port on every host of the loopback addresses taken, each address a socket of its own.
    for (int host = 1; host <= kHosts; ++host) {
        int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK - 1 + static_cast<unsigned>(host));
        address.sin_port = htons(static_cast<std::uint16_t>(port_));
        if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(socket, 256) != 0) {
            std::fprintf(stderr, "the page server could not listen on 127.0.0.%d:%d: %s\n", host, port_,
                         std::strerror(errno));
            ::close(socket);
            break;
        }
        socklen_t length = sizeof address;
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
        // Reads back the port really bound, so that the next host asks for the same one; url()
        // puts a single port into all addresses.
        port_ = ntohs(address.sin_port);
        sockets_.push_back(socket);
    }
    // Started after the loop because serve() copies the socket list once, without a lock.
    std::thread([this] { serve(); }).detach();
}

std::string PageServer::url(int run, int page, Pages pages) const {
    const int host = pages.hosts == Pages::Hosts::many ? page % kHosts + 1 : 1;
    return "http://127.0.0." + std::to_string(host) + ":" + std::to_string(port_) + "/?run=" + std::to_string(run) +
           "&page=" + std::to_string(page) + (pages.weight == Pages::Weight::real ? "&weight=real" : "");
}

std::optional<Clock::time_point> PageServer::waitForLoad(int run, int page, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    // The condition is checked before waiting, so a load reported earlier is found at once. The
    // time returned is when the server noted the report, not when this thread woke; after the
    // limit the result is empty.
    changed_.wait_for(lock, limit, [&] { return loaded_.contains({run, page}); });
    auto found = loaded_.find({run, page});
    return found == loaded_.end() ? std::nullopt : std::optional(found->second);
}

std::map<int, Clock::time_point> PageServer::waitForLoads(int run, int count, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    // Reads loaded_ without locking, so it may run only while `lock` is held; wait_for holds it
    // whenever it calls the condition.
    auto ofRun = [&] {
        std::map<int, Clock::time_point> pages;
        for (const auto& [key, at] : loaded_) {
            if (key.first == run) pages.emplace(key.second, at);
        }
        return pages;
    };
    changed_.wait_for(lock, limit, [&] { return static_cast<int>(ofRun().size()) >= count; });
    // At the limit this returns the pages that did load, so the result can have fewer than `count`
    // entries.
    return ofRun();
}

// Gives the pages whose document was requested, loaded or not; a page here without a load time
// hasn't reported its load event.
std::set<int> PageServer::asked(int run) {
    std::lock_guard lock(mutex_);
    std::set<int> pages;
    for (const auto& [askedRun, page] : asked_) {
        if (askedRun == run) pages.insert(page);
    }
    return pages;
}

void PageServer::serve() {
    std::vector<pollfd> waiting;
    for (int socket : sockets_) waiting.push_back({socket, POLLIN, 0});
    while (true) {
        // Waits without a time limit; an interrupted call just goes round again.
        if (::poll(waiting.data(), waiting.size(), -1) <= 0) continue;
        for (auto& entry : waiting) {
            if (!(entry.revents & POLLIN)) continue;
            int client = ::accept4(entry.fd, nullptr, nullptr, SOCK_CLOEXEC);
            // A thread for each connection keeps one that is opened but sends nothing from holding
            // up the others.
            if (client >= 0) std::thread([this, client] { answer(client); }).detach();
        }
    }
}

void PageServer::answer(int client) {
    char buffer[4096];
    ssize_t count = ::recv(client, buffer, sizeof buffer - 1, 0);
    // A closed or failed connection gives an empty request, which matches no route and ends at the
    // 404.
    std::string request(buffer, count > 0 ? static_cast<std::size_t>(count) : 0);
    std::string answer;
    if (request.rfind("GET /loaded?", 0) == 0) {
        // 12 is the length of "GET /loaded?"; the 6 and 11 below are likewise the lengths of their
        // prefixes.
        auto key = runAndPage(request.substr(12));
        {
            std::lock_guard lock(mutex_);
            // emplace keeps the first time for a pair, so a reloaded page doesn't move its result.
            // The lock is released before the notification, so a woken waiter can take it at once.
            loaded_.emplace(key, Clock::now());
        }
        changed_.notify_all();
        answer = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
    } else if (request.rfind("GET /?", 0) == 0) {
        // Cuts at the space before the protocol: "GET /?run=3&page=2 HTTP/1.1" gives
        // "run=3&page=2". realPageText() writes this text into image addresses, so nothing may
        // trail it.
        auto query = request.substr(6, request.find(' ', 6) - 6);
        auto key = runAndPage(query);
        {
            std::lock_guard lock(mutex_);
            asked_.insert(key);
        }
        const bool real = query.find("&weight=real") != std::string::npos;
        answer = reply("text/html", real ? realPageText(key.second, query) : pageText(key.second));
    } else if (request.rfind("GET /image?", 0) == 0) {
        auto key = runAndPage(request.substr(11));
        // Sixteen bitmaps, some 3 MB, made on the first image request and kept. The page number
        // chooses one, so pages 2 and 18 look alike and a page's three images are the same
        // picture.
        static const std::vector<std::string> images = [] {
            std::vector<std::string> made;
            for (int seed = 0; seed < 16; ++seed) made.push_back(imageBytes(seed));
            return made;
        }();
        answer = reply("image/bmp", images[static_cast<std::size_t>(key.second) % images.size()]);
    } else {
        answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
    ::close(client);
}

// Searches PATH in order, so the first folder with an executable wins. Empty entries are skipped,
// and an unset PATH finds nothing.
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
    // Negative values count as missing: {5, -1, 3, 8} gives 5, and {3, 8} gives 5.5. With none
    // left the answer is -1, itself a missing value.
    std::erase_if(values, [](double value) { return value < 0; });
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

Harness::Harness(const std::string& name)
    : folder_(fs::temp_directory_path() / ("vesk-bench-" + name + "-" + std::to_string(::getpid()))) {
    fs::create_directories(folder_ / "cache");
    // Xvfb picks a free display and prints its number when it is ready, so reading the line also
    // waits for the server.
    display_ = ":" + startReadingLine({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                                      xvfb_);
    // With --nofork the daemon stays the process started here, so dbus_ is the id the destructor
    // can signal and wait for.
    bus_ = startReadingLine({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, dbus_);
}

Harness::~Harness() {
    for (pid_t pid : {xvfb_, dbus_}) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    std::error_code ignored;
    // The error code overload keeps a file that can't be removed from throwing out of the
    // destructor.
    fs::remove_all(folder_, ignored);
}

Harness::Launched Harness::launch(const std::string& program, int pages, Pages kind) {
    // A new number for each launch names its folder and separates its page records from those of
    // earlier runs.
    int run = next_++;
    fs::path fresh = folder_ / ("run-" + std::to_string(run));
    fs::create_directories(fresh / "data");
    fs::create_directories(fresh / "config" / "Vesk-unbundled");
    // A returning user: the walk-through was taken before.
    std::ofstream(fresh / "config" / "Vesk-unbundled" / "preferences.json") << "{\"VeskOnboardingCompleted\": 1}\n";
    // A desktop session's runtime folder: GNOME Web's sandboxed web processes crash without one.
    fs::create_directories(fresh / "runtime");
    // The XDG rules want the runtime folder open to its owner alone.
    fs::permissions(fresh / "runtime", fs::perms::owner_all);
    std::map<std::string, std::string> environment{{"DISPLAY", display_},
                                                   {"DBUS_SESSION_BUS_ADDRESS", bus_},
                                                   {"HOME", fresh.string()},
                                                   {"XDG_DATA_HOME", (fresh / "data").string()},
                                                   {"XDG_CONFIG_HOME", (fresh / "config").string()},
                                                   {"XDG_CACHE_HOME", (folder_ / "cache").string()},
                                                   {"XDG_RUNTIME_DIR", (fresh / "runtime").string()}};
    std::vector<std::string> arguments{program};
    for (int page = 0; page < pages; ++page) arguments.push_back(server_.url(run, page, kind));
    // What the program says, kept while the run lasts.
    int output = ::open((fresh / "output.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Taken after the folders and arguments are ready, so the measured time covers the fork and
    // exec but not the setup.
    auto started = Clock::now();
    pid_t pid = start(arguments, environment, -1, output);
    // The child has its own copy of the log descriptor, so closing this one doesn't stop its
    // output.
    if (output >= 0) ::close(output);
    return {run, pid, started};
}

std::string Harness::outputTail(const Launched& launched, std::size_t lines) const {
    std::ifstream in(folder_ / ("run-" + std::to_string(launched.run)) / "output.log");
    std::vector<std::string> kept;
    for (std::string line; std::getline(in, line);) {
        kept.push_back(line);
        // Drops the oldest line as soon as there is one too many, so memory stays small for a long
        // log. A missing log gives an empty string.
        if (kept.size() > lines) kept.erase(kept.begin());
    }
    std::string out;
    for (const auto& line : kept) out += line + "\n";
    return out;
}

void Harness::finish(const Launched& launched) {
    // The program has to end first, or it could go on writing into the folder being removed.
    stop(launched.pid);
    std::error_code ignored;
    fs::remove_all(folder_ / ("run-" + std::to_string(launched.run)), ignored);
}

// Proportional memory splits a shared page among the processes that map it, so adding up a tree
// doesn't count shared libraries once per process.
double Harness::pssMegabytes(pid_t root) {
    double megabytes = 0;
    for (pid_t pid : tree(root)) megabytes += processPssMegabytes(pid);
    return megabytes;
}

namespace {

struct NamedProcesses {
    int count = 0;
    double megabytes = 0;
};

// The process and its descendants by name, each name's count and proportional memory.
std::map<std::string, NamedProcesses> byName(pid_t root) {
    std::map<std::string, NamedProcesses> names;
    for (pid_t pid : Harness::tree(root)) {
        auto name = readProcFile("/proc/" + std::to_string(pid) + "/comm").value_or("gone\n");
        if (!name.empty() && name.back() == '\n') name.pop_back();
        auto& named = names[name];
        ++named.count;
        named.megabytes += Harness::processPssMegabytes(pid);
    }
    return names;
}

}  // namespace

std::string Harness::treeNames(pid_t root) {
    std::string out;
    // The map sorts by name: two processes "b" and one "a" give "a ×1, b ×2".
    for (const auto& [name, named] : byName(root))
        out += (out.empty() ? "" : ", ") + name + " ×" + std::to_string(named.count);
    return out;
}

std::string Harness::treeMemory(pid_t root) {
    std::string out;
    for (const auto& [name, named] : byName(root)) {
        char line[160];
        std::snprintf(line, sizeof line, "%s%s ×%d %.0f MB (%.1f MB each)", out.empty() ? "" : ", ", name.c_str(),
                      named.count, named.megabytes, named.megabytes / named.count);
        out += line;
    }
    return out;
}

double Harness::processPssMegabytes(pid_t pid) {
    long kilobytes = 0;
    // A process that has ended or can't be read gives empty text and so adds 0.
    std::istringstream rollup(readProcFile("/proc/" + std::to_string(pid) + "/smaps_rollup").value_or(""));
    std::string line;
    while (std::getline(rollup, line)) {
        // The colon leaves out lines such as "Pss_Anon:", which are parts of the same total. The
        // value is in kilobytes: 204800 becomes 200 MB.
        if (line.rfind("Pss:", 0) == 0) kilobytes += std::atol(line.c_str() + 4);
    }
    return kilobytes / 1024.0;
}

}  // namespace vesk::bench
