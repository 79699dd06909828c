#pragma once
// The rows of the address field's suggestion list, built from typed text and the candidates the
// field gathered: the direct action first, then tabs, dev servers, bookmarks, history and the
// engine's suggestions, each with a cap and a share of the 8 rows. Pure; main thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/addressbar/address_history_index.h"
#include "core/browser/session_records.h"
#include "core/search/opensearch.h"
#include "core/search/search_engine.h"

namespace vesk {

struct AddressSuggestion {
    enum class Kind {
        open,
        search,
        switchToTab,
        bookmark,
        history,
        suggestion,
        sendAsTask,
        devServer,
        addSearchEngine
    };
    // A byte range [first, second) of the title.
    using Range = std::pair<std::size_t, std::size_t>;

    Kind kind = Kind::search;
    // The address (open, bookmark, history, devServer), the text (search, suggestion,
    // sendAsTask), the tab id (switchToTab) or the engine description's address (addSearchEngine).
    std::string payload;
    std::string title;
    std::string detail;
    std::vector<Range> matched;
    std::optional<std::string> faviconAddress;
    std::optional<std::string> sealProject;
    std::optional<std::string> sealKey;

    std::string id() const;
    // What the field shows while the row is highlighted; none keeps the typed text.
    std::optional<std::string> fillText() const;
    // An address as the field shows it: without "https://", and without the "/" of a bare host.
    static std::string fill(std::string_view address);

    bool operator==(const AddressSuggestion&) const = default;
};

struct AddressSuggestions {
    struct Tab {
        std::string id;
        std::string title;
        std::string url;
        std::optional<std::string> group;
    };
    struct Page {
        std::string title;
        std::string url;
    };
    struct Server {
        int port = 0;
        std::string command;
        std::optional<std::string> projectName;
        std::optional<std::string> projectPath;
        std::string url() const { return "http://localhost:" + std::to_string(port) + "/"; }
    };
    struct Inputs {
        std::string query;
        std::vector<Tab> tabs;
        std::vector<Bookmark> bookmarks;
        std::vector<Page> history;  // best first
        std::optional<std::string> activeTabID;
        std::vector<Server> servers;
        std::vector<std::string> searchSuggestions;
        std::optional<InlineCompletion> completion;
        SearchEngine engine = SearchEngine::google;
        // The engine whose keyword starts the query; the engine the page offers, not added yet.
        std::optional<std::string> keywordEngine;
        std::optional<SearchEngineOffer> engineOffer;
    };

    static constexpr std::size_t kMaximumRows = 8;

    static std::vector<AddressSuggestion> make(const Inputs& inputs);
    // Three or more words that do not read as an address.
    static bool isTaskLike(std::string_view text);
    // Where each word of `words` occurs in `text`, ignoring case and diacritics, word by word.
    static std::vector<AddressSuggestion::Range> wordRanges(std::string_view text, std::string_view words);
};

}  // namespace vesk
