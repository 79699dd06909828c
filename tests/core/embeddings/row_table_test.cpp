/*
 * Checks the table that leads from a UUID key to the offset, dimension and model of a vector. A
 * text gives a key of two 64-bit halves or none at all; add takes the text, find takes the key.
 * Adding an id again replaces its row, and adding a text that has no key leaves the other rows as
 * they were.
 */
#include <set>

#include "core/embeddings/row_table.h"
#include "support/testing.h"

namespace vesk {
namespace {

const std::string kUUID = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";

TEST(RowTable, KeysOnlyUpperCaseUUIDTexts) {
    struct Case {
        std::string text;
        bool key;
    };
    // Besides wrong lengths and a moved hyphen, these try characters next to the valid ranges: ':'
    // follows '9', '@' precedes 'A', 'G' follows 'F', and \xC1 is 'A' with the top bit set. That
    // literal is split because a hex escape would otherwise take in the 0 after it.
    std::vector<Case> cases = {
        {kUUID, true},
        {"00000000-0000-0000-0000-000000000000", true},
        {"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", true},
        {"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0", false},
        {"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F", false},
        {kUUID + "0", false},
        {"0F1E2D3C4B5A-6978-8796-A5B4C3D2E1F0-", false},
        {"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1G0", false},
        {"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1:0", false},
        {"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1@0", false},
        {"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1\xC1" "0", false},
        {"{F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", false},
        {"", false},
    };
    for (const auto& test : cases) EXPECT_EQ(RowTable::key(test.text).has_value(), test.key) << test.text;
}

TEST(RowTable, EveryDigitInEveryPlaceMakesAnotherKey) {
    std::set<std::string> texts;
    // The digit 0 yields the same text in all 32 places, so there are 32 x 15 + 1 = 481 texts;
    // fewer keys would mean that two digits or places fall together.
    std::set<std::pair<std::uint64_t, std::uint64_t>> keys;
    for (std::size_t place = 0; place < 36; ++place) {
        if (place == 8 || place == 13 || place == 18 || place == 23) continue;
        for (char digit : std::string("0123456789ABCDEF")) {
            std::string text = "00000000-0000-0000-0000-000000000000";
            text[place] = digit;
            auto key = RowTable::key(text);
            ASSERT_TRUE(key) << text;
            texts.insert(text);
            keys.insert({key->high, key->low});
        }
    }
    EXPECT_EQ(keys.size(), texts.size());
}

TEST(RowTable, FindsEveryRowAddedAndTheLatestOfAnId) {
    auto uuid = [](int n) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%08X-0000-4000-8000-%012X", n * 7919, n);
        return std::string(buffer);
    };
    // The larger table's slots take more than a 2 MB page and come from the page allocator.
    for (int count : {3000, 40000}) {
        RowTable table;
        EXPECT_EQ(table.find(*RowTable::key(kUUID)), nullptr);
        for (int n = 0; n < count; ++n) table.add(uuid(n), n % 3 ? "a" : "b", n * 4, n + 1);
        // Every fifth id is stored again with offset -1, which the first pass never uses, so a
        // stale row cannot pass for the new one.
        for (int n = 0; n < count; n += 5) table.add(uuid(n), "c", -1, 9);
        table.add("not an id", "d", 0, 1);
        for (int n = 0; n < count; ++n) {
            const RowTable::Row* row = table.find(*RowTable::key(uuid(n)));
            ASSERT_NE(row, nullptr) << n;
            bool replaced = n % 5 == 0;
            EXPECT_EQ(row->offset, replaced ? -1 : n * 4) << n;
            EXPECT_EQ(row->dimension, replaced ? 9 : n + 1) << n;
            EXPECT_EQ(table.model(row->model), replaced ? "c" : n % 3 ? "a" : "b") << n;
        }
        EXPECT_EQ(table.find(*RowTable::key(uuid(count))), nullptr);
        EXPECT_EQ(table.find(*RowTable::key(kUUID)), nullptr);
    }
}

}  // namespace
}  // namespace vesk
