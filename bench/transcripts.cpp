// Recorded agent streams, repeated to about 50 MB, through line decoding, the stream parser and
// the transcript reducer, beside `jq -c .` reading the same bytes from a file and writing each
// line back. Each copy of a recording is one run: a fresh parser and transcript.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "core/transcripts/stream_parser.h"
#include "core/transcripts/transcript_reducer.h"
#include "support/folders.h"

namespace vesk {
namespace {

// Feeds whole recordings through `foldRun`, line by line, and sets the speed beside a `jq` process
// given the same bytes. Both sides repeat a recording until it passes 50 MiB and work out their
// bytes from the same product, so the two rates can be compared. The small functions at the end
// bind a recording name to one of the two paths.
constexpr std::size_t kTargetBytes = 50u << 20;

// A file that cannot be opened gives an empty string, which both callers take as a missing
// recording.
std::string recording(const char* name) {
    std::ifstream in(vesk::testing::fixturesFolder().string() + "/agents/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t foldRun(AgentProvider provider, std::string_view run) {
    AgentStreamParser parser(provider);
    std::vector<TranscriptItem> items;
    Date at = now();
    std::size_t start = 0;
    while (start < run.size()) {
        std::size_t end = run.find('\n', start);
        // A last line without a newline ends where the text ends; `start` then becomes size + 1
        // and the loop stops.
        if (end == std::string_view::npos) end = run.size();
        auto line = json::parse(run.substr(start, end - start));
        start = end + 1;
        // A line that does not parse, or holds something other than an object, is skipped and the
        // run goes on.
        if (!line || !line->is_object()) continue;
        for (auto& event : parser.events(*line)) TranscriptReducer::apply(std::move(event), items, at);
    }
    // This end event is applied by hand, so every run is closed whatever the recording's last line
    // holds.
    TranscriptReducer::apply(AgentStreamEvent::ended(true), items, at);
    return items.size();
}

void foldRecording(benchmark::State& state, AgentProvider provider, const char* name) {
    const std::string run = recording(name);
    if (run.empty()) {
        state.SkipWithError("recording missing");
        return;
    }
    // The empty check above must come first, as this divides by the size. The + 1 takes the total
    // past the target: a 1,000,000-byte recording gives 52 + 1 = 53 copies.
    const std::size_t copies = kTargetBytes / run.size() + 1;
    for (auto _ : state) {
        std::size_t items = 0;
        for (std::size_t i = 0; i < copies; ++i) items += foldRun(provider, run);
        benchmark::DoNotOptimize(items);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * copies * run.size()));
}

// The anchor: jq over the same copies, written once to a file.
void jqOverRecording(benchmark::State& state, const char* name) {
    const std::string run = recording(name);
    if (run.empty()) {
        state.SkipWithError("recording missing");
        return;
    }
    const std::size_t copies = kTargetBytes / run.size() + 1;
    auto file = std::filesystem::temp_directory_path() / ("vesk-bench-" + std::to_string(::getpid()) + "-" + name);
    {
        // The inner block closes the stream, and so flushes it, before `jq` opens the file.
        std::ofstream out(file, std::ios::binary);
        for (std::size_t i = 0; i < copies; ++i) out << run;
    }
    const std::string command = "jq -c . '" + file.string() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("jq failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * copies * run.size()));
    std::filesystem::remove(file);
}

void ClaudeStream(benchmark::State& state) { foldRecording(state, AgentProvider::claude, "claude-stream-json.jsonl"); }
void CodexStream(benchmark::State& state) { foldRecording(state, AgentProvider::codex, "codex-exec-json.jsonl"); }
void JqClaudeStream(benchmark::State& state) { jqOverRecording(state, "claude-stream-json.jsonl"); }
void JqCodexStream(benchmark::State& state) { jqOverRecording(state, "codex-exec-json.jsonl"); }

BENCHMARK(ClaudeStream)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(CodexStream)->Unit(benchmark::kMillisecond)->MinTime(2);
// `jq` runs in a child process, whose work this process's own CPU time would leave out, so wall
// time is used.
BENCHMARK(JqClaudeStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(JqCodexStream)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vesk

BENCHMARK_MAIN();
