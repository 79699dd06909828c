// Recorded agent streams, repeated to about 50 MB, through line decoding, the stream parser and
// the transcript reducer. Each copy of a recording is one run: a fresh parser and transcript.
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "core/transcripts/stream_parser.h"
#include "core/transcripts/transcript_reducer.h"

namespace vesk {
namespace {

constexpr std::size_t kTargetBytes = 50u << 20;

std::string recording(const char* name) {
    std::ifstream in(std::string(VESK_TEST_FIXTURES) + "/agents/" + name, std::ios::binary);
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
        if (end == std::string_view::npos) end = run.size();
        auto line = json::parse(run.substr(start, end - start));
        start = end + 1;
        if (!line || !line->is_object()) continue;
        for (auto& event : parser.events(*line)) TranscriptReducer::apply(std::move(event), items, at);
    }
    TranscriptReducer::apply(AgentStreamEvent::ended(true), items, at);
    return items.size();
}

void foldRecording(benchmark::State& state, AgentProvider provider, const char* name) {
    const std::string run = recording(name);
    if (run.empty()) {
        state.SkipWithError("recording missing");
        return;
    }
    const std::size_t copies = kTargetBytes / run.size() + 1;
    for (auto _ : state) {
        std::size_t items = 0;
        for (std::size_t i = 0; i < copies; ++i) items += foldRun(provider, run);
        benchmark::DoNotOptimize(items);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * copies * run.size()));
}

void ClaudeStream(benchmark::State& state) { foldRecording(state, AgentProvider::claude, "claude-stream-json.jsonl"); }
void CodexStream(benchmark::State& state) { foldRecording(state, AgentProvider::codex, "codex-exec-json.jsonl"); }

BENCHMARK(ClaudeStream)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(CodexStream)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
}  // namespace vesk

BENCHMARK_MAIN();
