// Line delivery from a child to the main loop: `cat` of a file of 100-byte lines through
// ChildProcess, beside the same bytes read raw from a pipe.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/base/main_loop.h"
#include "core/process/child_process.h"

namespace {

const std::filesystem::path& linesFile() {
    static const std::filesystem::path path = [] {
        auto file = std::filesystem::temp_directory_path() / ("vesk-bench-lines-" + std::to_string(::getpid()));
        std::ofstream out(file, std::ios::binary);
        std::string line(99, 'x');
        line.push_back('\n');
        for (int i = 0; i < 200000; ++i) out << line;  // 20 MB
        return file;
    }();
    return path;
}

void ChildProcessLineDelivery(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto child = vesk::ChildProcess::launch("/bin/cat", {linesFile().string()}, std::nullopt, {});
        bool done = false;
        child->attach(
            [&](vesk::ChildProcess::Lines lines) {
                for (const auto& line : lines) bytes += line.size() + 1;
            },
            [&](const vesk::ChildProcess::Exit&) { done = true; });
        vesk::main_loop::runUntil([&] { return done; }, 60000);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(ChildProcessLineDelivery)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same bytes through a pipe from `cat`, read in 64 KiB chunks and discarded.
void RawPipeRead(benchmark::State& state) {
    std::size_t bytes = 0;
    std::string command = "/bin/cat " + linesFile().string();
    std::string buffer(65536, '\0');
    for (auto _ : state) {
        FILE* pipe = ::popen(command.c_str(), "r");
        for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) bytes += got;
        ::pclose(pipe);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(RawPipeRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    vesk::main_loop::markMainThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove(linesFile());
    return 0;
}
