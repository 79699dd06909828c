// A discovery pass over 2,000 session logs of 1 MiB each (2 GiB in all, mostly sparse), built from
// the recorded logs: cold (no discovery cache), warm (the cache in memory) and warm after a restart
// (the cache read back from its file). "MB_read" is what the pass read through system calls.
// Anchors: `find` listing and stating every log (the least a warm pass does), and ripgrep reading
// each log up to its first "cwd" (about what a cold pass reads of each).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/gittool/git_tool.h"
#include "core/sessions/session_discovery.h"
#include "support/folders.h"

namespace {

namespace fs = std::filesystem;
using vesk::SessionDiscovery;

constexpr int kLogs = 2000;
constexpr int kFolders = 50;
constexpr off_t kLogSize = 1 << 20;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The search resumes after the inserted text, so a `to` that contains `from` is not replaced
// again. `from` must not be empty, since an empty string is found at every position.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// The recorded log as its head, a hole up to 1 MiB less a little, and a title record at the end.
void writeLog(const fs::path& file, const std::string& head, const std::string& tail) {
    fs::create_directories(file.parent_path());
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    [[maybe_unused]] auto a = ::write(fd, head.data(), head.size());
    // The tail is placed so that the file ends at exactly 1 MiB: a tail of 50 bytes goes to offset
    // 1,048,526. The gap after the head is a hole that reads as zero bytes. Head and tail together
    // must fit in kLogSize, or the tail would overwrite the end of the head.
    [[maybe_unused]] auto b = ::pwrite(fd, tail.data(), tail.size(), kLogSize - static_cast<off_t>(tail.size()));
    ::close(fd);
}

struct BenchHome {
    fs::path root;
    fs::path home;

    BenchHome() {
        char pattern[] = "/var/tmp/vesk-bench-discovery-XXXXXX";
        // mkdtemp writes the chosen name into its argument, so the pattern has to be a writable
        // array and not a string literal.
        root = ::mkdtemp(pattern);
        home = root / "home";
        const std::string claude = readAll(vesk::testing::fixturesFolder() / "agents/claude-session-log.jsonl");
        const std::string codex = readAll(vesk::testing::fixturesFolder() / "agents/codex-session-log.jsonl");
        // The project folders are made before the logs, so each working directory that a log names
        // exists on disk.
        for (int f = 0; f < kFolders; ++f) fs::create_directories(home / "src" / ("project-" + std::to_string(f)));
        for (int i = 0; i < kLogs; ++i) {
            char id[40];
            // The id is built from i alone, so it is unique to each log. For i = 26 it is
            // 0000001a-0000-4000-8000-000000000026: 36 characters and the terminator, within the
            // 40 of the buffer.
            std::snprintf(id, sizeof id, "0000%04x-0000-4000-8000-%012d", i, i);
            // Forty logs share each project. As kFolders is even, the even i of the first branch
            // below fall in even-numbered projects and the odd i in odd-numbered ones, so no
            // project has logs of both kinds.
            std::string cwd = (home / "src" / ("project-" + std::to_string(i % kFolders))).string();
            // The leading newline ends whatever line the hole's zero bytes belong to, so the title
            // record stands on a line of its own.
            std::string tail = "\n{\"type\":\"custom-title\",\"customTitle\":\"Log " + std::to_string(i) + "\"}\n";
            if (i % 2 == 0) {
                std::string text = claude;
                // The recorded session id and folder are swapped for this log's own. Otherwise all
                // the copies would claim to be one session in one project.
                replaceAll(text, "b52be909-c19d-4158-9c16-224f20334f23", id);
                replaceAll(text, "/home/dev/src/notes", cwd);
                writeLog(home / ".claude/projects" / ("-p" + std::to_string(i % kFolders)) / (std::string(id) + ".jsonl"),
                         text, tail);
            } else {
                std::string text = codex;
                replaceAll(text, "01a282e2-f51b-7e71-91e1-500b7e967521", id);
                replaceAll(text, "/home/dev/src/shop", cwd);
                char day[16];
                // The days stop at 28, so each date exists in its month. For i = 13 the folder is
                // 2026/02/14.
                std::snprintf(day, sizeof day, "2026/%02d/%02d", 1 + i % 12, 1 + i % 28);
                writeLog(home / ".codex/sessions" / day / ("rollout-" + std::string(id) + ".jsonl"), text, tail);
            }
        }
    }
    ~BenchHome() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // The benchmarks differ only in the cache folder they pass and in how long they keep the
    // SessionDiscovery. The logs, filter and git tool are the same for all of them.
    SessionDiscovery::Configuration configuration(const fs::path& cache) const {
        SessionDiscovery::Configuration value;
        value.home = home;
        value.cacheDirectory = cache;
        value.filter = vesk::ProjectPathFilter::standard(home.string(), {}, {});
        value.git = vesk::GitTool::shared();
        return value;
    }
};

const BenchHome& benchHome() {
    static BenchHome shared;
    return shared;
}

// Bytes this process has read through read(2) and pread(2) so far.
double bytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    double value = 0;
    while (io >> key >> value) {
        // rchar counts bytes returned by read calls even when they come from the page cache, so it
        // shows how much was asked for and not how much the disk delivered. The result is 0 when
        // the file cannot be read or has no such entry.
        if (key == "rchar:") return value;
    }
    return 0;
}

void report(benchmark::State& state, double bytes, const vesk::DiscoveryStats& stats) {
    // `bytes` is the sum over all iterations, so it is divided to give the megabytes of one pass.
    // The other counters come from the last pass alone.
    state.counters["MB_read"] = benchmark::Counter(bytes / 1e6 / static_cast<double>(state.iterations()));
    state.counters["files"] = stats.files;
    state.counters["parsed"] = stats.parsed;
    state.counters["reused"] = stats.reused;
    state.counters["projects"] = stats.projects;
}

void DiscoveryCold(benchmark::State& state) {
    const auto& bench = benchHome();
    fs::path cache = bench.root / "cache-cold";
    double bytes = 0;
    vesk::DiscoveryStats stats;
    for (auto _ : state) {
        state.PauseTiming();
        // Without this removal, every iteration after the first would find the cache left by the
        // one before it. The removal and the constructor are kept out of the timing.
        fs::remove_all(cache);
        SessionDiscovery discovery(bench.configuration(cache));
        double before = bytesRead();
        state.ResumeTiming();
        stats = discovery.run({}).stats;
        bytes += bytesRead() - before;
    }
    report(state, bytes, stats);
}

void DiscoveryWarm(benchmark::State& state) {
    const auto& bench = benchHome();
    SessionDiscovery discovery(bench.configuration(bench.root / "cache-warm"));
    // This untimed pass fills the cache. The loop then reuses the same object, so its passes start
    // with what that object holds in memory.
    discovery.run({});
    double bytes = 0;
    vesk::DiscoveryStats stats;
    for (auto _ : state) {
        double before = bytesRead();
        stats = discovery.run({}).stats;
        bytes += bytesRead() - before;
    }
    report(state, bytes, stats);
}

void DiscoveryWarmAfterRestart(benchmark::State& state) {
    const auto& bench = benchHome();
    fs::path cache = bench.root / "cache-restart";
    // A temporary object makes one pass and is destroyed at the end of the statement, so only its
    // cache folder remains. Each iteration builds a new object on that folder, and its constructor
    // is timed too.
    SessionDiscovery(bench.configuration(cache)).run({});
    double bytes = 0;
    vesk::DiscoveryStats stats;
    for (auto _ : state) {
        SessionDiscovery discovery(bench.configuration(cache));
        double before = bytesRead();
        stats = discovery.run({}).stats;
        bytes += bytesRead() - before;
    }
    report(state, bytes, stats);
}

void runOverLogs(benchmark::State& state, const std::string& command) {
    const auto& bench = benchHome();
    const std::string logs =
        "'" + (bench.home / ".claude/projects").string() + "' '" + (bench.home / ".codex/sessions").string() + "'";
    // `command` must contain {logs}, because replace throws std::out_of_range when find returns
    // npos. The six characters of the mark give way to the two quoted folders.
    const std::string line = std::string(command).replace(command.find("{logs}"), 6, logs) + " > /dev/null";
    for (auto _ : state) {
        if (std::system(line.c_str()) != 0) state.SkipWithError(("failed: " + line).c_str());
    }
}

void FindStatEveryLog(benchmark::State& state) {
    runOverLogs(state, "find {logs} -name '*.jsonl' -printf '%s %T@\\n'");
}
// One thread, a stop at the first matching line and plain reads in place of memory maps keep
// ripgrep's work close to one sequential read of each log's beginning.
void RipgrepFirstCwd(benchmark::State& state) { runOverLogs(state, "rg -j1 -m1 -l --no-mmap '\"cwd\"' {logs}"); }

// Wall time is used because processor time of this thread would leave out the child processes that
// the two anchors run.
BENCHMARK(DiscoveryCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(DiscoveryWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(DiscoveryWarmAfterRestart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(FindStatEveryLog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(RipgrepFirstCwd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
