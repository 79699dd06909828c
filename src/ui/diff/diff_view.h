#pragma once
// One file's diff: up to 400 visible lines as rows with hunk headers and hunks cut to a line cap
// (a button shows the rest), past that one large text view. Shows the parsed diff at once and
// the word-emphasised one when the background comparison is done. Opened hunks are remembered
// in `expandedHunks` as key + "#" + hunk id, so a new view of the same key opens them again.

#include <functional>
#include <optional>
#include <set>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include "core/base/async.h"
#include "core/diff/file_diff.h"

namespace vesk {

class DiffTextView;

class DiffView : public Gtk::Box {
public:
    static constexpr std::size_t kRowLimit = 400;
    static constexpr int kLargeHeight = 540;

    struct Options {
        std::string key;
        std::function<FileDiff()> parse;
        std::optional<std::size_t> lineCap;
        bool truncated = false;
        bool fills = false;  // the large layout takes all the height offered
    };

    DiffView(Options options, std::set<std::string>& expandedHunks);
    ~DiffView() override;

    const FileDiff& diff() const { return diff_; }
    bool isLarge() const { return text_ != nullptr; }
    DiffTextView* textView() const { return text_; }
    const std::set<int>& opened() const { return opened_; }

    // Shows every line of a capped hunk and remembers it.
    void openHunk(int id);

    // "Show 7 more lines", "Show 1 more line".
    static std::string moreLabel(std::size_t hidden);

private:
    std::size_t visibleCount(const DiffHunk& hunk) const;
    void rebuild();
    void buildRows();
    void buildLarge();
    void clear();

    Options options_;
    std::set<std::string>& expandedHunks_;
    FileDiff diff_;
    std::set<int> opened_;
    DiffTextView* text_ = nullptr;
    CancelToken emphasis_;
};

}  // namespace vesk
