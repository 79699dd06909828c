// A GBytes reads as its bytes, NUL bytes included, and "" for none; taking the bytes drops the
// reference it was handed, so the last one frees them.

#include <gtest/gtest.h>

#include <glib.h>

#include <string>
#include <string_view>

#include "core/base/glib_bytes.h"

namespace vesk::testing {
namespace {

using namespace std::string_view_literals;

TEST(GlibBytes, ReadsTheBytesAsText) {
    EXPECT_EQ(glib_bytes::view(nullptr), "");
    EXPECT_EQ(glib_bytes::taken(nullptr), "");
    GBytes* empty = g_bytes_new(nullptr, 0);
    EXPECT_EQ(glib_bytes::view(empty), "");
    EXPECT_EQ(glib_bytes::taken(empty), "");
    const auto binary = "PNG\0\x01\xFF"sv;
    GBytes* bytes = g_bytes_new(binary.data(), binary.size());
    EXPECT_EQ(glib_bytes::view(bytes), binary);
    EXPECT_EQ(glib_bytes::taken(bytes), binary);
}

TEST(GlibBytes, TakingDropsTheReferenceHandedOver) {
    static std::string storage = "kept until the last reference goes";
    bool freed = false;
    GBytes* bytes = g_bytes_new_with_free_func(
        storage.data(), storage.size(), [](gpointer flag) { *static_cast<bool*>(flag) = true; }, &freed);
    g_bytes_ref(bytes);
    EXPECT_EQ(glib_bytes::taken(bytes), storage);
    EXPECT_FALSE(freed);
    EXPECT_EQ(glib_bytes::taken(bytes), storage);
    EXPECT_TRUE(freed);
}

}  // namespace
}  // namespace vesk::testing
