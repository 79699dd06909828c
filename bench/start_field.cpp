// One keystroke's rows in the start field: the send rows over 400 projects with 2 KB READMEs and
// 50 recent ones, merged with a full list of address rows; beside grep counting the same words
// case-blind over the same READMEs written to files.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include <benchmark/benchmark.h>

#include "core/startpagescreen/start_suggestions.h"

namespace vesk {
namespace {

constexpr int kProjects = 400;
constexpr int kRecent = 50;
constexpr std::size_t kReadme = 2048;
const char* kQuery = "fix the deployment script for the harbour dashboard";

// Joins two to four syllables, so a word has 4 to 12 letters. Words can repeat.
std::string word(std::mt19937& random) {
    static const char* syllables[] = {"ka", "lo", "mi", "ren", "sto", "va", "dur", "pel", "ix", "no", "tra", "sel"};
    std::string text;
    const int length = 2 + static_cast<int>(random() % 3);
    for (int i = 0; i < length; ++i) text += syllables[random() % 12];
    return text;
}

// Holds the same READMEs twice, in memory for the send rows and as files for grep, so both
// benchmarks search equal text.
struct Library {
    std::vector<AgentProject> projects;
    std::vector<AgentProject> recent;
    std::vector<AddressSuggestion> address;
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("vesk-bench-start-field-" + std::to_string(::getpid()));

    Library() {
        // The fixed seed gives one build the same words on each run, which keeps its timings
        // comparable.
        std::mt19937 random(7);
        std::filesystem::create_directories(root);
        for (int i = 0; i < kProjects; ++i) {
            AgentProject project;
            // The number at the end keeps paths distinct even when word() repeats itself.
            project.path = "/home/me/code/" + word(random) + std::to_string(i);
            project.name = word(random) + " " + word(random);
            // The list runs from newest to oldest, a minute apart: project 399 is 23,940 seconds
            // older than project 0.
            project.modifiedAt = dateFromUnixSeconds(1'800'000'000 - i * 60.0);
            // Words are added until the size reaches 2,048, so the last one may overshoot: a
            // README has 2,048 to 2,061 bytes.
            std::string readme;
            while (readme.size() < kReadme) readme += word(random) + (random() % 9 == 0 ? ".\n" : " ");
            project.metadata = ProjectMetadata{};
            project.metadata->readme = readme;
            project.metadata->description = "A " + word(random) + " tool";
            // The stream is a temporary, closed at the end of the statement, so the file is
            // complete before grep reads it.
            std::ofstream(root / (std::to_string(i) + ".md")) << readme;
            projects.push_back(std::move(project));
        }
        // Steps of seven reach index 343 at most, below 400, so the fifty recent projects are
        // distinct, and each is also in the full list.
        for (int i = 0; i < kRecent; ++i) recent.push_back(projects[(i * 7) % kProjects]);
        for (int i = 0; i < 8; ++i) {
            AddressSuggestion row;
            row.kind = AddressSuggestion::Kind::history;
            row.payload = "https://site" + std::to_string(i) + ".example/";
            row.title = word(random);
            address.push_back(row);
        }
    }
    ~Library() { std::filesystem::remove_all(root); }
};

// Built on the first call and shared by both benchmarks. Each calls it before its timed loop, so
// the setup isn't measured; the destructor removes the files at normal exit.
Library& library() {
    static Library made;
    return made;
}

void Keystroke(benchmark::State& state) {
    auto& data = library();
    AgentProject anywhere;
    anywhere.path = "/support/Anywhere";
    anywhere.name = "Anywhere";
    for (auto _ : state) {
        auto send = StartSuggestions::sendRows(kQuery, data.recent, data.projects, anywhere, AgentProvider::claude,
                                               {AgentProvider::claude, AgentProvider::codex}, false);
        auto rows = StartSuggestions::rows(data.address, send, true, true, 8);
        // Keeps the compiler from dropping rows whose result is otherwise unused.
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(Keystroke)->Unit(benchmark::kMicrosecond)->UseRealTime();

void GrepCount(benchmark::State& state) {
    auto& data = library();
    std::string command = "grep -c -i -w -F";
    // Uses the start field's own choice of words, each as a separate pattern, so a line with any
    // one of them matches.
    for (const auto& word : StartSuggestions::significantWords(kQuery)) command += " -e " + word;
    // The shell run by std::system expands the *.md pattern, so each timed round includes starting
    // a shell and listing the 400 files.
    command += " " + (data.root.string() + "/*.md") + " > /dev/null";
    for (auto _ : state) {
        // grep answers 1 when nothing matched, which is no failure here.
        if (std::system(command.c_str()) > 256) state.SkipWithError("grep failed");
    }
}
// grep works in a child process, whose processor time isn't the benchmark's own, so both
// benchmarks are reported in wall time.
BENCHMARK(GrepCount)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace vesk

BENCHMARK_MAIN();
