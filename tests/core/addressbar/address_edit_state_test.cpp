#include <gtest/gtest.h>

#include "core/addressbar/address_edit_state.h"

namespace vesk {
namespace {

// Completes "git" to "github.com" and counts how often it was asked.
struct Completer {
    int asked = 0;
    AddressEditState::Complete function() {
        return [this](const std::string& text) -> std::optional<InlineCompletion> {
            ++asked;
            std::string site = "github.com";
            if (!site.starts_with(text)) return std::nullopt;
            return InlineCompletion{site.substr(text.size()), "https://github.com/"};
        };
    }
};

TEST(AddressEditState, CompletionIsOfferedOnlyWhenTypingAtTheEnd) {
    Completer completer;
    AddressEditState state;
    EXPECT_TRUE(state.edited("gi", {2, 0}, false, false, completer.function()));
    EXPECT_EQ(state.display(), "github.com");
    EXPECT_EQ(state.selection(), (TextRange{2, 8}));
    // Typing the next letter of the completion continues it.
    EXPECT_TRUE(state.edited("git", {3, 0}, false, false, completer.function()));
    EXPECT_EQ(state.completion->suffix, "hub.com");

    struct Case {
        std::string text;
        TextRange selection;
        bool composing, deleting;
    };
    for (const Case& each : std::vector<Case>{{"gith", {2, 0}, false, false},
                                             {"gith", {0, 4}, false, false},
                                             {"", {0, 0}, false, false},
                                             {"gith", {4, 0}, false, true},
                                             {"gith", {4, 0}, true, false}}) {
        AddressEditState other{"git", InlineCompletion{"hub.com", "https://github.com/"}, std::nullopt};
        int before = completer.asked;
        EXPECT_FALSE(other.edited(each.text, each.selection, each.composing, each.deleting, completer.function()));
        EXPECT_EQ(completer.asked, before);
        EXPECT_EQ(other.typed, each.composing ? "git" : each.text);
    }
    AddressEditState same{"git", std::nullopt, std::nullopt};
    EXPECT_FALSE(same.edited("git", {3, 0}, false, false, completer.function()));
}

TEST(AddressEditState, PreviewsAndSettling) {
    AddressEditState state{"git", InlineCompletion{"hub.com", "https://github.com/"}, std::nullopt};
    state.preview = "gitlab.com/explore";
    EXPECT_EQ(state.display(), "gitlab.com/explore");
    EXPECT_EQ(state.selection(), (TextRange{18, 0}));
    EXPECT_FALSE(state.settle());
    state.preview.reset();
    EXPECT_TRUE(state.settle());
    EXPECT_EQ(state.typed, "github.com");
    EXPECT_FALSE(state.completion);
}

TEST(EditableOffsets, UTF16AndCharacters) {
    std::string text = "a\u00e9\U0001F600b";  // a, é, an emoji (two UTF-16 units), b
    EXPECT_EQ(editable_offsets::utf16Length(text), 5u);
    struct Case {
        std::size_t utf16, characters;
    };
    for (Case each : std::vector<Case>{{0, 0}, {2, 2}, {3, 2}, {4, 3}, {5, 4}, {9, 4}}) {
        EXPECT_EQ(editable_offsets::characters(text, each.utf16), each.characters) << each.utf16;
    }
    EXPECT_EQ(editable_offsets::utf16(text, 3), 4u);
}

}  // namespace
}  // namespace vesk
