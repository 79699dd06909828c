/*
 * Checks a table of enumeration names built at compile time and its lookups in both directions.
 * Both tests read the one table kShades, while the static_asserts settle which tables can be
 * built, so a break there stops the build.
 */
#include "core/base/enum_names.h"

#include "support/testing.h"

namespace vesk {
namespace {

enum class Shade { pale, mid, deep };

constexpr auto kShades = enum_names::inOrder<Shade::deep>({"pale", "mid", "deep-dark"});

// Asks whether the call is valid without making it. inOrder has to refuse through its constraints,
// because an error inside its body would stop the build instead of giving false.
template <auto Last, std::size_t N>
concept Lists = requires(const std::string_view (&names)[N]) {
    enum_names::inOrder<Last>(names);
};

static_assert(Lists<Shade::deep, 3>);
static_assert(!Lists<Shade::deep, 2>, "a name short");
static_assert(!Lists<Shade::deep, 4>, "a name over");
static_assert(!Lists<3, 4>, "not an enumeration");

TEST(EnumNames, InOrderNamesEachValueByItsPlace) {
    const std::pair<Shade, std::string_view> cases[] = {
        {Shade::pale, "pale"}, {Shade::mid, "mid"}, {Shade::deep, "deep-dark"}};
    for (const auto& [value, name] : cases) {
        EXPECT_EQ(enum_names::nameOf(kShades, value, "none"), name);
        EXPECT_EQ(enum_names::valueOf(kShades, name), value) << name;
    }
}

TEST(EnumNames, UnknownNamesAndValuesGetNothingOrTheFallback) {
    // The values run from 0 to 2, so 3 is the first one past the table.
    EXPECT_EQ(enum_names::nameOf(kShades, static_cast<Shade>(3), "none"), "none");
    // Names must match whole and in case. "deep" fails because the table calls that value
    // "deep-dark".
    for (std::string_view name : {"", "deep", "Pale", "mid "}) EXPECT_FALSE(enum_names::valueOf(kShades, name)) << name;
}

}  // namespace
}  // namespace vesk
