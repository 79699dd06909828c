#include "core/threads/comparison_record.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <gtest/gtest.h>

namespace vesk {
namespace {

constexpr const char* kID = "5A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";

Comparison::Tab tab(const std::string& ref, const std::string& title, std::optional<bool> leftOut = std::nullopt,
                    bool failed = false) {
    return {ref, kID, "https://" + title + ".example/p", title, failed, leftOut};
}

Comparison::Cell cell(const std::string& ref, std::optional<std::string> value) {
    return {.tab = ref, .value = value, .quote = value};
}

Json storedComparison() {
    return Json::parse(R"({
      "id": "5a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", "subject": "Laptops", "createdAt": 787654321.5,
      "leftOut": [], "extra": 1,
      "tabs": [{"ref": "T1", "tabID": "5A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", "url": "https://a.example/",
                "title": "A", "failed": false}],
      "rows": [{"label": "Price", "cells": [{"tab": "T1", "structured": false}]}]
    })");
}

// Cells per row of `text` as GitHub's table extension reads it; empty when it is no table.
std::vector<int> tableCells(const std::string& text) {
    cmark_gfm_core_extensions_ensure_registered();
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT);
    cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension("table"));
    cmark_parser_feed(parser, text.data(), text.size());
    cmark_node* document = cmark_parser_finish(parser);
    std::vector<int> cells;
    cmark_node* table = cmark_node_first_child(document);
    if (table && std::string(cmark_node_get_type_string(table)) == "table") {
        for (cmark_node* row = cmark_node_first_child(table); row; row = cmark_node_next(row)) {
            int count = 0;
            for (cmark_node* each = cmark_node_first_child(row); each; each = cmark_node_next(each)) ++count;
            cells.push_back(count);
        }
    }
    cmark_node_free(document);
    cmark_parser_free(parser);
    return cells;
}

TEST(ComparisonRecord, ColumnsAndReadTabs) {
    Comparison comparison{.tabs = {tab("T1", "a"), tab("T2", "b", false), tab("T3", "c", true), tab("T4", "d", std::nullopt, true)}};
    std::vector<std::string> columns, read;
    for (const auto& each : comparison.columns()) columns.push_back(each.ref);
    for (const auto& each : comparison.readTabs()) read.push_back(each.ref);
    EXPECT_EQ(columns, (std::vector<std::string>{"T1", "T2", "T4"})) << "leftOut false is a column; failed stays one";
    EXPECT_EQ(read, (std::vector<std::string>{"T1", "T2"}));
}

TEST(ComparisonRecord, Markdown) {
    struct Case {
        const char* name;
        Comparison comparison;
        std::string markdown;
    };
    const Case cases[] = {
        {"values, a failed column and a missing cell",
         {.tabs = {tab("T1", "Shop"), tab("T2", "Store", std::nullopt, true), tab("T3", "Mart")},
          .rows = {{"Price", {cell("T1", "$899"), cell("T2", std::nullopt)}}}},
         "| | Shop | Store | Mart |\n|---|---|---|---|\n| Price | $899 | Not stated | Not stated |"},
        {"no columns",
         {.tabs = {tab("T1", "a", true), tab("T2", "b", true)}, .rows = {{"Price", {}}}},
         "| |  |\n|---|\n| Price |  |"},
        {"bars, backslashes and line feeds",
         {.tabs = {tab("T1", "A|B")}, .rows = {{"Two\nlines", {cell("T1", "a \\| b")}}}},
         "| | A\\|B |\n|---|---|\n| Two lines | a \\\\\\| b |"},
        {"the first cell of a tab wins",
         {.tabs = {tab("T1", "a")}, .rows = {{"Size", {cell("T1", "13 in"), cell("T1", "15 in")}}}},
         "| | a |\n|---|---|\n| Size | 13 in |"},
    };
    for (const auto& [name, comparison, markdown] : cases) EXPECT_EQ(comparison.markdown(), markdown) << name;
}

TEST(ComparisonRecord, MarkdownReadsAsATableOfColumnsPlusOneCells) {
    Comparison comparison{.tabs = {tab("T1", "Shop | Deals"), tab("T2", "Store"), tab("T3", "x", true)},
                          .rows = {{"Price \\| net", {cell("T1", "a \\| b \\"), cell("T2", "c|d\ne")}},
                                   {"Weight", {cell("T2", "1\\")}}}};
    EXPECT_EQ(tableCells(comparison.markdown()), (std::vector<int>{3, 3, 3}));
}

TEST(ComparisonRecord, ReadsAndWritesItsJSONForm) {
    auto comparison = storedComparison().get<Comparison>();
    EXPECT_EQ(comparison.id, kID);
    EXPECT_FALSE(comparison.summary || comparison.refreshedAt || comparison.changes || comparison.previous);
    EXPECT_FALSE(comparison.rows[0].cells[0].value || comparison.rows[0].cells[0].quote);
    Json written = comparison;
    for (const char* key : {"summary", "refreshedAt", "changes", "previous", "extra"}) EXPECT_FALSE(written.contains(key)) << key;
    EXPECT_FALSE(written["tabs"][0].contains("leftOut"));
    EXPECT_EQ(written["id"], kID);
    EXPECT_EQ(written.get<Comparison>(), comparison);

    comparison.summary = "A is lighter.";
    comparison.refreshedAt = dateFromSecondsSince2001(787654400);
    comparison.changes = 1;
    comparison.previous = comparison.rows;
    comparison.tabs[0].leftOut = false;
    comparison.rows[0].cells[0] = {"T1", "$1", "$1", true, "$2"};
    written = comparison;
    EXPECT_TRUE(written["changes"].is_number_integer());
    EXPECT_EQ(written["tabs"][0]["leftOut"], false);
    EXPECT_EQ(written.get<Comparison>(), comparison);
}

TEST(ComparisonRecord, AMissingRequiredKeyOrAWrongTypeFailsTheWholeComparison) {
    const std::vector<std::pair<const char*, std::function<void(Json&)>>> cases{
        {"no leftOut", [](Json& c) { c.erase("leftOut"); }},
        {"tab without failed", [](Json& c) { c["tabs"][0].erase("failed"); }},
        {"cell without structured", [](Json& c) { c["rows"][0]["cells"][0].erase("structured"); }},
        {"changes not whole", [](Json& c) { c["changes"] = 1.5; }},
        {"leftOut of numbers", [](Json& c) { c["leftOut"] = Json::array({1}); }},
        {"tab id not a uuid", [](Json& c) { c["tabs"][0]["tabID"] = "T1"; }},
        {"value not text", [](Json& c) { c["rows"][0]["cells"][0]["value"] = 3; }},
    };
    for (const auto& [name, damage] : cases) {
        Json stored = storedComparison();
        damage(stored);
        EXPECT_ANY_THROW(stored.get<Comparison>()) << name;
    }
    Json nulls = storedComparison();
    nulls["summary"] = nullptr;
    nulls["rows"][0]["cells"][0]["value"] = nullptr;
    EXPECT_NO_THROW(nulls.get<Comparison>()) << "null reads as absent";
}

}  // namespace
}  // namespace vesk
