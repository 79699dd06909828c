// scan() with 20 test servers listening, beside `ss -Htlnp`, which reads the same tables.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/devservers/dev_server_monitor.h"

namespace {

// Twenty small servers, started once for the whole program.
struct Servers {
    std::vector<pid_t> pids;
    Servers() {
        // Ports run from base to base + 19. A process id of 12345 gives 32345 to 32364, so two
        // runs at the same time usually get different ranges.
        int base = 30000 + getpid() % 10000;
        for (int i = 0; i < 20; ++i) {
            pid_t pid = fork();
            if (pid == 0) {
                // The child's output goes to /dev/null so that the servers' request logs and
                // errors stay out of the benchmark's report.
                std::freopen("/dev/null", "w", stderr);
                std::freopen("/dev/null", "w", stdout);
                std::string port = std::to_string(base + i);
                execlp("python3", "python3", "-m", "http.server", port.c_str(), "--bind", "127.0.0.1", nullptr);
                // Reached only when execlp fails. _exit skips the exit handlers and static
                // destructors this child inherited through fork.
                _exit(127);
            }
            pids.push_back(pid);
        }
        vesk::DevServerMonitor probe;
        // Polls up to 100 times, 100 ms apart, so the servers get at least ten seconds to start
        // listening before the benchmarks go on.
        for (int tries = 0; tries < 100 && probe.scanNow().size() < 20; ++tries) usleep(100'000);
    }
    ~Servers() {
        // Signals all the servers before waiting for the first, so they shut down side by side,
        // and waitpid then reaps each one.
        for (pid_t pid : pids) kill(pid, SIGTERM);
        for (pid_t pid : pids) waitpid(pid, nullptr, 0);
    }
};

Servers& servers() {
    static Servers running;
    return running;
}

void scanSteady(benchmark::State& state) {
    servers();
    vesk::DevServerMonitor monitor;
    // An untimed first scan, so the loop measures repeated scans by a monitor that has already
    // seen the servers.
    monitor.scanNow();
    for (auto _ : state) benchmark::DoNotOptimize(monitor.scanNow());
}
BENCHMARK(scanSteady)->Unit(benchmark::kMillisecond);

void scanFresh(benchmark::State& state) {
    servers();
    for (auto _ : state) {
        vesk::DevServerMonitor monitor;
        benchmark::DoNotOptimize(monitor.scanNow());
    }
}
BENCHMARK(scanFresh)->Unit(benchmark::kMillisecond);

void ssListing(benchmark::State& state) {
    servers();
    for (auto _ : state) {
        std::string text;
        // The time includes starting a shell and ss, and pclose waits for them to end.
        if (FILE* pipe = popen("ss -Htlnp", "r")) {
            char buffer[4096];
            while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
            pclose(pipe);
        }
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(ssListing)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
