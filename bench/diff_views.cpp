// A seeded 5 MB source file of 137,000 lines and a copy with 7 % of its lines edited: their patch
// through the diff parser and word emphasis, against `git diff --no-index` of the two files.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "core/diff/file_diff.h"
#include "core/diff/word_diff.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

constexpr int kLines = 137'000;

// Picks one of eight shapes and fills its slots one occurrence at a time, so the three %a of the
// for loop get three separate names. The inserted text, such as "count42", holds no percent sign,
// so each search for a mark comes to an end.
std::string sourceLine(std::mt19937& random) {
    static const char* words[] = {"count", "total", "value", "index", "result", "name", "items", "buffer",
                                  "offset", "length", "parser", "state", "first", "last", "next", "node"};
    static const char* shapes[] = {"    auto %a = %b(%c);", "    if (%a < %b) return %c;", "    %a += %b[%c];",
                                   "    // %a the %b.", "    %a = %b + 42;", "int %a(int %b) { return %c; }", "    }",
                                   "    for (int %a = 0; %a < %b; ++%a) %c(%a, %b);"};
    std::string line = shapes[random() % 8];
    for (char slot = 'a'; slot <= 'c'; ++slot) {
        const std::string mark = std::string("%") + slot;
        for (auto at = line.find(mark); at != std::string::npos; at = line.find(mark))
            line.replace(at, 2, std::string(words[random() % 16]) + std::to_string(random() % 100));
    }
    return line;
}

struct Files {
    fs::path folder;
    std::string patch;
    ~Files() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// The first call writes both files and runs git, and later calls return the same result. Being
// static, it keeps the folder until the program exits, so both benchmarks can use the files.
const Files& files() {
    static const Files made = [] {
        Files result;  // returned in place: a moved-from copy would remove the folder
        result.folder = fs::temp_directory_path() / ("vesk-diff-bench-" + std::to_string(::getpid()));
        fs::create_directories(result.folder);
        // The seed is fixed, so repeated runs of one build compare the same two files.
        std::mt19937 random(20261217);
        std::ofstream before(result.folder / "before.cpp"), after(result.folder / "after.cpp");
        for (int i = 0; i < kLines; ++i) {
            std::string line = sourceLine(random);
            before << line << '\n';
            if (random() % 100 < 7) {
                // An edit of one word, or now and then a rewritten line.
                auto digit = line.find_first_of("0123456789");
                // A quarter of the chosen lines are replaced whole. The others get their first
                // digit turned into 7, as "count42" becomes "count72", or a trailing comment when
                // they have no digit, as the lone closing brace does.
                if (random() % 4 == 0) line = sourceLine(random);
                else if (digit == std::string::npos) line += " // 7";
                else line.replace(digit, 1, "7");
            }
            after << line << '\n';
        }
        // Both streams must be flushed before git reads the files, or the last buffered lines
        // would be absent from the patch.
        before.close();
        after.close();
        std::string command = "cd '" + result.folder.string() +
                              "' && git diff --no-index --no-ext-diff --no-textconv before.cpp after.cpp > patch.diff";
        // With --no-index git exits with 1 when the files differ, so the status is no sign of
        // failure. parseAndEmphasize checks for an empty patch instead.
        std::system(command.c_str());
        std::ifstream in(result.folder / "patch.diff", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        result.patch = text.str();
        return result;
    }();
    return made;
}

void parseAndEmphasize(benchmark::State& state) {
    const std::string& patch = files().patch;
    if (patch.empty()) {
        state.SkipWithError("git made no patch");
        return;
    }
    for (auto _ : state) {
        // Parsing, emphasis and the destruction of the result all fall inside the timed iteration.
        FileDiff diff = WordDiff::emphasize(DiffParser::parse(patch));
        benchmark::DoNotOptimize(diff);
    }
    // The byte rate is over the patch text, which is what the parser reads. The size of the edited
    // file is reported apart, as fileMB.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * patch.size()));
    state.counters["fileMB"] = static_cast<double>(fs::file_size(files().folder / "after.cpp")) / 1e6;
}

// The anchor: git's own diff of the two files.
void gitDiffNoIndex(benchmark::State& state) {
    const std::string command = "cd '" + files().folder.string() +
                                "' && git diff --no-index --no-ext-diff --no-textconv before.cpp after.cpp > /dev/null";
    // Each iteration pays for a shell and a git process as well as for the diff. The files were
    // made by the call above the loop, outside the timing.
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}

BENCHMARK(parseAndEmphasize)->Unit(benchmark::kMillisecond);
BENCHMARK(gitDiffNoIndex)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vesk

BENCHMARK_MAIN();
