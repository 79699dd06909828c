// A 200 KB answer streamed in 64-byte chunks through the incremental document (and the inline runs
// of the blocks each update changed), beside one cmark-gfm parse of the whole answer.
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <cmark-gfm.h>

#include "core/markdown/markdown_document.h"
#include "core/markdown/markdown_inline.h"
#include "support/folders.h"

namespace vesk {
namespace {

std::string answer() {
    std::ifstream in(vesk::testing::fixturesFolder().string() + "/markdown/corpus.md", std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    std::string corpus = read.str();
    corpus = corpus.substr(0, corpus.rfind("```\nleft open"));  // a closed text to repeat
    std::string text;
    while (text.size() < 200 * 1024) text += corpus + "\n";
    return text;
}

void StreamedDocument(benchmark::State& state) {
    const std::string text = answer();
    for (auto _ : state) {
        MarkdownDocument document;
        // Only blocks from the last one of the previous update on can change.
        std::size_t from = 0;
        std::vector<MarkdownBlock> tail;
        for (std::size_t end = 64; end < text.size() + 64; end += 64) {
            const auto& blocks =
                document.update(std::string_view(text).substr(0, std::min(end, text.size())), TextGrowth::appended);
            std::size_t start = std::min(from, blocks.size());
            for (std::size_t i = start; i < blocks.size(); ++i) {
                bool same = i - start < tail.size() && blocks[i] == tail[i - start];
                if (!same) benchmark::DoNotOptimize(MarkdownInline::parse(blocks[i].text));
            }
            from = blocks.empty() ? 0 : blocks.size() - 1;
            tail.assign(blocks.begin() + static_cast<std::ptrdiff_t>(from), blocks.end());
        }
        benchmark::DoNotOptimize(document.blocks().size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(StreamedDocument)->Unit(benchmark::kMillisecond);

void OneCmarkParse(benchmark::State& state) {
    const std::string text = answer();
    for (auto _ : state) {
        cmark_node* document = cmark_parse_document(text.data(), text.size(), CMARK_OPT_DEFAULT);
        benchmark::DoNotOptimize(document);
        cmark_node_free(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(OneCmarkParse)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vesk

BENCHMARK_MAIN();
