/*
 * Holds the value types of a parsed message: blocks, which have one kind and carry their text as a
 * single string, and runs, which are stretches of text sharing one set of style flags.
 */
#pragma once
// The blocks of an agent's Markdown message and the styled runs of a block's text.

#include <cstddef>
#include <optional>
#include <string>

namespace vesk {

struct MarkdownBlock {
    enum class Kind { paragraph, heading, listItem, quote, code, table, rule };

    // Fields that do not belong to the kind stay at their defaults in the factories below.
    // Equality and hashValue read all fields, so a stray value would make two like blocks differ.
    Kind kind = Kind::paragraph;
    std::string text;
    int level = 0;                        // heading: 1 to 6
    std::string marker;                   // listItem: "•", "3.", or empty for a continuation
    int depth = 0;                        // listItem
    std::optional<std::string> language;  // code

    static MarkdownBlock paragraph(std::string text) { return {Kind::paragraph, std::move(text)}; }
    static MarkdownBlock heading(int level, std::string text) { return {Kind::heading, std::move(text), level}; }
    static MarkdownBlock listItem(std::string marker, int depth, std::string text) {
        // The braces fill the fields in declaration order, so the unused level needs its 0 here,
        // and reordering the fields means changing the factories.
        return {Kind::listItem, std::move(text), 0, std::move(marker), depth};
    }
    static MarkdownBlock quote(std::string text) { return {Kind::quote, std::move(text)}; }
    static MarkdownBlock code(std::optional<std::string> language, std::string text) {
        return {Kind::code, std::move(text), 0, {}, 0, std::move(language)};
    }
    static MarkdownBlock table(std::string text) { return {Kind::table, std::move(text)}; }
    static MarkdownBlock rule() { return {Kind::rule}; }

    bool operator==(const MarkdownBlock&) const = default;
};

// Covers the same fields as ==, so equal blocks have equal hashes.
std::size_t hashValue(const MarkdownBlock& block);

struct MarkdownRun {
    std::string text;
    bool strong = false;
    bool emphasis = false;
    bool code = false;
    bool strikethrough = false;
    std::optional<std::string> link;

    // Leaves the text out, unlike ==, so that neighbouring runs of one style can be joined.
    bool sameStyle(const MarkdownRun& other) const {
        return strong == other.strong && emphasis == other.emphasis && code == other.code &&
               strikethrough == other.strikethrough && link == other.link;
    }
    bool operator==(const MarkdownRun&) const = default;
};

}  // namespace vesk
