// Round trip of one "tabs" tool call: client → tool server → private socket → browser (main loop)
// and back. Two anchors: the same line echoed by `cat` (the pipes and the main loop's wake-up
// alone), and the same line through the same hops with no tool behind them: a child that relays
// each line over a connection of its own to the private socket, whose main-loop handler echoes
// it. A round trip this short is mostly processes waking, which on an idle machine takes several
// times as long as on a busy one, so `cat`'s figure moves with the load; the relay wakes as many
// processes and threads as the call does and moves with it.
// Reports the median and the 99th percentile in microseconds.
// Needs no display: run build/bench/bench_browser_tools (under xvfb-run only if GTK asks for one).

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/base/main_loop.h"
#include "core/files/library_paths.h"
#include "web/agentbrowser/background_browser.h"
#include "web/agentbrowser/socket_server.h"

namespace {

using vesk::web::BackgroundBrowser;

// The tool server as the agent's tool runs it: a child with pipes on standard input and output.
struct ToolServer {
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    std::string buffer;

    explicit ToolServer(std::vector<const char*> command) {
        command.push_back(nullptr);
        int input[2], output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) std::abort();
        pid = ::fork();
        if (pid == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::execvp(command[0], const_cast<char* const*>(command.data()));
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        in = input[1];
        out = output[0];
        ::fcntl(out, F_SETFL, ::fcntl(out, F_GETFL) | O_NONBLOCK);
    }
    ~ToolServer() {
        ::close(in);
        ::close(out);
        ::waitpid(pid, nullptr, 0);
    }

    // Writes one line and runs the main loop until the reply line is back.
    std::string roundTrip(const std::string& line) {
        if (::write(in, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::abort();
        bool ready = false;
        guint watch = g_unix_fd_add(out, G_IO_IN, [](gint, GIOCondition, gpointer data) -> gboolean {
            *static_cast<bool*>(data) = true;
            return G_SOURCE_REMOVE;
        }, &ready);
        std::size_t end;
        while (true) {
            char piece[65536];
            ssize_t got;
            while ((got = ::read(out, piece, sizeof piece)) > 0) buffer.append(piece, static_cast<std::size_t>(got));
            if ((end = buffer.find('\n')) != std::string::npos) break;
            if (got == 0) std::abort();
            ready = false;
            while (!ready) g_main_context_iteration(nullptr, TRUE);
            watch = g_unix_fd_add(out, G_IO_IN, [](gint, GIOCondition, gpointer data) -> gboolean {
                *static_cast<bool*>(data) = true;
                return G_SOURCE_REMOVE;
            }, &ready);
        }
        g_source_remove(watch);
        std::string reply = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        return reply;
    }
};

void reportRoundTrips(benchmark::State& state, ToolServer& tool, const std::string& call) {
    std::vector<double> micros;
    for (auto _ : state) {
        auto began = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(tool.roundTrip(call));
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began).count());
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

const std::string kTabsCall =
    R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"tabs","arguments":{}}})"
    "\n";

void BM_TabsRoundTrip(benchmark::State& state) {
    auto browser = std::make_shared<BackgroundBrowser>();
    auto connection = browser->connection("Bench", std::nullopt, std::nullopt, false, std::string(VESK_TOOL_SERVER));
    browser->setRootProcess(::getpid(), connection.id);
    {
        std::string capabilities = browser->capabilities().at(connection.id).file.string();
        ToolServer tool({VESK_TOOL_SERVER, "--connection", capabilities.c_str()});
        tool.roundTrip(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})" "\n");
        if (tool.roundTrip(kTabsCall).find(R"(\"tabs\":[])") == std::string::npos) {
            state.SkipWithError("the tabs call did not succeed");
            browser->shutdown();
            return;
        }
        reportRoundTrips(state, tool, kTabsCall);
    }
    browser->shutdown();
}
BENCHMARK(BM_TabsRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3.0);

// The anchor: the same line through a child that echoes it.
void BM_CatRoundTrip(benchmark::State& state) {
    ToolServer tool({"cat"});
    reportRoundTrips(state, tool, kTabsCall);
}
BENCHMARK(BM_CatRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3.0);

// The second anchor: the same line through a relay child and the private socket to an echo on the
// main loop.
void BM_SocketEchoRoundTrip(benchmark::State& state) {
    vesk::web::BackgroundSocketServer server(vesk::library_paths::privateRuntime(),
                                             [](const vesk::Json& request, pid_t, vesk::CancelToken,
                                                vesk::web::BackgroundSocketServer::Reply reply) { reply(request); });
    ToolServer relay({"/proc/self/exe", "--relay", server.socketPath().c_str()});
    reportRoundTrips(state, relay, kTabsCall);
}
BENCHMARK(BM_SocketEchoRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3.0);

// The relay child: each line of standard input over a connection of its own to the socket at
// `path`, and the reply line back, as the tool server sends a call.
int relay(const char* path) {
    std::string line;
    while (std::getline(std::cin, line)) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return 1;
        line += '\n';
        if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
        std::string reply;
        char piece[65536];
        ssize_t got;
        while (reply.find('\n') == std::string::npos && (got = ::read(fd, piece, sizeof piece)) > 0)
            reply.append(piece, static_cast<std::size_t>(got));
        ::close(fd);
        if (reply.find('\n') == std::string::npos) return 1;
        std::cout << reply << std::flush;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--relay") return relay(argv[2]);
    vesk::main_loop::markMainThread();
    // Keeps the socket folder out of the user's own folders.
    vesk::library_paths::markTestRun();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(vesk::library_paths::testSupport(), ignored);
    return 0;
}
