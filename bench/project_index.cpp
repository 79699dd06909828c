// An index pass over 400 unchanged projects (git repositories with a commit each, cache and
// documents already written), beside `jq -S . projects.json` over the pass's own output.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "core/gittool/git_tool.h"
#include "core/projectindex/project_indexer.h"

namespace {

namespace fs = std::filesystem;
using vesk::AgentProject;
using vesk::ProjectIndexer;

constexpr int kProjects = 400;

// A throwaway tree of projects together with an indexer that has already seen them once.
struct Fixture {
    fs::path root;
    std::vector<AgentProject> projects;
    std::unique_ptr<ProjectIndexer> indexer;

    Fixture() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/vesk-bench-index-XXXXXX";
        root = ::mkdtemp(pattern);
        for (int i = 0; i < kProjects; ++i) {
            fs::path folder = root / "projects" / ("p" + std::to_string(i));
            // The repository is laid out by hand rather than by running git 400 times: a HEAD, a
            // config and a log with one commit line.
            fs::create_directories(folder / ".git" / "logs");
            // The raw strings join around the number: for i = 7 the file holds
            // {"name":"p7","dependencies":{"react":"19"}}. Each temporary stream closes at the end
            // of its statement, so the text is on disk before the pass.
            std::ofstream(folder / "package.json") << R"({"name":"p)" << i << R"(","dependencies":{"react":"19"}})";
            std::ofstream(folder / "README.md") << "# P\n\nProject number " << i << " of the benchmark.\n";
            std::ofstream(folder / ".git" / "HEAD") << "ref: refs/heads/main\n";
            std::ofstream(folder / ".git" / "config") << "[core]\n";
            std::ofstream(folder / ".git" / "logs" / "HEAD") << "0 1 Bench <b@e> 1700000000 +0000\tcommit: one\n";
            AgentProject project;
            project.path = folder.string();
            project.name = folder.filename().string();
            // Each project is one second older than the one before, so no two share a time.
            project.modifiedAt = vesk::dateFromUnixSeconds(1.7e9 - i);
            project.isAvailable = true;
            projects.push_back(project);
        }
        indexer = std::make_unique<ProjectIndexer>(ProjectIndexer::Configuration{
            root / "Intelligence", root / "Library" / "projects", vesk::GitTool::shared(), 1800, 400, {}});
        // The first pass reads every folder and happens outside the timing; the timed passes then
        // find its results in place.
        indexer->pass(projects, vesk::now());
    }
    ~Fixture() { fs::remove_all(root); }
};

Fixture& fixture() {
    // Both benchmarks share this tree, and it is deleted when the program exits.
    static Fixture shared;
    return shared;
}

void BM_UpdateUnchanged(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        auto result = f.indexer->pass(f.projects, vesk::now());
        // A pass that rebuilt anything did other work than the one measured here, so the run is
        // reported as an error and not as a time.
        if (result.rebuilt != 0) state.SkipWithError("a folder was read again");
    }
}
BENCHMARK(BM_UpdateUnchanged)->Unit(benchmark::kMillisecond);

void BM_JqOverProjectsJson(benchmark::State& state) {
    auto& f = fixture();
    // Reads the file that the fixture's pass wrote. Each run's wall time includes starting the
    // shell and jq.
    std::string command = "jq -S . '" + (f.root / "Library" / "projects" / "projects.json").string() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("jq failed");
    }
}
BENCHMARK(BM_JqOverProjectsJson)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
