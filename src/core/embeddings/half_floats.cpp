/*
 * Packs floats into two-byte halves and back, and computes the sums needed for a cosine directly
 * from the packed bytes. With w as the stored vector minus the mean, ww is its squared length and
 * cw its product with the question c. centredProducts() takes the vector instructions when all
 * lengths agree and the processor has them, and otherwise the portable loop.
 */
#include "core/embeddings/half_floats.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

namespace vesk::half_floats {
namespace {

_Float16 load(const unsigned char* bytes) {
    _Float16 value;
    // Copying also allows for bytes at an odd address, which a cast pointer would not.
    std::memcpy(&value, bytes, 2);  // little-endian host: the file's byte order
    return value;
}

}  // namespace

Products centredProductsPortable(const unsigned char* half, std::size_t dimension, std::span<const float> mean,
                                 std::span<const float> c) {
    Products result;
    // A mean of another length is not subtracted at all. With dimension 4 and a c of 3 values, ww
    // sums all 4 and cw only the first 3.
    bool centred = dimension == mean.size();
    std::size_t shared = std::min(dimension, c.size());
    for (std::size_t i = 0; i < dimension; ++i) {
        float w = float(load(half + 2 * i));
        if (centred) w -= mean[i];
        result.ww += w * w;
        if (i < shared) result.cw += c[i] * w;
    }
    return result;
}

namespace {

#if defined(__x86_64__)
// Folds eight lanes to four, then two, then one. The upper lanes left over in the last steps are
// ignored.
__attribute__((target("avx2,fma,f16c"))) float sum8(__m256 v) {
    __m128 low = _mm256_castps256_ps128(v);
    __m128 high = _mm256_extractf128_ps(v, 1);
    __m128 s = _mm_add_ps(low, high);
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_movehdup_ps(s));
    return _mm_cvtss_f32(s);
}

// The common case: the stored vector, the mean and the question share a length. Sixteen values
// a step, the rest one by one.
__attribute__((target("avx2,fma,f16c"))) Products productsWide(const unsigned char* half, std::size_t dimension,
                                                                 const float* mean, const float* c) {
    // Two running sums for each result let the processor overlap multiply-adds that would
    // otherwise wait for one another.
    __m256 cw0 = _mm256_setzero_ps(), cw1 = _mm256_setzero_ps();
    __m256 ww0 = _mm256_setzero_ps(), ww1 = _mm256_setzero_ps();
    // A dimension of 512 leaves no rest; 20 gives one wide step and 4 single ones.
    std::size_t wide = dimension - dimension % 16;
    for (std::size_t i = 0; i < wide; i += 16) {
        __m256 v0 = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(half + 2 * i)));
        __m256 v1 = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(half + 2 * i + 16)));
        __m256 w0 = _mm256_sub_ps(v0, _mm256_loadu_ps(mean + i));
        __m256 w1 = _mm256_sub_ps(v1, _mm256_loadu_ps(mean + i + 8));
        ww0 = _mm256_fmadd_ps(w0, w0, ww0);
        ww1 = _mm256_fmadd_ps(w1, w1, ww1);
        cw0 = _mm256_fmadd_ps(_mm256_loadu_ps(c + i), w0, cw0);
        cw1 = _mm256_fmadd_ps(_mm256_loadu_ps(c + i + 8), w1, cw1);
    }
    Products result{sum8(_mm256_add_ps(cw0, cw1)), sum8(_mm256_add_ps(ww0, ww1))};
    for (std::size_t i = wide; i < dimension; ++i) {
        // The low byte comes first: 0x00 then 0x3C makes 0x3C00, which is 1.0.
        float w = _cvtsh_ss(std::uint16_t(half[2 * i] | half[2 * i + 1] << 8)) - mean[i];
        result.ww += w * w;
        result.cw += c[i] * w;
    }
    return result;
}

bool hasWide() {
    // These are the three features productsWide() is built for; running it without them would stop
    // on an illegal instruction. The answer is kept after the first call.
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                                  __builtin_cpu_supports("f16c");
    return supported;
}
#endif

}  // namespace

std::string encode(std::span<const float> values) {
    std::string bytes(values.size() * 2, '\0');
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Narrowing rounds to about three decimal digits, and magnitudes from 65520 up become
        // infinity.
        _Float16 half = static_cast<_Float16>(values[i]);
        std::memcpy(bytes.data() + 2 * i, &half, 2);
    }
    return bytes;
}

Vector decode(std::string_view bytes) {
    // An odd last byte is ignored: 5 bytes give 2 values.
    Vector values(bytes.size() / 2);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = float(load(reinterpret_cast<const unsigned char*>(bytes.data()) + 2 * i));
    return values;
}

Products centredProducts(const unsigned char* half, std::size_t dimension, std::span<const float> mean,
                         std::span<const float> c) {
#if defined(__x86_64__)
    // productsWide() gets bare pointers and reads dimension values from each, so the lengths have
    // to be checked here.
    if (mean.size() == dimension && c.size() == dimension && hasWide())
        return productsWide(half, dimension, mean.data(), c.data());
#endif
    return centredProductsPortable(half, dimension, mean, c);
}

}  // namespace vesk::half_floats
