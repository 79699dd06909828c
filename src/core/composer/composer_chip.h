#pragma once
// One piece of context under the composer's text, offered or attached: the page, its selection,
// its console errors, a dropped link or file, a set of tabs, a pointed element, or the pages the
// user read. A value; the composer keeps an ordered list of them.

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/composer/pointing.h"
#include "core/composer/reading_context.h"
#include "core/intelligence/model_input_filter.h"
#include "core/records/page_context.h"

namespace vesk {

class BrowserModel;

// A set of tabs attached to a task as one group.
struct ComposerAttachment {
    std::string title;
    std::vector<std::string> tabIDs;
    bool operator==(const ComposerAttachment&) const = default;
    // "1 tab · Title", "3 tabs · Title".
    std::string label() const;
    // The attached tabs' pages, each through the filter, folded into one context.
    void pageContext(BrowserModel& window, ModelInputFilter& filter,
                     std::function<void(std::optional<PageContext>)> done) const;
    // Several pages as one context: a numbered list of their titles, addresses and texts (each
    // text folded and cut to 2,400 characters), the whole text at most 16,000 characters.
    static PageContext combined(const std::vector<PageContext>& pages, const std::string& title, const std::string& firstURL);
};

struct ComposerChip {
    struct Link {
        std::string url;
        bool operator==(const Link&) const = default;
    };
    struct File {
        std::string path;
        bool operator==(const File&) const = default;
    };
    struct Page {
        bool operator==(const Page&) const = default;
    };
    struct Selection {
        bool operator==(const Selection&) const = default;
    };
    struct Console {
        bool operator==(const Console&) const = default;
    };
    using Kind = std::variant<Link, File, ComposerAttachment, PointedElement, ReadingOffer, Page, Selection, Console>;

    Kind kind;
    bool attached = false;
    std::string name;
    std::string detail;
    std::optional<std::string> pageURL;
    std::vector<std::string> payload;
    bool operator==(const ComposerChip&) const = default;

    template <class K>
    bool is() const { return std::holds_alternative<K>(kind); }
    template <class K>
    const K* as() const { return std::get_if<K>(&kind); }

    std::string id() const;
    std::string label() const;
    std::string offerLabel() const;

    static ComposerChip page(const std::optional<std::string>& url, const std::string& title);
    static ComposerChip selection(const std::string& text, const std::optional<std::string>& url);
    static ComposerChip tabs(const ComposerAttachment& attachment);
    static ComposerChip console(const std::vector<std::string>& lines, const std::string& pageURL, bool attached);
    static ComposerChip link(const std::string& url, const std::optional<std::string>& title);
    static ComposerChip file(const std::string& path, const std::string& home);
    static ComposerChip element(const PointedElement& element);
    static ComposerChip reading(const ReadingOffer& offer, bool attached);
    // "Issue #42", "Pull request #7", "Discussion #3" for GitHub pages; none otherwise.
    static std::optional<std::string> shortName(const std::optional<std::string>& url);
    // White space collapsed, cut to `limit` characters ending in "…".
    static std::string clip(std::string_view text, int limit);
    // "1 page you read", "3 pages you read".
    static std::string pagesYouRead(std::size_t count);
};

namespace composer_chips {

// The prompt text of the attached link, file and console chips.
std::string extraContext(const std::vector<ComposerChip>& chips, const std::string& pageURL, ModelInputFilter& filter);
// A task's context blocks in order, a blank line between them; empty ones left out.
std::string joinedContext(const std::vector<std::string>& blocks);
// The labels of the attached chips other than the reading chip, joined by ", ".
std::optional<std::string> attachmentLabel(const std::vector<ComposerChip>& chips);
// The sorted ids of the attached tabs, element, page and selection chips, joined by ",".
std::string pageKey(const std::vector<ComposerChip>& chips);
// Whether a text speaks of the page: a word "this" or "here".
bool mentionsPage(std::string_view text);

}  // namespace composer_chips
}  // namespace vesk
