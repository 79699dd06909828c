// The wall grain render of a 3000 × 2000 JPEG beside GdkPixbuf only decoding the same file.

#include <filesystem>

#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "ui/design/wall_grain.h"

namespace {

// A painting-sized JPEG with structure in it (gradients and stripes), written once.
const std::filesystem::path& painting() {
    static const std::filesystem::path path = [] {
        auto file = std::filesystem::temp_directory_path() / "vesk-bench-wall-grain.jpg";
        GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 3000, 2000);
        guchar* pixels = gdk_pixbuf_get_pixels(image);
        int stride = gdk_pixbuf_get_rowstride(image);
        for (int y = 0; y < 2000; ++y) {
            for (int x = 0; x < 3000; ++x) {
                guchar* p = pixels + y * stride + 3 * x;
                p[0] = static_cast<guchar>(x * 255 / 3000);
                p[1] = static_cast<guchar>(y * 255 / 2000);
                p[2] = static_cast<guchar>(((x / 7 + y / 5) % 2) * 200);
            }
        }
        gdk_pixbuf_save(image, file.c_str(), "jpeg", nullptr, "quality", "90", nullptr);
        g_object_unref(image);
        return file;
    }();
    return path;
}

void BM_DecodeOnly(benchmark::State& state) {
    const auto& file = painting();
    for (auto _ : state) {
        GdkPixbuf* image = gdk_pixbuf_new_from_file(file.c_str(), nullptr);
        benchmark::DoNotOptimize(image);
        g_object_unref(image);
    }
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);

// A 1000 × 700 window at scale 2: 2048 × 1536 grey pixels.
void BM_WallGrainRender(benchmark::State& state) {
    auto variant = state.range(0) ? vesk::VeskWall::linen : vesk::VeskWall::gallery;
    auto key = vesk::wall_grain::keyFor(painting(), 1000, 700, 2, variant);
    for (auto _ : state) {
        auto image = vesk::wall_grain::render(key);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_WallGrainRender)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
