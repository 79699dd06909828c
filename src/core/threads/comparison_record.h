#pragma once
// A tab comparison as stored inside its agent thread: the compared tabs (columns, in the order the
// user chose them) and the table the agent filled, each cell quoting its page. Reading is strict
// like the thread file: a missing required key or a wrong type throws a Json::exception.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/dates.h"
#include "core/base/json.h"

namespace vesk {

struct Comparison {
    struct Tab {
        std::string ref;  // "T1", "T2" …: how prompts, answers and cells name the tab
        std::string tabID;
        std::string url;
        std::string title;
        bool failed = false;
        std::optional<bool> leftOut;

        bool isLeftOut() const { return leftOut.value_or(false); }
        bool operator==(const Tab&) const = default;
    };
    struct Cell {
        std::string tab;
        std::optional<std::string> value;  // none: the page does not state it
        std::optional<std::string> quote;
        bool structured = false;
        std::optional<std::string> previous;
        bool operator==(const Cell&) const = default;
    };
    struct Row {
        std::string label;
        std::vector<Cell> cells;

        // The first cell of the tab `ref`.
        const Cell* cell(std::string_view ref) const;
        bool operator==(const Row&) const = default;
    };

    std::string id;
    std::string subject;
    std::optional<std::string> summary;
    std::vector<Tab> tabs;
    std::vector<std::string> leftOut;  // site names of the tabs withheld at the last run
    std::vector<Row> rows;
    Date createdAt{};
    std::optional<Date> refreshedAt;
    std::optional<std::int64_t> changes;
    std::optional<std::vector<Row>> previous;

    // The tabs not left out: the table's columns, failed ones included.
    std::vector<Tab> columns() const;
    // The columns whose page was read.
    std::vector<Tab> readTabs() const;
    // The first tab with that ref.
    const Tab* tab(std::string_view ref) const;
    // The table as Markdown; an unstated value reads "Not stated".
    std::string markdown() const;
    bool operator==(const Comparison&) const = default;
};

void to_json(Json& out, const Comparison::Tab& tab);
void from_json(const Json& in, Comparison::Tab& tab);
void to_json(Json& out, const Comparison::Cell& cell);
void from_json(const Json& in, Comparison::Cell& cell);
void to_json(Json& out, const Comparison::Row& row);
void from_json(const Json& in, Comparison::Row& row);
void to_json(Json& out, const Comparison& comparison);
void from_json(const Json& in, Comparison& comparison);

}  // namespace vesk
