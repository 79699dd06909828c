/*
 * Turns links, files, pages, selections and tab groups into chips, and attached chips into the
 * text and labels that go with a task. The factories fix a chip's name, detail and payload once;
 * ids and labels are worked out from those on demand. A tab group is read one page after another,
 * each page passing the input filter before `combined` folds the kept ones into a single bounded
 * context. The functions in `composer_chips` work on the whole list and mostly look at attached
 * chips only.
 */
#include "core/composer/composer_chip.h"

#include <algorithm>
#include <memory>
#include <ranges>
#include <span>
#include <utility>

#include <glib.h>

#include "core/browser/browser_model.h"
#include "core/composer/console_watch.h"
#include "core/site/title_cleaner.h"
#include "core/text/graphemes.h"
#include "core/text/join.h"
#include "core/text/split.h"
#include "core/text/unicode.h"
#include "core/wording/path_format.h"

namespace vesk {
namespace {

struct Parts {
    std::string host, path;
};

// Gives nothing for an address GLib cannot parse and an empty string for a missing host. The
// strings belong to the parsed address, so they are copied before it is released.
std::optional<Parts> partsOf(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return std::nullopt;
    Parts parts;
    if (const char* host = g_uri_get_host(uri)) parts.host = host;
    if (const char* path = g_uri_get_path(uri)) parts.path = path;
    g_uri_unref(uri);
    return parts;
}

// Only exactly one takes the singular: 0 gives "0 tabs", 1 gives "1 tab".
std::string count(std::size_t n, const char* one, const char* many) {
    return n == 1 ? std::string("1 ") + one : std::to_string(n) + " " + many;
}

}  // namespace

std::string ComposerAttachment::label() const { return count(tabIDs.size(), "tab", "tabs") + " · " + title; }

namespace {

// Works together with `kText` in `combined`, which cuts the folded text at the same number. If
// `kText` were smaller than this, the fullness test could never succeed and every tab would be
// read and counted.
constexpr std::size_t kAttachedText = 16'000;

// What a model may see of one attached page, counted once under task context: nothing of a
// private page, the address without query and fragment and the title of a sensitive one.
std::optional<PageContext> judged(PageContext page, ModelInputFilter& filter) {
    if (page.isPrivate.value_or(false)) {
        filter.record(ModelInputSite::taskContext, 1);
        return std::nullopt;
    }
    if (page.isSensitive.value_or(false) || filter.detector().isSensitive(page.url)) {
        filter.record(ModelInputSite::taskContext, 1);
        // Starts from an empty context and copies single fields, so the text, the selection and
        // anything not named here stay behind.
        PageContext reduced{.url = ModelInputFilter::withoutQuery(page.url), .title = page.title};
        reduced.textUnavailable = page.textUnavailable;
        reduced.isSensitive = page.isSensitive;
        reduced.isPrivate = page.isPrivate;
        reduced.textWithheld = true;
        return reduced;
    }
    filter.record(ModelInputSite::taskContext, 0);
    return page;
}

}  // namespace

// Reads the tabs in the order of `tabIDs` and calls `done` once, with nothing if no page could be
// kept. Both the window's tabs and the filter are used between reads, so the filter has to live
// until the reading ends.
void ComposerAttachment::pageContext(BrowserModel& window, ModelInputFilter& filter,
                                     std::function<void(std::optional<PageContext>)> done) const {
    struct Reading {
        // Weak, so a tab closed while earlier ones are being read can go away; its turn is then
        // skipped.
        std::vector<std::weak_ptr<BrowserTab>> tabs;
        std::size_t next = 0;
        std::vector<PageContext> kept;
        std::string title;
        ModelInputFilter* filter = nullptr;
        std::function<void(std::optional<PageContext>)> done;
        std::function<void()> step;
    };
    auto reading = std::make_shared<Reading>();
    for (const auto& id : tabIDs) {
        auto tab = window.tab(id);
        // Unknown ids and tabs without an address are left out before the reading starts.
        if (tab && !tab->url.get().empty()) reading->tabs.push_back(tab);
    }
    reading->title = title;
    reading->filter = &filter;
    reading->done = std::move(done);
    auto finish = [](Reading& r) {
        // Taking the callback out first makes delivery happen once, and the emptied `done` tells a
        // late answer to stop.
        auto deliver = std::exchange(r.done, nullptr);
        if (!deliver) return;
        if (r.kept.empty()) return deliver(std::nullopt);
        // The address comes from the first page whose text was not withheld. With a withheld page
        // followed by an open one, the second supplies it; if all were withheld, the last one
        // does.
        auto first = std::ranges::find_if(r.kept, [](const PageContext& p) { return !p.textWithheld.value_or(false); });
        const std::string& url = first != r.kept.end() ? first->url : r.kept.back().url;
        deliver(combined(r.kept, r.title, url));
    };
    // One tab at a time, and none once the folded text is full, so only pages that go out are
    // counted. A read in flight keeps the reading alive; the step itself holds it weakly.
    reading->step = [weak = std::weak_ptr<Reading>(reading), finish] {
        auto held = weak.lock();
        if (!held) return;
        Reading& r = *held;
        // Measured on the real folded text, headings included, rather than on a sum of page
        // lengths. The address plays no part in it, hence the empty string.
        const bool full = !r.kept.empty() && graphemes::count(combined(r.kept, r.title, "").text) >= kAttachedText;
        if (full || r.next == r.tabs.size()) return finish(r);
        auto tab = r.tabs[r.next++].lock();
        if (!tab) return r.step();
        auto judge = [held](PageContext page) {
            if (!held->done) return;
            // A private page leaves nothing to keep, but the reading still moves on to the next
            // tab.
            if (auto kept = judged(std::move(page), *held->filter)) held->kept.push_back(std::move(*kept));
            held->step();
        };
        // A tab that has no web view goes through the same judgement with its stored address and
        // title, so a sensitive address is shortened there too.
        if (tab->webView)
            tab->webView->pageContext(2.0, judge);
        else
            judge(PageContext{tab->url.get(), tab->title.get(), "", "", true, {}, {}, {}});
    };
    // The local pointer keeps the reading alive through this first step; afterwards only the
    // pending page read does.
    reading->step();
}

// Folds pages into one text of at most `kText` graphemes, each page giving at most `kPageText` of
// its own. With short headings, six full pages take a little over 14,400; the seventh passes
// 16,000, which ends the loop, and the final cut trims it. The title and the opening line still
// count all the pages handed in.
PageContext ComposerAttachment::combined(const std::vector<PageContext>& pages, const std::string& title,
                                        const std::string& firstURL) {
    constexpr std::size_t kPageText = 2'400;
    constexpr std::size_t kText = 16'000;
    PageContext out{.url = firstURL,
                    .title = title + " · " + std::to_string(pages.size()) + (pages.size() == 1 ? " tab" : " tabs")};
    std::string text = "The user attached " + std::to_string(pages.size()) + (pages.size() == 1 ? " open tab" : " open tabs") +
                       " from the group \"" + title + "\".\n";
    std::size_t length = graphemes::count(text);
    for (std::size_t i = 0; i < pages.size() && length < kText; ++i) {
        const PageContext& page = pages[i];
        // A page without a title uses its address as heading, so the address then appears twice.
        std::string piece = "\n[" + std::to_string(i + 1) + "] " + (page.title.empty() ? page.url : page.title) + "\n" + page.url + "\n";
        // A selection replaces the page's text entirely; the two are not combined.
        std::string folded = unicode::collapsedWhiteSpace(page.selection.empty() ? page.text : page.selection);
        piece += folded.empty() ? "(Only the address and title are available.)\n"
                                : std::string(graphemes::prefix(folded, kPageText)) + "\n";
        length += graphemes::count(piece);
        text += piece;
    }
    out.text = graphemes::prefix(text, kText);
    return out;
}

// List code finds duplicates by this id. Links, files and elements are told apart by their
// payload, while the other kinds have one fixed id each, whatever they hold.
std::string ComposerChip::id() const {
    return std::visit(
        [](const auto& payload) -> std::string {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, Link>) return "link:" + payload.url;
            if constexpr (std::is_same_v<T, File>) return "file:" + payload.path;
            if constexpr (std::is_same_v<T, ComposerAttachment>) return "tabs";
            if constexpr (std::is_same_v<T, PointedElement>) return "element:" + payload.id;
            if constexpr (std::is_same_v<T, ReadingOffer>) return "reading";
            if constexpr (std::is_same_v<T, Page>) return "page";
            if constexpr (std::is_same_v<T, Selection>) return "selection";
            return "console";
        },
        kind);
}

std::string ComposerChip::pagesYouRead(std::size_t pages) { return count(pages, "page", "pages") + " you read"; }

std::string ComposerChip::label() const {
    // A link shows its title when it has one and its short name, host or address otherwise.
    if (is<Link>()) return detail.empty() ? name : detail;
    if (is<File>()) return name;
    if (auto tabs = as<ComposerAttachment>()) return tabs->label();
    if (is<PointedElement>()) return "Element · " + detail;
    if (auto offer = as<ReadingOffer>()) return pagesYouRead(offer->pages.size());
    if (is<Page>()) return "This page · " + detail;
    if (is<Selection>()) return "Selected text · " + detail;
    return "Console · " + detail;
}

std::string ComposerChip::offerLabel() const {
    if (auto offer = as<ReadingOffer>()) return label() + " " + offer->when;
    if (is<Page>()) return "This page";
    if (is<Selection>()) return "Selection";
    if (is<Console>()) return "Console · " + detail;
    return name;
}

ComposerChip ComposerChip::page(const std::optional<std::string>& url, const std::string& title) {
    ComposerChip chip{Page{}, false, shortName(url).value_or("This page"), "", url, {}};
    chip.detail = TitleCleaner::clean(title, url ? std::optional<std::string_view>(*url) : std::nullopt);
    // A title that is empty after cleaning gives way to the host; if the address cannot be parsed
    // either, the detail stays empty.
    if (chip.detail.empty() && url) {
        if (auto parts = partsOf(*url)) chip.detail = parts->host;
    }
    return chip;
}

ComposerChip ComposerChip::selection(const std::string& text, const std::optional<std::string>& url) {
    auto all = text::words(text);
    // Only the first 12 words are shown, so a 30-word selection displays 12, while the payload
    // keeps the whole text.
    std::string opening = text::join(std::span(all).first(std::min<std::size_t>(all.size(), 12)), " ");
    return ComposerChip{Selection{}, true, "Selection", "“" + opening + "”", url, {text}};
}

ComposerChip ComposerChip::tabs(const ComposerAttachment& attachment) {
    return ComposerChip{attachment, true, count(attachment.tabIDs.size(), "tab", "tabs"), attachment.title, std::nullopt, {}};
}

ComposerChip ComposerChip::console(const std::vector<std::string>& lines, const std::string& pageURL, bool attached) {
    return ComposerChip{Console{}, attached, "Console", count(lines.size(), "error", "errors"), pageURL, lines};
}

ComposerChip ComposerChip::link(const std::string& url, const std::optional<std::string>& title) {
    std::string name;
    if (auto shortened = shortName(url)) {
        name = *shortened;
    } else if (auto parts = partsOf(url); parts && !parts->host.empty()) {
        name = parts->host.starts_with("www.") ? parts->host.substr(4) : parts->host;
    } else {
        name = url;
    }
    std::string detail = title ? TitleCleaner::clean(*title, url) : "";
    return ComposerChip{Link{url}, true, name, detail, url, {}};
}

ComposerChip ComposerChip::file(const std::string& path, const std::string& home) {
    std::filesystem::path file(path);
    return ComposerChip{File{path}, true, file.filename().string(),
                        PathFormat::shortened(file.parent_path().string(), home), std::nullopt, {}};
}

ComposerChip ComposerChip::element(const PointedElement& element) {
    auto detail = pointed_element_prompt::chipDetail(element);
    std::optional<std::string> url;
    // An element without a page address gets no address at all, not an empty one.
    if (!element.pageURL.empty()) url = element.pageURL;
    return ComposerChip{element, true, "Element", detail.name + " · " + detail.place, url, {}};
}

ComposerChip ComposerChip::reading(const ReadingOffer& offer, bool attached) {
    return ComposerChip{offer, attached, pagesYouRead(offer.pages.size()), "", std::nullopt, {}};
}

// A GitHub path /owner/repo/issues/42 splits into four pieces and gives "Issue #42". Pieces after
// the number are ignored, so a sub-page of a pull request gets the same name as the request.
std::optional<std::string> ComposerChip::shortName(const std::optional<std::string>& url) {
    if (!url) return std::nullopt;
    auto parts = partsOf(*url);
    if (!parts || unicode::lowercased(parts->host) != "github.com") return std::nullopt;
    std::vector<std::string> pieces;
    // Empty pieces are dropped, which makes doubled and trailing slashes harmless. After a
    // trailing slash `start` equals the size, where `substr` is still valid and returns an empty
    // string.
    for (std::size_t start = 0; start <= parts->path.size();) {
        auto slash = parts->path.find('/', start);
        std::string piece = parts->path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!piece.empty()) pieces.push_back(piece);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (pieces.size() < 4) return std::nullopt;
    const std::string& number = pieces[3];
    // Any 18-digit number fits a `long long`, so with the digit check `std::stoll` cannot throw.
    if (number.empty() || number.size() > 18 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // The trip through a number removes leading zeros: "007" becomes "7".
    std::string plain = std::to_string(std::stoll(number));
    if (pieces[2] == "issues") return "Issue #" + plain;
    if (pieces[2] == "pull") return "Pull request #" + plain;
    if (pieces[2] == "discussions") return "Discussion #" + plain;
    return std::nullopt;
}

std::string ComposerChip::clip(std::string_view text, int limit) {
    std::string collapsed = unicode::collapsedWhiteSpace(text);
    // Has to come before the casts, which would turn a negative limit into a huge one.
    if (limit < 1) return "";
    if (graphemes::count(collapsed) <= static_cast<std::size_t>(limit)) return collapsed;
    // The ellipsis counts towards the limit: twelve graphemes with a limit of 10 become nine and
    // "…". Text of exactly the limit is returned whole.
    return std::string(graphemes::prefix(collapsed, static_cast<std::size_t>(limit - 1))) + "…";
}

namespace composer_chips {

// Only links, files and console lines add text here; other attached kinds are passed over. The
// console chip is also counted with the filter: 1 when a sensitive page address holds its lines
// back, 0 when they go out or there are none.
std::string extraContext(const std::vector<ComposerChip>& chips, const std::string& pageURL, ModelInputFilter& filter) {
    std::vector<std::string> pieces;
    for (const auto& chip : chips) {
        if (!chip.attached) continue;
        if (auto link = chip.as<ComposerChip::Link>()) {
            std::string line = "Attached link: " + link->url;
            if (!chip.detail.empty()) line += " (" + chip.detail + ")";
            pieces.push_back(line);
        } else if (auto file = chip.as<ComposerChip::File>()) {
            pieces.push_back("Attached file: " + file->path);
        } else if (chip.is<ComposerChip::Console>()) {
            if (chip.payload.empty()) {
                filter.record(ModelInputSite::taskContext, 0);
            } else if (filter.detector().isSensitive(pageURL)) {
                filter.record(ModelInputSite::taskContext, 1);
            } else {
                filter.record(ModelInputSite::taskContext, 0);
                pieces.push_back(console_watch::promptContext(chip.payload, pageURL));
            }
        }
    }
    return joinedContext(pieces);
}

std::string joinedContext(const std::vector<std::string>& blocks) {
    // Empty blocks are removed before joining, so they leave no extra blank lines.
    return text::join(blocks | std::views::filter([](const std::string& block) { return !block.empty(); }), "\n\n");
}

std::optional<std::string> attachmentLabel(const std::vector<ComposerChip>& chips) {
    std::string label;
    for (const auto& chip : chips) {
        // Reading offers are left out even when attached; if nothing else is attached the result
        // is none, not an empty label.
        if (!chip.attached || chip.is<ReadingOffer>()) continue;
        label += (label.empty() ? "" : ", ") + chip.label();
    }
    if (label.empty()) return std::nullopt;
    return label;
}

std::string pageKey(const std::vector<ComposerChip>& chips) {
    std::vector<std::string> ids;
    for (const auto& chip : chips) {
        if (!chip.attached) continue;
        if (chip.is<ComposerAttachment>() || chip.is<PointedElement>() || chip.is<ComposerChip::Page>() ||
            chip.is<ComposerChip::Selection>()) {
            ids.push_back(chip.id());
        }
    }
    // Sorting makes the key independent of the chips' order: selection, page and element a give
    // "element:a,page,selection" either way. Since it is built from ids, a change of page address
    // or selected text does not alter it.
    std::sort(ids.begin(), ids.end());
    std::string key;
    for (const auto& id : ids) key += (key.empty() ? "" : ",") + id;
    return key;
}

// Looks for "this" or "here" as whole words in any letter case. Letters collect into `word` and
// any other character ends it, so "here's" matches at the apostrophe while "thistle" does not.
bool mentionsPage(std::string_view text) {
    std::string lower = unicode::lowercased(text);
    std::string word;
    auto check = [&] {
        bool hit = word == "this" || word == "here";
        // Cleared on a miss as well, so the next word starts empty.
        word.clear();
        return hit;
    };
    const char* p = lower.data();
    const char* end = p + lower.size();
    while (p < end) {
        const char* start = p;
        gunichar c = g_utf8_get_char_validated(p, end - p);
        // An invalid or incomplete sequence ends the word and is passed one byte at a time.
        // `g_utf8_next_char` trusts the lead byte for the length, so on a cut-off sequence it
        // could step past `end`.
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            ++p;
            if (check()) return true;
            continue;
        }
        p = g_utf8_next_char(p);
        if (g_unichar_isalpha(c)) {
            word.append(start, p);
        } else if (check()) {
            return true;
        }
    }
    // The text may end in a letter, with nothing after it to trigger the check for the last word.
    return check();
}

}  // namespace composer_chips
}  // namespace vesk
