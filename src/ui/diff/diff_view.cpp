/*
 * Builds the widgets for one file's diff and lays them out again when the diff or the set of
 * opened hunks changes. The constructor shows the plain diff from the cache first, then asks for
 * the emphasised one, whose callback swaps diff_ and goes through the same rebuild(). That method
 * counts the visible lines and picks either a widget per hunk part or one scrolled text view. A
 * non-null text_ marks the second layout, so clear() and buildLarge() must keep it true to what is
 * on screen.
 */
#include "ui/diff/diff_view.h"

#include <charconv>

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "core/diff/diff_cache.h"
#include "core/diff/line_text.h"
#include "ui/design/accessibility.h"
#include "ui/diff/diff_lines.h"
#include "ui/diff/diff_styles.h"
#include "ui/diff/diff_text_view.h"

namespace vesk {

DiffView::DiffView(Options options, std::set<std::string>& expandedHunks)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), options_(std::move(options)), expandedHunks_(expandedHunks) {
    diff_styles::install();
    add_css_class("vesk-diff");
    diff_ = DiffCache::shared().plain(options_.key, options_.parse);
    const std::string prefix = options_.key + "#";
    for (const auto& entry : expandedHunks_) {
        if (!entry.starts_with(prefix)) continue;
        std::string_view rest = std::string_view(entry).substr(prefix.size());
        int id = 0;
        auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), id);
        // The whole rest must be a number: with key "a", the entry "a#3" opens hunk 3, while
        // "a#3x" and "a#b#3" are skipped.
        if (error == std::errc() && end == rest.data() + rest.size()) opened_.insert(id);
    }
    rebuild();
    emphasis_ = DiffCache::shared().emphasized(options_.key, diff_, [this](const FileDiff& emphasized) {
        // An equal diff keeps the widgets already built.
        if (emphasized == diff_) return;
        diff_ = emphasized;
        rebuild();
    });
}

DiffView::~DiffView() {
    // The callback holds a bare `this`, so it is cancelled before the members go.
    emphasis_.cancel();
}

std::string DiffView::moreLabel(std::size_t hidden) {
    return "Show " + std::to_string(hidden) + " more " + (hidden == 1 ? "line" : "lines");
}

std::size_t DiffView::visibleCount(const DiffHunk& hunk) const {
    // With a cap of 5, a hunk of 12 lines counts 5 until it is opened; one of exactly 5 counts
    // whole and gets no button.
    if (!options_.lineCap || opened_.contains(hunk.id) || hunk.lines.size() <= *options_.lineCap)
        return hunk.lines.size();
    return *options_.lineCap;
}

void DiffView::openHunk(int id) {
    // The set is the caller's, held by reference, and must outlive this view.
    expandedHunks_.insert(options_.key + "#" + std::to_string(id));
    opened_.insert(id);
    rebuild();
}

void DiffView::clear() {
    while (auto* child = get_first_child()) remove(*child);
    // Removing the scroller lets go of the text view inside it; a stale pointer here would make
    // rebuild() call show() on it.
    text_ = nullptr;
}

void DiffView::rebuild() {
    std::size_t visible = 0;
    for (const auto& hunk : diff_.hunks) visible += visibleCount(hunk);
    // Headers don't count. Opening a hunk can cross the limit: 390 visible lines and 20 more make
    // 410, and the large view then shows all hunks uncapped.
    if (visible <= kRowLimit) {
        clear();
        buildRows();
    } else if (text_) {
        // Reusing the text view keeps its scroller in place when the emphasised diff arrives.
        text_->show(diff_);
    } else {
        clear();
        buildLarge();
    }
}

void DiffView::buildRows() {
    for (const auto& hunk : diff_.hunks) {
        auto* header = Gtk::make_managed<Gtk::Label>(
            drawnLineText(hunk.context.empty() ? hunk.header : hunk.header + " " + hunk.context));
        header->add_css_class("vesk-diff-hunk-header");
        header->set_xalign(0);
        header->set_single_line_mode(true);
        header->set_ellipsize(Pango::EllipsizeMode::END);
        accessibility::label(*header, "Lines " + hunk.header);
        append(*header);

        const std::size_t shown = visibleCount(hunk);
        std::vector<DiffLine> lines(hunk.lines.begin(), hunk.lines.begin() + static_cast<std::ptrdiff_t>(shown));
        if (!lines.empty()) append(*Gtk::make_managed<DiffLines>(std::move(lines)));

        if (shown < hunk.lines.size()) {
            auto* more = Gtk::make_managed<Gtk::Button>();
            auto* label = Gtk::make_managed<Gtk::Label>(moreLabel(hunk.lines.size() - shown));
            label->set_xalign(0);
            more->set_child(*label);
            more->add_css_class("vesk-diff-more");
            more->set_focus_on_click(false);
            more->signal_clicked().connect([this, id = hunk.id] { openHunk(id); });
            append(*more);
        }
    }
    if (options_.truncated) {
        auto* note = Gtk::make_managed<Gtk::Label>("The rest of this file\u2019s diff is not shown.");
        note->add_css_class("vesk-diff-truncated");
        note->set_xalign(0);
        append(*note);
    }
}

void DiffView::buildLarge() {
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->add_css_class("vesk-diff-large");
    scroller->set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::AUTOMATIC);
    scroller->set_has_frame(false);
    if (options_.fills) {
        scroller->set_vexpand(true);
    } else {
        const std::size_t rows = diff_.lineCount() + diff_.hunks.size();
        scroller->set_size_request(-1, static_cast<int>(std::min<std::size_t>(rows * 18 + 8, kLargeHeight)));
    }
    text_ = Gtk::make_managed<DiffTextView>();
    text_->show(diff_);
    scroller->set_child(*text_);
    append(*scroller);
}

}  // namespace vesk
