// Word search over a generated year of history (~200 MB of day files), beside ripgrep counting
// the same words case-blind on one thread over the same files.

#include <cstdlib>
#include <filesystem>
#include <random>

#include <benchmark/benchmark.h>

#include "core/history/history_archive.h"
#include "core/history/history_store.h"
#include "core/files/private_files.h"

namespace vesk {
namespace {

// 365 days of 300 visits make 109,500 visits. With at least 1,700 characters of excerpt in each,
// the excerpts alone come to about 186 MB.
constexpr int kDays = 365;
constexpr int kVisitsPerDay = 300;
// The rg command below and the words planted by Year spell these two words out by hand, so a
// change here has to be made there too.
const char* kQuery = "quantum harbour";

// Joins two to four syllables. None of them has a q, h or b, so a generated word can't contain a
// searched word, and the planted ones are the only occurrences.
std::string word(std::mt19937& random) {
    static const char* syllables[] = {"ka", "lo", "mi", "ren", "sto", "va", "dur", "pel", "ix", "no", "tra", "sel"};
    std::string text;
    int length = 2 + int(random() % 3);
    for (int i = 0; i < length; ++i) text += syllables[random() % 12];
    return text;
}

struct Year {
    std::filesystem::path root = std::filesystem::temp_directory_path() / ("vesk-bench-history-" + std::to_string(::getpid()));
    std::int64_t bytes = 0;

    Year() {
        std::filesystem::remove_all(root);
        auto folder = root / "history";
        std::filesystem::create_directories(folder);
        std::mt19937 random(11);
        Date start = *parseISO8601("2025-01-01T00:00:00Z");
        int n = 0;
        for (int day = 0; day < kDays; ++day) {
            std::vector<HistoryVisit> visits;
            for (int i = 0; i < kVisitsPerDay; ++i, ++n) {
                HistoryVisit visit;
                char id[40];
                std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", n);
                visit.id = id;
                visit.url = "https://" + word(random) + ".example/" + word(random) + "/" + word(random);
                for (int w = 0; w < 6; ++w) visit.title += (w ? " " : "") + word(random);
                while (visit.textExcerpt.size() < 1700) visit.textExcerpt += word(random) + " ";
                // A few pages mention the searched words, in any case.
                if (random() % 500 == 0) visit.textExcerpt += "Quantum ";
                if (random() % 700 == 0) visit.title += " HARBOUR";
                // The last visit of a day falls 299 * 250 = 74,750 seconds in, below 86,400, so a
                // batch stays within one UTC date and its first visit can name the file.
                visit.visitedAt = visit.lastVisitedAt = start + std::chrono::seconds(day * 86400 + i * 250);
                visits.push_back(std::move(visit));
            }
            std::string file = history_archive::encode(visits);
            bytes += std::int64_t(file.size());
            private_files::write(file, folder / history_archive::fileName(visits.front().visitedAt));
        }
    }
    ~Year() { std::filesystem::remove_all(root); }
};

Year& year() {
    // Built by whichever benchmark asks first, before its timed loop, and deleted from disk when
    // the static is destroyed at exit.
    static Year shared;
    return shared;
}

void WordSearch(benchmark::State& state) {
    auto& data = year();
    HistoryStore store{VeskLibrary(data.root)};
    store.prepare();
    for (auto _ : state) {
        auto hits = store.lexicalSearch(kQuery, 60);
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(state.iterations() * data.bytes);
}
BENCHMARK(WordSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

void RipgrepCount(benchmark::State& state) {
    auto& data = year();
    // rg also exits with a non-zero status when nothing matches, so the run counts as good only
    // because the planted words are there.
    std::string command = "rg -i -j1 -c -e quantum -e harbour " + (data.root / "history").string() + " > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("rg failed");
    }
    state.SetBytesProcessed(state.iterations() * data.bytes);
}
// Wall time is needed because rg works in a child process, whose CPU time the benchmark's own CPU
// clock leaves out.
BENCHMARK(RipgrepCount)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vesk

BENCHMARK_MAIN();
