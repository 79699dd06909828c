/*
 * Checks how listening sockets become a list of dev servers: first the parsers on literal text,
 * then a monitor on a made-up /proc tree, then one on injected readers, and last real python3 and
 * node processes compared with ss. The tree test drives one monitor through several scans while
 * the files change under it, so each step relies on what the scan before it left behind. The
 * inspection counts show which process facts were reused and which were read again. The last test
 * needs python3, node and ss on the PATH and a working IPv6 loopback.
 */
#include <csignal>
#include <cstdio>
#include <fstream>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/devservers/dev_server_monitor.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Taking the array's size keeps embedded NULs, where a string built from a plain pointer would
// stop at the first. N - 1 leaves out only the terminator the language adds, so
// "node\0server.js\0" gives 15 bytes, its own last NUL included.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

constexpr const char* kHeader =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

std::string row4(const char* local, const char* state, std::uint64_t inode) {
    return std::string("   0: ") + local + " 00000000:0000 " + state + " 00000000:00000000 00:00000000 00000000  1000        0 " +
           std::to_string(inode) + " 1 0000000000000000 100 0 0 10 0\n";
}

// An IPv6 address is four 32-bit words, each with its bytes reversed, so the last word of ::1
// reads 01000000.
std::string row6(const char* local, const char* state, std::uint64_t inode) {
    return std::string("   0: ") + local + " 00000000000000000000000000000000:0000 " + state +
           " 00000000:00000000 00:00000000 00000000  1000        0 " + std::to_string(inode) + " 1 0000000000000000 100 0\n";
}

TEST(ProcNet, ParsesListeningRows) {
    // State 0A means listening. Inodes 13 and 14 drop out for their state and their zero port, and
    // a line that is no row is skipped without spoiling the rest.
    std::string tcp = std::string(kHeader) + row4("0100007F:1435", "0A", 11) +  // 127.0.0.1:5173
                      row4("00000000:0BB8", "0A", 12) +                          // *:3000
                      row4("0100007F:0BB9", "01", 13) +                          // established
                      row4("0100007F:0000", "0A", 14) +                          // port 0
                      "   garbage line\n";
    EXPECT_EQ(ProcNet::parse(tcp),
              (std::vector<ProcNet::Listener>{{"127.0.0.1", 5173, 11}, {"*", 3000, 12}}));
    // The IPv6 wildcard is reported as "*" just like the IPv4 one, while a mapped IPv4 address
    // keeps its ::ffff: prefix.
    std::string tcp6 = std::string(kHeader) + row6("00000000000000000000000001000000:1F90", "0A", 21) +  // [::1]:8080
                       row6("00000000000000000000000000000000:0BB8", "0A", 22) +                    // [::]:3000
                       row6("0000000000000000FFFF00000100007F:1F91", "0A", 23);                     // ::ffff:127.0.0.1
    EXPECT_EQ(ProcNet::parse(tcp6), (std::vector<ProcNet::Listener>{
                                        {"::1", 8080, 21}, {"*", 3000, 22}, {"::ffff:127.0.0.1", 8081, 23}}));
}

TEST(ProcessFacts, CommandLines) {
    using ProcessFacts::parseCommandLine;
    EXPECT_EQ(parseCommandLine(bytes("node\0server.js\0")), (std::vector<std::string>{"node", "server.js"}));
    EXPECT_EQ(parseCommandLine(bytes("node\0server.j")), (std::vector<std::string>{"node"})) << "cut last string";
    // Without a single NUL no argument is complete, so there is no value at all rather than an
    // empty list.
    EXPECT_FALSE(parseCommandLine("node"));
    EXPECT_FALSE(parseCommandLine(""));
    // The literal is split because "\xffb" would be read as one longer hex escape. The byte that
    // is not UTF-8 becomes U+FFFD.
    EXPECT_EQ(parseCommandLine(bytes("a\xff" "b\0")), (std::vector<std::string>{"a\uFFFDb"}));
}

// A /proc tree of the test's making.
struct ProcTree {
    TempFolder folder;
    // Rows pushed here reach the disk only through writeTables, so push them first.
    std::vector<std::string> tcp{kHeader}, tcp6{kHeader};

    fs::path root() const { return folder.path(); }
    void writeTables() {
        fs::create_directories(root() / "net");
        auto join = [](const std::vector<std::string>& rows) {
            std::string text;
            for (const auto& row : rows) text += row;
            return text;
        };
        testing::writeFile(root() / "net" / "tcp", join(tcp));
        testing::writeFile(root() / "net" / "tcp6", join(tcp6));
        // btime is the boot time in Unix seconds, from which the start ticks of a process are
        // counted.
        testing::writeFile(root() / "stat", "cpu  1 2 3\nbtime 1780000000\nprocesses 5\n");
    }
    void process(int pid, const std::string& comm, std::uint64_t startTicks, const std::string& cmdline,
                 const std::vector<std::uint64_t>& sockets, const std::string& cwd = "/home/me/app") {
        fs::path dir = root() / std::to_string(pid);
        // Clearing the folder first lets a test reuse a pid: no old descriptor stays behind, and
        // create_symlink would throw on a link that exists.
        fs::remove_all(dir);
        fs::create_directories(dir / "fd");
        testing::writeFile(dir / "comm", comm + "\n");
        // The name in parentheses holds a space, so a reader that splits the whole line on spaces
        // would count its fields wrong. The state is field 3, the loop fills 4 to 21, and the
        // start ticks land in field 22.
        std::string stat = std::to_string(pid) + " (" + comm + " x) S";
        for (int field = 4; field <= 21; ++field) stat += " 0";
        stat += " " + std::to_string(startTicks) + " 100 200\n";
        testing::writeFile(dir / "stat", stat);
        std::ofstream(dir / "cmdline", std::ios::binary) << cmdline;
        fs::create_symlink(cwd, dir / "cwd");
        int fd = 3;
        // A descriptor that is no socket, which the search for inodes has to pass over.
        fs::create_symlink("/dev/null", dir / "fd" / "0");
        for (auto inode : sockets) fs::create_symlink("socket:[" + std::to_string(inode) + "]", dir / "fd" / std::to_string(fd++));
    }
};

TEST(DevServerMonitor, ReadsAProcTree) {
    ProcTree proc;
    proc.tcp.push_back(row4("00000000:0BB8", "0A", 100));  // *:3000, pid 42
    proc.tcp.push_back(row4("0100007F:1435", "0A", 101));  // 127.0.0.1:5173, pid 42
    proc.tcp6.push_back(row6("00000000000000000000000001000000:0BB8", "0A", 102));  // [::1]:3000, pid 42
    proc.tcp.push_back(row4("0100007F:1F90", "0A", 103));  // another user's socket: no process holds it here
    proc.tcp.push_back(row4("0100007F:1F91", "0A", 104));  // held by two processes (a fork)
    proc.writeTables();
    proc.process(42, "node", 500, bytes("/usr/bin/node\0/home/me/app/server.js\0--token\0abc\0"), {100, 101, 102});
    proc.process(7, "python3", 800, bytes("python3\0-m\0http.ser"), {104});
    proc.process(9, "python3", 900, bytes("python3\0-m\0http.server\0"), {104});

    DevServerMonitor monitor(DevServerMonitor::procReaders(proc.root()));
    auto servers = monitor.scanNow();
    // Five rows give four servers: inodes 100 and 102 share pid 42 and port 3000, 101 stands
    // alone, 104 counts once for each of its two holders, and 103 has no holder.
    ASSERT_EQ(servers.size(), 4u);
    EXPECT_EQ(servers[0].id(), "42:3000");
    EXPECT_EQ(servers[0].addresses, (std::vector<std::string>{"*", "::1"}));
    // The program and script lose their folders, and the value after --token is masked. The tool
    // stops at the script and leaves the options out.
    EXPECT_EQ(servers[0].command, "node server.js --token …");
    EXPECT_EQ(servers[0].tool, "node server.js");
    EXPECT_EQ(servers[0].cwd, "/home/me/app");
    ASSERT_TRUE(servers[0].startedAt);
    // With 100 ticks a second, 500 ticks put the start 5 s after boot, at 1780000005.
    EXPECT_NEAR(unixSeconds(*servers[0].startedAt), 1780000000 + 500.0 / sysconf(_SC_CLK_TCK), 1e-6);
    EXPECT_EQ(servers[1].id(), "42:5173");
    EXPECT_EQ(servers[1].addresses, (std::vector<std::string>{"127.0.0.1"}));
    // The cut command line keeps what ended in its NUL.
    EXPECT_EQ(servers[2].id(), "7:8081");
    // "http.ser" lacks its NUL and is dropped. With no module left after -m, the tool is the bare
    // program, while pid 9 gets the module's name too.
    EXPECT_EQ(servers[2].command, "python3 -m");
    EXPECT_EQ(servers[2].tool, "python3");
    EXPECT_EQ(servers[3].id(), "9:8081");
    EXPECT_EQ(servers[3].tool, "python3 -m http.server");
    // Inspections count processes, not servers: pid 42 has two servers but is read once.
    EXPECT_EQ(monitor.inspections(), 3);

    // Steady: nobody is inspected again.
    monitor.scanNow();
    EXPECT_EQ(monitor.inspections(), 3);
    EXPECT_EQ(monitor.pollCount(), 2);

    // Pid 42 comes back as another process; pid 7 vanished.
    proc.process(42, "ruby", 9000, bytes("ruby\0bin/rails\0server\0"), {100, 101, 102}, "/srv/other");
    fs::remove_all(proc.root() / "7");
    servers = monitor.scanNow();
    ASSERT_EQ(servers.size(), 3u);
    EXPECT_EQ(servers[0].tool, "ruby bin/rails");
    EXPECT_EQ(servers[0].cwd, "/srv/other");
    // Only pid 42 is read again, because its start ticks went from 500 to 9000. Pid 9 still has
    // 900, so its stored facts stand.
    EXPECT_EQ(monitor.inspections(), 4);

    // A process whose facts cannot be read keeps the name the kernel gives.
    proc.process(42, "node", 9100, "", {100});
    // The new start ticks make the monitor read pid 42 afresh, and it now finds an empty command
    // line and no folder link.
    fs::remove(proc.root() / "42" / "cwd");
    servers = monitor.scanNow();
    EXPECT_EQ(servers[0].command, "node");
    EXPECT_EQ(servers[0].tool, "node");
    EXPECT_EQ(servers[0].cwd, "");

    // That name made valid UTF-8.
    proc.process(42, "srv\xff\xfe", 9200, "", {100});
    servers = monitor.scanNow();
    EXPECT_EQ(servers[0].command, "srv\uFFFD\uFFFD");
    EXPECT_EQ(servers[0].tool, "srv\uFFFD\uFFFD");
}

TEST(DevServerMonitor, InjectedReadersAndEmptyLists) {
    // The sockets are listed out of order on purpose. The result is sorted by port and then by
    // pid, so 4:3000 and 5:3000 come before 5:5173.
    std::vector<ListeningSocket> sockets{{5, "vite", 5173, {"::1"}}, {5, "vite", 3000, {"*"}}, {4, "x", 3000, {"*"}}};
    int inspected = 0;
    DevServerMonitor monitor({.lister = [&] { return sockets; },
                              .inspector =
                                  [&](std::int32_t) {
                                      ++inspected;
                                      // Empty facts make the command fall back to the name that
                                      // came with the socket.
                                      return DevServerMonitor::Process{};
                                  },
                              .startTime = [](std::int32_t) { return std::nullopt; }});
    auto servers = monitor.scanNow();
    ASSERT_EQ(servers.size(), 3u);
    EXPECT_EQ(servers[0].id(), "4:3000");
    EXPECT_EQ(servers[1].id(), "5:3000");
    EXPECT_EQ(servers[2].id(), "5:5173");
    EXPECT_EQ(servers[1].command, "vite");
    EXPECT_EQ(inspected, 2) << "one inspection per process";
    sockets.clear();
    EXPECT_TRUE(monitor.scanNow().empty());
    // The empty scan dropped what was known of pid 5, so its return costs a third inspection.
    sockets = {{5, "vite", 5173, {"::1"}}};
    monitor.scanNow();
    EXPECT_EQ(inspected, 3) << "forgotten once it stopped listening";
}

// Real servers, checked against what `ss` reports.
struct Spawned {
    pid_t pid = -1;
    Spawned(const fs::path& folder, std::vector<std::string> argv) {
        pid = fork();
        if (pid == 0) {
            // The child leaves through _exit, so it neither runs the test program's exit handlers
            // nor flushes its copied output buffers.
            if (chdir(folder.c_str()) != 0) _exit(126);
            std::freopen("/dev/null", "w", stderr);
            std::freopen("/dev/null", "w", stdout);
            std::vector<char*> args;
            for (auto& arg : argv) args.push_back(arg.data());
            // execvp needs a null pointer at the end of the list, and it returns only when it
            // fails.
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    ~Spawned() { stop(); }
    void stop() {
        // Covers a failed fork and a second stop, such as the destructor's after an explicit one.
        // kill would take 0 as the caller's process group and -1 as every process it may signal.
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        // Reaps the child, so no zombie keeps its pid in /proc.
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

int freePort() {
    // Numbers count up from a start that depends on the pid, so runs side by side tend to differ:
    // pid 45123 begins at 25123.
    static int next = 20000 + (getpid() % 20000);
    return next++;
}

std::string ssListing() {
    std::string text;
    if (FILE* pipe = popen("ss -Htlnp 2>/dev/null", "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

TEST(DevServerMonitor, FindsRealServersAsSsDoes) {
    TempFolder folder;
    // The kernel reports a working folder with its links resolved, so the expected path must be
    // resolved too.
    fs::path site = fs::canonical(folder.path());
    testing::writeFile(site / "server.js",
                       "require('http').createServer((q, s) => s.end('ok')).listen(Number(process.argv[2]));\n");
    int python4 = freePort(), python6 = freePort(), nodePort = freePort();
    Spawned v4(site, {"python3", "-m", "http.server", std::to_string(python4), "--bind", "127.0.0.1"});
    Spawned v6(site, {"python3", "-m", "http.server", std::to_string(python6), "--bind", "::1"});
    // The two secrets use both forms an option can take, with "=" and as a separate argument.
    Spawned node(site, {"node", "server.js", std::to_string(nodePort), "--api-key=SECRET", "--token", "abc"});

    DevServerMonitor monitor;
    // The monitor also sees other servers on this machine, so only the three children's pids are
    // kept.
    auto ours = [&](const std::vector<DevServer>& all) {
        std::vector<DevServer> mine;
        for (const auto& server : all) {
            if (server.pid == v4.pid || server.pid == v6.pid || server.pid == node.pid) mine.push_back(server);
        }
        return mine;
    };
    std::vector<DevServer> found;
    ASSERT_TRUE(testing::runUntil([&] { return (found = ours(monitor.scanNow())).size() == 3; }, 20000));
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.port < b.port; });
    EXPECT_EQ(found[0].port, python4);
    EXPECT_EQ(found[0].addresses, (std::vector<std::string>{"127.0.0.1"}));
    EXPECT_EQ(found[0].tool, "python3 -m http.server");
    EXPECT_EQ(found[0].cwd, site.string());
    EXPECT_EQ(found[1].port, python6);
    EXPECT_EQ(found[1].addresses, (std::vector<std::string>{"::1"}));
    EXPECT_EQ(found[2].port, nodePort);
    // Node was given no host, so it listens on the wildcard address.
    EXPECT_EQ(found[2].addresses, (std::vector<std::string>{"*"}));
    EXPECT_EQ(found[2].tool, "node server.js");
    EXPECT_EQ(found[2].command, "node server.js " + std::to_string(nodePort) + " --api-key=… --token …");
    for (const auto& server : found) {
        ASSERT_TRUE(server.startedAt);
        EXPECT_LT(std::abs(unixSeconds(*server.startedAt) - unixSeconds(now())), 120);
    }

    std::string ss = ssListing();
    for (const auto& server : found) {
        // The trailing space and comma stop a short number from matching a longer one: ":2000 " is
        // not found in ":20001 ". Both must be on the same line.
        std::string port = ":" + std::to_string(server.port) + " ";
        std::string pid = "pid=" + std::to_string(server.pid) + ",";
        bool agrees = false;
        std::size_t start = 0;
        while (start < ss.size()) {
            auto end = ss.find('\n', start);
            std::string line = ss.substr(start, end - start);
            agrees = agrees || (line.find(port) != std::string::npos && line.find(pid) != std::string::npos);
            if (end == std::string::npos) break;
            start = end + 1;
        }
        EXPECT_TRUE(agrees) << "ss does not list " << server.id() << "\n" << ss;
    }

    node.stop();
    ASSERT_TRUE(testing::runUntil([&] { return ours(monitor.scanNow()).size() == 2; }, 10000));
}

}  // namespace
}  // namespace vesk
