/*
 * Compares the fast centred products with the portable loop on random vectors, using one encoded
 * input for both so that rounding to half precision cannot set them apart.
 */
#include <cmath>
#include <random>

#include "core/embeddings/half_floats.h"
#include "support/testing.h"

namespace vesk {
namespace {

// The vector path sums in another order than the portable loop: both agree to a few float steps
// of the terms' magnitude.
TEST(HalfFloats, CentredProductsAgreeWithThePortableLoopAtEveryLength) {
    struct Case {
        std::size_t dimension, mean, question;
    };
    // The lengths sit on and around multiples of 8 and 16, where a loop over blocks hands over to
    // its remainder. The last three cases have an empty mean, a question shorter than the stored
    // vector and a longer one.
    std::vector<Case> cases = {
        {1, 1, 1},       {7, 7, 7},          {8, 8, 8},     {15, 15, 15},    {16, 16, 16},
        {17, 17, 17},    {31, 31, 31},       {33, 33, 33},  {100, 100, 100}, {512, 512, 512},
        {513, 513, 513}, {1023, 1023, 1023}, {512, 0, 512}, {512, 512, 300}, {40, 40, 64},
    };
    // The fixed seed repeats the same values on each run with the same library, so a failure can
    // be reproduced.
    std::mt19937 random(11);
    std::normal_distribution<float> normal;
    for (const auto& test : cases) {
        Vector stored(test.dimension), mean(test.mean), question(test.question);
        for (float& value : stored) value = normal(random);
        for (float& value : mean) value = normal(random) / 8;
        for (float& value : question) value = normal(random);
        std::string half = half_floats::encode(stored);
        auto* bytes = reinterpret_cast<const unsigned char*>(half.data());
        auto fast = half_floats::centredProducts(bytes, test.dimension, mean, question);
        auto plain = half_floats::centredProductsPortable(bytes, test.dimension, mean, question);
        // The tolerance grows with the size of the summed terms. For 512 normal values the scale
        // is about 1300, which allows a difference of about 0.013.
        float scale = 0;
        for (std::size_t i = 0; i < test.dimension; ++i) scale += std::fabs(stored[i]) * (2 + std::fabs(stored[i]));
        EXPECT_NEAR(fast.cw, plain.cw, 1e-5f * scale) << test.dimension << " " << test.mean << " " << test.question;
        EXPECT_NEAR(fast.ww, plain.ww, 1e-5f * scale) << test.dimension << " " << test.mean << " " << test.question;
        // Two results of zero would agree as well; this rules that out.
        EXPECT_GT(plain.ww, 0) << test.dimension;
    }
}

}  // namespace
}  // namespace vesk
