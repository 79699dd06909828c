#pragma once
// An agent's Markdown message drawn in the transcript: runs of prose as one selectable text with
// inline code on chips and links that open through the thread, code blocks and tables as
// horizontally scrolling code boxes with a copy button, rules as hairlines.

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/markdown/markdown_block.h"
#include "ui/design/children.h"
#include "ui/design/context_menu.h"

namespace vesk {

// The reading size of thread text: body points and the fixed line height of prose.
struct ProseSize {
    double size = 13.5;
    double lineHeight = 21;
    bool operator==(const ProseSize&) const = default;
};

// Opens a link clicked in thread text; false when it did not open.
using LinkOpener = std::function<bool(const std::string& address)>;

// Read-only, selectable prose. Its context menu offers only "Copy".
class ProseView : public Gtk::TextView {
public:
    ProseView(ProseSize size, LinkOpener opener);

    void setBlocks(const std::vector<MarkdownBlock>& blocks);
    const std::vector<MarkdownBlock>& blocks() const { return blocks_; }
    // The inline code stretches (character offsets), drawn as chips below the text.
    const std::vector<std::pair<int, int>>& chips() const { return chips_; }
    // The link under a character offset, if any.
    std::optional<std::string> linkAt(int offset) const;
    // Opens the link under a buffer position; true when one opened.
    bool openLinkAt(int x, int y);

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    struct Link {
        int start, end;
        std::string address;
    };
    void rebuild();
    Glib::RefPtr<Gtk::TextTag> tag(const std::string& name, const std::function<void(Gtk::TextTag&)>& configure = {});
    void insertBlock(const MarkdownBlock& block, bool first, bool nextIsItem, bool last);
    void insertRuns(const std::string& text, const std::vector<Glib::RefPtr<Gtk::TextTag>>& base, double size);
    void showMenu(double x, double y);
    void style(const Glib::RefPtr<Gtk::TextTag>& tag, int start, int end);

    ProseSize size_;
    LinkOpener opener_;
    std::vector<MarkdownBlock> blocks_;
    std::vector<std::pair<int, int>> chips_;
    std::vector<Gdk::Rectangle> chipBoxes_;  // buffer coordinates, one per line of a chip
    std::vector<Link> links_;
    int tagCount_ = 0;
    Glib::RefPtr<Gtk::TextBuffer> building_;
    std::vector<std::tuple<Glib::RefPtr<Gtk::TextTag>, int, int>> styles_;
    std::vector<Glib::RefPtr<Gtk::TextTag>> blockTags_, lineTags_;
    Subscriptions restyle_;
    Subscriptions idleRestyle_;
    Subscriptions remeasure_;
    int allocatedWidth_ = -1;
    children::Teardown teardown_{*this, [this] { context_menu::dropAll(*this); }};
};

// A code block or a table: scrolls sideways, fades out at the right, "Copy" on hover.
class CodeBlockView : public Gtk::Overlay {
public:
    explicit CodeBlockView(const std::string& text);
    const std::string& text() const { return text_; }
    Gtk::Button& copyButton() { return *copy_; }

private:
    void copy();
    void showButton(bool shown);

    std::string text_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Label code_;
    Gtk::Button* copy_ = nullptr;
    bool hovering_ = false, copied_ = false;
    OwnedTimer reset_;
};

// One message: consecutive prose blocks in one ProseView, code and tables in code boxes, rules as
// hairlines. A segment is rebuilt only when its blocks changed.
class MarkdownContent : public Gtk::Box {
public:
    MarkdownContent(ProseSize size, LinkOpener opener);

    void setBlocks(const std::vector<MarkdownBlock>& blocks);

    struct Segment {
        enum class Kind { prose, code, rule };
        Kind kind;
        std::vector<MarkdownBlock> blocks;  // prose: its blocks; code: the one block
        bool operator==(const Segment&) const = default;
    };
    static std::vector<Segment> segments(const std::vector<MarkdownBlock>& blocks);

private:
    Gtk::Widget* make(const Segment& segment);

    ProseSize size_;
    LinkOpener opener_;
    std::vector<Segment> shown_;
    std::vector<Gtk::Widget*> widgets_;
};

namespace markdown_styles {
void install();
}

}  // namespace vesk
