#pragma once
// What the agent is asked for a comparison table: the rules, the pages as untrusted blocks and
// the JSON Schema of the answer.

#include <string>
#include <string_view>
#include <vector>

namespace vesk::tab_comparison {

// One page as it is sent; validation looks quotes up in the same text.
struct SentTab {
    std::string ref;
    std::string title;
    std::string url;
    std::string text;
    bool operator==(const SentTab&) const = default;
};

std::string prompt(const std::vector<SentTab>& tabs);

// The answer's schema, one line of 625 characters.
std::string_view answerSchema();

}  // namespace vesk::tab_comparison
