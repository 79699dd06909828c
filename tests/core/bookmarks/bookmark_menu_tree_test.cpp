// The Bookmarks menu's tree and titles.

#include <gtest/gtest.h>

#include "core/bookmarks/bookmark_menu_tree.h"

namespace vesk {
namespace {

Bookmark mark(const std::string& id, std::optional<std::string> folder, std::string title = "T") {
    return {id, std::move(title), "https://" + id + ".example/", std::move(folder), std::nullopt};
}

// The tree as text: folders with their items, nested by indentation.
void describe(const BookmarkMenuTree::Folder& folder, const std::string& indent, std::string& out) {
    out += indent + "[" + folder.name + "|" + folder.id + "]";
    for (const auto& item : folder.items) out += " " + item.id;
    out += "\n";
    for (const auto& sub : folder.folders) describe(sub, indent + "  ", out);
}

std::string describe(const BookmarkMenuTree& tree) {
    std::string out;
    for (const auto& item : tree.items) out += item.id + " ";
    out += "\n";
    for (const auto& folder : tree.folders) describe(folder, "", out);
    return out;
}

TEST(BookmarkMenuTree, FoldersInOrderOfFirstAppearance) {
    struct Case {
        const char* name;
        std::vector<Bookmark> bookmarks;
        const char* tree;
    };
    const Case cases[] = {
        {"none", {}, "\n"},
        {"B, then A, then B › C",
         {mark("b", "B"), mark("a", "A"), mark("c", "B \u203A C"), mark("t", std::nullopt)},
         "t \n[B|B] b\n  [C|B \u203A C] c\n[A|A] a\n"},
        {"case makes two folders, outer blanks one", {mark("1", "Work"), mark("2", "work"), mark("3", " Work ")},
         "\n[Work|Work] 1 3\n[work|work] 2\n"},
        {"only separators is the top level", {mark("s", " \u203A  \u203A ")}, "s \n"},
        {"a line break at a name's end is kept", {mark("n", "Work\n")}, "\n[Work\n|Work\n] n\n"},
        {"\"_\" as written", {mark("u", "a_b")}, "\n[a_b|a_b] u\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(BookmarkMenuTree::make(c.bookmarks)), c.tree) << c.name;
}

// A level in the order shown: bookmarks by id, folders in brackets with their own lines, "|" a
// separator.
template <typename Level>
std::string shownOrder(const Level& level) {
    using Kind = BookmarkMenuTree::Slot::Kind;
    std::string out;
    for (const auto& slot : level.order) {
        if (!out.empty()) out += " ";
        if (slot.kind == Kind::separator) out += "|";
        else if (slot.kind == Kind::item) out += level.items.at(slot.index).id;
        else out += "[" + level.folders.at(slot.index).name + ": " + shownOrder(level.folders.at(slot.index)) + "]";
    }
    return out;
}

BookmarkPlace folderAfter(std::string path, std::optional<std::string> after) {
    return {false, std::move(path), std::move(after), std::nullopt, std::nullopt};
}

BookmarkPlace separatorAfter(std::optional<std::string> folder, std::optional<std::string> after) {
    return {true, std::move(folder), std::move(after), std::nullopt, std::nullopt};
}

TEST(BookmarkMenuTree, KeepsTheStoredOrderOfFoldersBookmarksAndSeparators) {
    struct Case {
        const char* name;
        std::vector<Bookmark> bookmarks;
        std::vector<BookmarkPlace> places;
        const char* shown;
    };
    const std::vector<Bookmark> marks{mark("a", std::nullopt), mark("f", "F"), mark("b", std::nullopt),
                                      mark("g", "F \u203A G"), mark("h", "F")};
    const Case cases[] = {
        {"a folder with no place after the bookmarks", marks, {}, "a b [F: f h [G: g]]"},
        {"a folder before them all", marks, {folderAfter("F", std::nullopt)}, "[F: f h [G: g]] a b"},
        {"a folder between two bookmarks, its subfolder between its own",
         marks,
         {folderAfter("F", "a"), folderAfter("F \u203A G", "f")},
         "a [F: f [G: g] h] b"},
        {"separators where they stand, at the top and inside a folder",
         marks,
         {separatorAfter(std::nullopt, "a"), folderAfter("F", "b"), separatorAfter("F", "f")},
         "a | b [F: f | h [G: g]]"},
        {"a folder that follows a bookmark gone from there goes last",
         marks,
         {folderAfter("F", "gone")},
         "a b [F: f h [G: g]]"},
        {"a place of a folder with no bookmark shows nothing",
         marks,
         {folderAfter("Empty", "a")},
         "a b [F: f h [G: g]]"},
    };
    for (const auto& c : cases) {
        BookmarkCollection collection{c.bookmarks, {"Empty"}, c.places};
        EXPECT_EQ(shownOrder(BookmarkMenuTree::make(collection)), c.shown) << c.name;
    }
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(BookmarkMenuTree, Titles) {
    struct Case {
        const char* name;
        std::string title;
        std::string url;
        std::string shown;
    };
    const std::string seventy(70, 'x');
    const Case cases[] = {
        {"trimmed", "  Name \n", "https://a.example/", "Name"},
        {"blank shows the address without schemes", " ", "https://a.example/?next=http://b.example/", "a.example/?next=b.example/"},
        {"70 characters stay", seventy, "https://a.example/", seventy},
        {"71 characters are cut to 69 and an ellipsis", seventy + "y", "https://a.example/", std::string(69, 'x') + "\u2026"},
        {"characters, not bytes", repeated("\u00E9", 71), "u", repeated("\u00E9", 69) + "\u2026"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BookmarkMenuTree::title({"id", c.title, c.url, std::nullopt, std::nullopt}), c.shown) << c.name;
    }
}

}  // namespace
}  // namespace vesk
