#include "core/comparison/comparison_answer.h"

#include <gtest/gtest.h>

namespace vesk::tab_comparison {
namespace {

const std::vector<SentTab> kTabs{
    {"T1", "Shop X15", "https://shop.example/",
     "Structured data:\nbrand: Acme\nprice: 1299\nText:\nPrice: $1,299 today\nIt’s made of aluminium – light\nColour "
     "Silver\nBattery 18 hours"},
    {"T2", "Store", "https://store.example/", "Price $999\nColour Space Grey\nBattery up to 20 hours\nShips in 2 days"},
};

Json cellOf(const char* tab, const char* value, Json quote) { return {{"tab", tab}, {"value", value}, {"quote", quote}}; }

Json rowOf(const std::string& label, Json cells) { return {{"label", label}, {"cells", std::move(cells)}}; }

Json goodRow(const std::string& label = "Price") {
    return rowOf(label, Json::array({cellOf("T1", "$1,299", "Price: $1,299"), cellOf("T2", "$999", "Price $999")}));
}

Answer valid(const Json& object) {
    auto result = validate(object.dump(), kTabs);
    EXPECT_TRUE(std::holds_alternative<Answer>(result)) << object;
    return std::holds_alternative<Answer>(result) ? std::get<Answer>(result) : Answer{};
}

std::vector<std::string> labels(const Answer& answer) {
    std::vector<std::string> out;
    for (const auto& row : answer.rows) out.push_back(row.label);
    return out;
}

TEST(ComparisonAnswer, RefusesAnswersWithoutATable) {
    struct Case {
        const char* name;
        std::string text;
        Failure failure;
    };
    const Case cases[] = {
        {"prose", "I could not compare these pages.", Failure::unreadable},
        {"empty object", "{}", Failure::empty},
        {"rows of the wrong type", R"({"rows": "many"})", Failure::empty},
        {"only refs not sent", Json{{"rows", Json::array({rowOf("Price", Json::array({cellOf("T3", "$1", "Price $999")}))})}}.dump(), Failure::empty},
        {"one backed value per row", Json{{"rows", Json::array({rowOf("Price", Json::array({cellOf("T1", "$1,299", "Price: $1,299")}))})}}.dump(),
         Failure::empty},
    };
    for (const auto& [name, text, failure] : cases) {
        auto result = validate(text, kTabs);
        ASSERT_TRUE(std::holds_alternative<Failure>(result)) << name;
        EXPECT_EQ(std::get<Failure>(result), failure) << name;
    }
}

TEST(ComparisonAnswer, KeepsOnlyValuesTheirOwnPageBacks) {
    struct Case {
        const char* name;
        Json t1;
        std::optional<std::string> value;
        std::optional<std::string> quote;
        bool structured;
    };
    const Case cases[] = {
        {"backed, the page's own wording kept", cellOf("T1", "$1,299", "price:   $1,299"), "$1,299", "Price: $1,299", false},
        {"straight apostrophe and dash against curly ones", cellOf("T1", "aluminium", "it's made of aluminium - light"),
         "aluminium", "It’s made of aluminium – light", false},
        {"number with and without commas", cellOf("T1", "1,299", "price: 1299"), "1,299", "price: 1299", true},
        {"a number the quote lacks", cellOf("T1", "$999", "Price: $1,299"), std::nullopt, std::nullopt, false},
        {"one word contained", cellOf("T1", "Silver", "Silver"), "Silver", "Silver", false},
        {"one word not contained", cellOf("T1", "Aluminium", "Silver"), std::nullopt, std::nullopt, false},
        {"Not stated in any case", cellOf("T1", "NOT STATED", "Silver"), std::nullopt, std::nullopt, false},
        {"Not stated with a period is searched", cellOf("T1", "Not stated.", "Colour Silver today"), std::nullopt, std::nullopt, false},
        {"quote spanning two lines", cellOf("T1", "Silver", "Colour Silver Battery 18"), std::nullopt, std::nullopt, false},
        {"quote only in structured data", cellOf("T1", "Acme", "brand: Acme"), "Acme", "brand: Acme", true},
        {"quote from another tab's page", cellOf("T1", "$999", "Price $999"), std::nullopt, std::nullopt, false},
        {"null quote", cellOf("T1", "$1,299", nullptr), std::nullopt, std::nullopt, false},
    };
    for (const auto& [name, t1, value, quote, structured] : cases) {
        Json row = rowOf("Row", Json::array({t1, cellOf("T2", "$999", "Price $999"), cellOf("T2", "x", "y")}));
        Json answer{{"rows", Json::array({row})}, {"subject", "Laptops"}};
        auto result = validate(answer.dump(), kTabs);
        if (!value) {
            EXPECT_TRUE(std::holds_alternative<Failure>(result)) << name << ": the row keeps one value and is dropped";
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<Answer>(result)) << name;
        const auto& cell = std::get<Answer>(result).rows.at(0).cells.at(0);
        EXPECT_EQ(cell.value, value) << name;
        EXPECT_EQ(cell.quote, quote) << name;
        EXPECT_EQ(cell.structured, structured) << name;
    }
}

TEST(ComparisonAnswer, RepairsRowsLabelsAndCells) {
    Json rows = Json::array();
    rows.push_back(rowOf("Price", Json::array({cellOf("T1", "$1,299", "Price: $1,299")})));  // dropped: one value
    rows.push_back(goodRow("price "));  // same label as a dropped row
    rows.push_back(rowOf("  Colour\nof  body ", Json::array({cellOf("T2", "Space Grey", "Colour Space Grey"),
                                                             cellOf("T2", "Blue", "Colour Space Grey"), cellOf("T9", "x", "y"),
                                                             cellOf("T1", "Silver", "Colour Silver")})));
    rows.push_back(rowOf(std::string(40, 'L'), goodRow()["cells"]));
    rows.push_back("not a row");
    Answer answer = valid({{"rows", rows}});
    EXPECT_EQ(labels(answer), (std::vector<std::string>{"Colour of body", std::string(32, 'L')}));
    const auto& colour = answer.rows[0].cells;
    ASSERT_EQ(colour.size(), 2u);
    EXPECT_EQ(colour[0].tab, "T1") << "cells in sent order";
    EXPECT_EQ(colour[1].value, "Space Grey") << "the first cell of a tab wins";

    Json twelve = Json::array();
    for (int i = 0; i < 12; ++i) twelve.push_back(goodRow("Row " + std::to_string(i)));
    EXPECT_EQ(valid({{"rows", twelve}}).rows.size(), 10u);
}

TEST(ComparisonAnswer, SubjectAndSummary) {
    struct Case {
        const char* name;
        Json subject;
        Json summary;
        std::string wantSubject;
        std::optional<std::string> wantSummary;
    };
    const std::string words22 = "One two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen "
                                "seventeen eighteen nineteen twenty twentyone twentytwo";
    const Case cases[] = {
        {"cut to four words", "Gaming laptops\nunder two thousand", "Store costs $999, Shop $1,299.",
         "Gaming laptops under two", "Store costs $999, Shop $1,299."},
        {"missing subject", nullptr, nullptr, "Compared pages", std::nullopt},
        {"blank subject", "  ", 3, "Compared pages", std::nullopt},
        {"22 words", "x", words22, "x", words22},
        {"23 words", "x", words22 + " more", "x", std::nullopt},
        {"an invented number", "x", "T1 is 16 per cent dearer.", "x", std::nullopt},
        {"a number of a compared page's name", "x", "The Shop X15 costs $1,299.", "x", "The Shop X15 costs $1,299."},
    };
    for (const auto& [name, subject, summary, wantSubject, wantSummary] : cases) {
        Json object{{"rows", Json::array({goodRow()})}};
        if (!subject.is_null()) object["subject"] = subject;
        if (!summary.is_null()) object["summary"] = summary;
        Answer answer = valid(object);
        EXPECT_EQ(answer.subject, wantSubject) << name;
        EXPECT_EQ(answer.summary, wantSummary) << name;
    }
}

TEST(ComparisonAnswer, NormalisedFormMapsBackToTheInput) {
    Normalized form = normalized("  A’b \n\t—É ");
    EXPECT_EQ(form.text, "a'b -é");
    EXPECT_EQ(form.map, (std::vector<std::size_t>{2, 3, 4, 5, 8, 9}));
    EXPECT_EQ(normalized(" \n ").text, "");

    // A combining mark after a tab stands alone in the input, but joins the space it becomes.
    Normalized marked = normalized("Plan\t\u0301$40 per month");
    EXPECT_EQ(marked.text, "plan \u0301$40 per month");
    EXPECT_EQ(marked.starts.size(), marked.map.size());
    EXPECT_EQ(locate("$40 per month", "Plan\t\u0301$40 per month"), (Located{"$40 per month", false}));
    EXPECT_EQ(locate("plan", "Plan\t\u0301$40 per month"), (Located{"Plan", false}));
}

TEST(ComparisonAnswer, RefreshDiffMarksChangedCellsByTabID) {
    auto tab = [](const char* ref, const char* id) { return Comparison::Tab{.ref = ref, .tabID = id}; };
    auto cell = [](const char* ref, std::optional<std::string> value) { return Comparison::Cell{.tab = ref, .value = value}; };
    const std::vector<Comparison::Tab> before{tab("T1", "A"), tab("T2", "B")};
    const std::vector<Comparison::Tab> after{tab("T1", "B"), tab("T2", "A"), tab("T3", "C")};  // order changed, C is new
    const std::vector<Comparison::Row> previous{
        {"Memory", {cell("T1", "16 GB"), cell("T2", "8 GB")}},
        {"Price", {cell("T1", "$999"), cell("T2", std::nullopt)}},
    };
    auto result = diff({{"memory", {cell("T1", "8  gb"), cell("T2", "32 GB"), cell("T3", "4 GB")}},
                        {"PRICE", {cell("T1", "$1"), cell("T2", "$899")}},
                        {"Weight", {cell("T1", "1 kg")}}},
                       previous, after, before);
    EXPECT_EQ(result.changes, 2);
    EXPECT_EQ(result.rows[0].cells[0].previous, std::nullopt) << "8 GB and 8  gb are equal";
    EXPECT_EQ(result.rows[0].cells[1].previous, "16 GB") << "T2 now is tab A, which was T1";
    EXPECT_EQ(result.rows[0].cells[2].previous, std::nullopt) << "a tab added since is never marked";
    EXPECT_EQ(result.rows[1].cells[0].previous, std::nullopt) << "tab B had no value before";
    EXPECT_EQ(result.rows[1].cells[1].previous, "$999") << "a relabelled row still matches";
}

}  // namespace
}  // namespace vesk::tab_comparison
