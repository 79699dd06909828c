#include "core/threads/comparison_record.h"

#include <functional>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/site/title_cleaner.h"
#include "core/transcripts/stored_json.h"

namespace vesk {
namespace {

std::string readUUID(const Json& in, std::string_view key) {
    auto id = normalizedUUID(stored::string(in, key));
    if (!id) stored::fail(in, "\"" + std::string(key) + "\" is not a UUID");
    return *id;
}

template <class T>
void putOptional(Json& out, const char* key, const std::optional<T>& value) {
    if (value) out[key] = *value;
}

// "\" and "|" escaped, line feeds turned into spaces: one table cell's text.
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '|') out += '\\';
        out += c == '\n' ? ' ' : c;
    }
    return out;
}

std::optional<std::string_view> parsedURL(const std::string& url) {
    if (url.empty() || !g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr)) return std::nullopt;
    return url;
}

}  // namespace

const Comparison::Cell* Comparison::Row::cell(std::string_view ref) const {
    for (const auto& candidate : cells)
        if (candidate.tab == ref) return &candidate;
    return nullptr;
}

std::vector<Comparison::Tab> Comparison::columns() const {
    std::vector<Tab> out;
    for (const auto& each : tabs)
        if (!each.isLeftOut()) out.push_back(each);
    return out;
}

std::vector<Comparison::Tab> Comparison::readTabs() const {
    std::vector<Tab> out;
    for (const auto& each : columns())
        if (!each.failed) out.push_back(each);
    return out;
}

const Comparison::Tab* Comparison::tab(std::string_view ref) const {
    for (const auto& each : tabs)
        if (each.ref == ref) return &each;
    return nullptr;
}

std::string Comparison::markdown() const {
    const auto shown = columns();
    auto line = [&](std::string_view first, const std::function<std::string(const Tab&)>& text) {
        std::string out = first.empty() ? "| | " : "| " + std::string(first) + " | ";
        for (std::size_t i = 0; i < shown.size(); ++i) out += (i > 0 ? " | " : "") + escaped(text(shown[i]));
        return out + " |";
    };
    std::string text = line("", [](const Tab& column) { return TitleCleaner::clean(column.title, parsedURL(column.url)); });
    text += "\n|---|";
    for (std::size_t i = 0; i < shown.size(); ++i) text += "---|";
    for (const auto& row : rows) {
        text += "\n" + line(escaped(row.label), [&](const Tab& column) {
            const Cell* found = row.cell(column.ref);
            return found && found->value ? *found->value : std::string("Not stated");
        });
    }
    return text;
}

void to_json(Json& out, const Comparison::Tab& tab) {
    out = Json{{"ref", tab.ref}, {"tabID", tab.tabID}, {"url", tab.url}, {"title", tab.title}, {"failed", tab.failed}};
    putOptional(out, "leftOut", tab.leftOut);
}

void from_json(const Json& in, Comparison::Tab& tab) {
    stored::object(in);
    tab.ref = stored::string(in, "ref");
    tab.tabID = readUUID(in, "tabID");
    tab.url = stored::string(in, "url");
    tab.title = stored::string(in, "title");
    tab.failed = stored::boolean(in, "failed");
    tab.leftOut.reset();
    if (const Json* leftOut = stored::optional(in, "leftOut")) {
        if (!leftOut->is_boolean()) stored::fail(*leftOut, "\"leftOut\" is not a boolean");
        tab.leftOut = leftOut->get<bool>();
    }
}

void to_json(Json& out, const Comparison::Cell& cell) {
    out = Json{{"tab", cell.tab}, {"structured", cell.structured}};
    putOptional(out, "value", cell.value);
    putOptional(out, "quote", cell.quote);
    putOptional(out, "previous", cell.previous);
}

void from_json(const Json& in, Comparison::Cell& cell) {
    stored::object(in);
    cell.tab = stored::string(in, "tab");
    cell.structured = stored::boolean(in, "structured");
    cell.value = stored::optionalString(in, "value");
    cell.quote = stored::optionalString(in, "quote");
    cell.previous = stored::optionalString(in, "previous");
}

void to_json(Json& out, const Comparison::Row& row) { out = Json{{"label", row.label}, {"cells", row.cells}}; }

void from_json(const Json& in, Comparison::Row& row) {
    stored::object(in);
    row.label = stored::string(in, "label");
    row.cells = stored::list<Comparison::Cell>(in, "cells");
}

void to_json(Json& out, const Comparison& comparison) {
    out = Json{{"id", comparison.id},     {"subject", comparison.subject},
               {"tabs", comparison.tabs}, {"leftOut", comparison.leftOut},
               {"rows", comparison.rows}, {"createdAt", stored::dateValue(comparison.createdAt)}};
    putOptional(out, "summary", comparison.summary);
    if (comparison.refreshedAt) out["refreshedAt"] = stored::dateValue(*comparison.refreshedAt);
    putOptional(out, "changes", comparison.changes);
    putOptional(out, "previous", comparison.previous);
}

void from_json(const Json& in, Comparison& comparison) {
    stored::object(in);
    comparison.id = readUUID(in, "id");
    comparison.subject = stored::string(in, "subject");
    comparison.summary = stored::optionalString(in, "summary");
    comparison.tabs = stored::list<Comparison::Tab>(in, "tabs");
    comparison.leftOut = stored::list<std::string>(in, "leftOut");
    comparison.rows = stored::list<Comparison::Row>(in, "rows");
    comparison.createdAt = stored::date(in, "createdAt");
    comparison.refreshedAt = stored::optionalDate(in, "refreshedAt");
    comparison.changes = stored::optionalInteger(in, "changes");
    comparison.previous.reset();
    if (stored::optional(in, "previous")) comparison.previous = stored::list<Comparison::Row>(in, "previous");
}

}  // namespace vesk
