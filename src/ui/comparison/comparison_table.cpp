/*
 * Lays a comparison out as a grid inside a sideways scroller and keeps it in step with the shared
 * comparison model. `show` stores the comparison and rebuilds the widgets when something differs;
 * the inner content widget then measures lines, places cells and moves the labels with the scroll
 * offset. Keyboard focus and the model's focused cell both feed the rings, while a column request
 * from the model animates the scroll position. Callbacks into the model first check that its
 * workspace is still alive. The lists of cells, heads and labels hold plain pointers into the
 * current content, so they are refilled on each build.
 */
#include "ui/comparison/comparison_table.h"

#include <algorithm>
#include <cmath>

#include <glib.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/label.h>

#include "core/base/identifiers.h"
#include "core/comparison/page_extract.h"
#include "core/site/title_cleaner.h"
#include "core/threads/threads_navigator.h"
#include "core/workspace/threads_workspace.h"
#include "ui/comparison/comparison_cell.h"
#include "ui/comparison/comparison_styles.h"
#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/design/favicon.h"
#include "ui/design/height_for_width.h"
#include "ui/design/line_clamp.h"
#include "ui/design/metrics.h"
#include "ui/design/text_scale.h"

namespace vesk {
namespace {

using Grid = ComparisonGrid;

// The view returned points into `url`, so the string passed in must outlive it. GLib accepts
// absolute URIs only: text without a scheme, such as "example.org", gives nullopt just as an empty
// string does.
std::optional<std::string_view> addressOf(const std::string& url) {
    if (url.empty() || !g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr)) return std::nullopt;
    return url;
}

std::string cleanedTitle(const Comparison::Tab& tab) { return TitleCleaner::clean(tab.title, addressOf(tab.url)); }

GdkRGBA colour(VeskColor::Token token) {
    return comparison_styles::gdk(VeskColor{token}.resolved(DesignSystem::shared().appearance()));
}

// A placeholder bar on raised paper: `width` points wide, or `fraction` of the space inside the margins.
class SkeletonBar : public Gtk::Widget {
public:
    // A `width` above zero wins; pass 0 to size the bar by `fraction`. The bar has no meaning to a
    // screen reader, so it is hidden from accessibility.
    SkeletonBar(double width, double fraction) : width_(width), fraction_(fraction) {
        set_size_request(-1, static_cast<int>(Grid::kRowHeight));
        accessibility::hide(*this);
    }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
        const float w = static_cast<float>(get_width()), h = static_cast<float>(get_height());
        const GdkRGBA paper = colour(VeskColor::Token::paperRaised), sunk = colour(VeskColor::Token::paperSunk);
        graphene_rect_t all = GRAPHENE_RECT_INIT(0, 0, w, h);
        gtk_snapshot_append_color(snapshot->gobj(), &paper, &all);
        // The margins take 10 on each side. In a cell 180 wide a fraction of 0.5 gives (180 - 20)
        // * 0.5 = 80, and a cell narrower than 20 gives 0 rather than a negative width.
        const float bar = static_cast<float>(width_ > 0 ? width_ : std::max(0.0, (w - 20) * fraction_));
        graphene_rect_t bounds = GRAPHENE_RECT_INIT(10, (h - 10) / 2, bar, 10);
        GskRoundedRect shape;
        gsk_rounded_rect_init_from_rect(&shape, &bounds, 3);
        // The clip rounds the corners of the plain colour fill. Each push needs its pop, or the
        // snapshot is left unbalanced.
        gtk_snapshot_push_rounded_clip(snapshot->gobj(), &shape);
        gtk_snapshot_append_color(snapshot->gobj(), &sunk, &bounds);
        gtk_snapshot_pop(snapshot->gobj());
    }

private:
    double width_, fraction_;
};

}  // namespace

// The grid inside the sideways scroller: lines of a label and one widget per column. Columns
// are `columnWidth` wide beside the label column; labels sit at the scroll offset, so they stay
// at the left edge, and are drawn (and hit) above the columns.
class ComparisonTable::Content : public HeightForWidth {
public:
    // The widgets are held alive by their parent, not by these pointers.
    struct Line {
        Gtk::Widget* label;
        std::vector<Gtk::Widget*> cells;
        bool rule;  // a hairline over the top edge
    };

    Content(int columns, std::vector<Line> lines) : columns_(columns), lines_(std::move(lines)) {
        // Columns first, then labels: later children are drawn and hit on top.
        for (auto& line : lines_)
            for (auto* cell : line.cells) cell->set_parent(*this);
        for (auto& line : lines_) line.label->set_parent(*this);
    }

    // A scroll moves the labels but changes no size, so a new allocation is enough and no resize
    // is queued.
    void setScroll(double scroll) {
        if (scroll_ == scroll) return;
        scroll_ = scroll;
        queue_allocate();
    }
    double columnWidth() const { return Grid::columnWidth(get_width(), columns_); }
    double minimumWidth() const { return Grid::kLabelWidth + Grid::kCellWidth * columns_; }
    // Below the minimum width the columns scroll instead of shrinking, so a narrower width is
    // raised to the minimum first. With a minimum of 500, widths of 300 and 500 give the same
    // height.
    double heightFor(double width) const {
        const double w = Grid::columnWidth(std::max(width, minimumWidth()), columns_);
        double total = 0;
        for (const auto& line : lines_) total += lineHeight(line, w);
        return total;
    }

protected:
    // Minimum and natural are equal: the content asks for its narrowest form, and any extra width
    // the scroller gives is shared out by `Grid::columnWidth`.
    Extent widths() const override {
        const int width = static_cast<int>(std::ceil(minimumWidth()));
        return {width, width};
    }
    Extent heightsFor(int width) const override {
        // Without a width nothing is asked of the scroller's height: the table sets it.
        const int height = static_cast<int>(std::ceil(heightFor(width < 0 ? minimumWidth() : width)));
        return {width < 0 ? 0 : height, height};
    }

    // Heights are measured again at the real column width, and `tops_` is refilled for the
    // hairlines drawn later. `y` adds up unrounded heights, so rounding errors don't pile up down
    // the rows.
    void size_allocate_vfunc(int width, int, int) override {
        const double w = Grid::columnWidth(width, columns_);
        tops_.clear();
        double y = 0;
        for (const auto& line : lines_) {
            const double h = lineHeight(line, w);
            tops_.push_back(y);
            const int top = static_cast<int>(std::lround(y)), height = static_cast<int>(std::lround(h));
            for (std::size_t i = 0; i < line.cells.size(); ++i) {
                // Both edges are rounded from the exact position and the width is their
                // difference, so neighbours meet without gap or overlap. With a label column of
                // 100 and columns of 33.4, the edges fall at 100, 133, 167 and 200, giving widths
                // of 33, 34 and 33.
                const int left = static_cast<int>(std::lround(Grid::kLabelWidth + w * static_cast<double>(i)));
                const int right = static_cast<int>(std::lround(Grid::kLabelWidth + w * static_cast<double>(i + 1)));
                line.cells[i]->size_allocate(Gtk::Allocation(left, top, right - left, height), -1);
            }
            // At an offset of 40 the label is placed at x = 40, and the scroller's shift of 40 to
            // the left brings it back to the visible edge. An offset below zero is held at 0.
            line.label->size_allocate(Gtk::Allocation(static_cast<int>(std::lround(std::max(0.0, scroll_))), top,
                                                      static_cast<int>(Grid::kLabelWidth), height),
                                      -1);
            y += h;
        }
    }

    // Columns are drawn first, so the labels cover the cells that scroll beneath them, and
    // hairlines go last, over both.
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
        for (auto& line : lines_)
            for (auto* cell : line.cells) snapshot_child(*cell, snapshot);
        for (auto& line : lines_) snapshot_child(*line.label, snapshot);
        // One device pixel of `line` under the header and over every later row.
        const float pixel = 1.0f / static_cast<float>(std::max(1, get_scale_factor()));
        const float width = static_cast<float>(get_width());
        const GdkRGBA hairline = colour(VeskColor::Token::line);
        for (std::size_t k = 1; k < lines_.size() && k < tops_.size(); ++k) {
            const float y = static_cast<float>(tops_[k]);
            const bool underHeader = k == 1;
            if (!underHeader && !lines_[k].rule) continue;
            // The header's hairline lies just above the first row and the others lie inside their
            // own row. At scale factor 2 a pixel is 0.5, so a first row starting at 60 gets its
            // line from 59.5 to 60.
            graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, underHeader ? y - pixel : y, width, pixel);
            gtk_snapshot_append_color(snapshot->gobj(), &hairline, &bounds);
        }
    }

private:
    // Taking the larger of minimum and natural gives wrapped text its full height at this width.
    static double measured(Gtk::Widget& widget, double width) {
        int minimum = 0, natural = 0, ignored = 0;
        widget.measure(Gtk::Orientation::VERTICAL, static_cast<int>(std::lround(width)), minimum, natural, ignored, ignored);
        return std::max(minimum, natural);
    }
    // The tallest widget sets the height of the whole line. The label is measured at the fixed
    // label width and the cells at the column width, since text wraps differently in each.
    static double lineHeight(const Line& line, double w) {
        double h = measured(*line.label, Grid::kLabelWidth);
        for (auto* cell : line.cells) h = std::max(h, measured(*cell, w));
        return h;
    }

    int columns_;
    std::vector<Line> lines_;
    // Unrounded top of each line from the last allocation, in the order of `lines_`.
    std::vector<double> tops_;
    double scroll_ = 0;
    // Declared last, so it is destroyed first, while the other members still exist.
    children::Teardown teardown_{*this};
};

ComparisonTable::ComparisonTable(ThreadContext context, std::string threadID, TabComparisonModel& model)
    : HeightForWidthOf(Gtk::Orientation::VERTICAL, 0),
      context_(std::move(context)),
      threadID_(std::move(threadID)),
      model_(model) {
    if (context_.workspace) workspaceAlive_ = context_.workspace->lifetime();
    comparison_styles::install();
    // A box brings its own layout manager, and GTK would use that instead of this class's
    // measuring and allocation. Removing it lets the overrides below take effect.
    set_layout_manager({});
    add_css_class("vesk-comparison-table");
    // Clips the scroller and its cells to the rounded corners set in the stylesheet.
    set_overflow(Gtk::Overflow::HIDDEN);
    set_hexpand(true);
    // There is no vertical scrolling here: the table asks for the full height of its rows.
    scroller_.set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::NEVER);
    scroller_.set_parent(*this);
    auto adjustment = scroller_.get_hadjustment();
    // Besides moving the labels, a scroll can make the fade at the right edge appear or vanish, so
    // the table is redrawn too. `content_` is null until the first `show`.
    observations_ += adjustment->signal_value_changed().connect([this] {
        if (content_) content_->setScroll(scroll());
        queue_draw();
    });
    // A change of bounds or page size can alter the fade without any change of the scroll value.
    observations_ += adjustment->signal_changed().connect([this] { queue_draw(); });
    observations_ += model_.focusedCell.observe([this] { updateRings(); });
    observations_ += model_.columnRequest.observe([this] { columnRequested(); });
}

// Subscriptions are cut first, so taking the widgets apart can't call back into the table. The
// scroller is a member parented by hand, so it also has to be unparented by hand.
void ComparisonTable::release() {
    observations_.cut();
    if (gobj()) {
        appearTick_.stop();
        revealTick_.stop();
        if (scroller_.get_parent()) scroller_.unparent();
    }
}

// Does nothing when comparison and form are unchanged. Otherwise the grid is rebuilt whole, and it
// fades in only if the number of rows changed or placeholders were exchanged for rows or back. New
// cell contents in the same number of rows appear at once, as does the first build.
void ComparisonTable::show(const Comparison& comparison, bool skeleton, bool shell) {
    if (built_ && comparison == comparison_ && skeleton == skeleton_ && shell == shell_) return;
    // Both flags compare against the old state, so they must be worked out before the members
    // below are overwritten.
    const bool rowsChanged = built_ && comparison.rows.size() != comparison_.rows.size();
    const bool swapped = built_ && skeleton != skeleton_;
    comparison_ = comparison;
    skeleton_ = skeleton;
    shell_ = shell;
    built_ = true;
    build();
    if (rowsChanged || swapped) {
        appear_ = VeskFade(0);
        // When both flags are set, the swap timing wins over the fade-in.
        appear_.set(1, VeskMotion::chosen(swapped ? VeskMotion::swap : VeskMotion::fadeIn, DesignSystem::shared().reduceMotion()),
                    VeskFade::now());
        // Set before the first tick, or the new grid could show at full strength for a frame.
        content_->set_opacity(0);
        whileMoving(*this, appearTick_, appear_, [this] {
            if (content_) content_->set_opacity(std::clamp(appear_.level(VeskFade::now()), 0.0, 1.0));
        });
    }
}

// Builds the header line and then one of three bodies: placeholders, a single shell row, or the
// comparison's rows. The pointer lists are emptied first because `set_child` drops the old content
// they point into.
void ComparisonTable::build() {
    const auto columns = comparison_.columns();
    cells_.clear();
    heads_.clear();
    labels_.clear();
    std::vector<Content::Line> lines;

    auto* corner = Gtk::make_managed<Gtk::Box>();
    corner->add_css_class("corner");
    corner->set_size_request(static_cast<int>(Grid::kLabelWidth), static_cast<int>(Grid::kHeaderHeight));
    Content::Line head{corner, {}, false};
    for (std::size_t i = 0; i < columns.size(); ++i) head.cells.push_back(header(columns[i], static_cast<int>(i)));
    lines.push_back(head);

    // Placeholder rows add nothing to `cells_` or `labels_`, so lookups by position return null
    // while they are shown.
    if (skeleton_) {
        for (int n = 0; n < 4; ++n) {
            Content::Line line{Gtk::make_managed<SkeletonBar>(Grid::labelBarWidth(n), 0), {}, n >= 1};
            for (const auto& tab : columns) line.cells.push_back(Gtk::make_managed<SkeletonBar>(0, Grid::barFraction(tab.ref, n)));
            lines.push_back(line);
        }
    } else {
        std::vector<Comparison::Row> rows = comparison_.rows;
        // One blank row stands in for whatever rows the comparison has, which gives each failed
        // column exactly one place for its notice.
        if (shell_) rows = {Comparison::Row{}};
        for (std::size_t k = 0; k < rows.size(); ++k) {
            Content::Line line{labelCell(rows[k].label), {}, k >= 1};
            labels_.push_back(line.label);
            // `bodyCell` appends to the last row of `cells_`, so that row has to exist before the
            // loop over the columns.
            cells_.emplace_back();
            for (std::size_t i = 0; i < columns.size(); ++i) {
                line.cells.push_back(bodyCell(rows[k], columns[i], {static_cast<int>(k), static_cast<int>(i)}, k == 0));
            }
            lines.push_back(line);
        }
    }
    content_ = Gtk::make_managed<Content>(static_cast<int>(columns.size()), std::move(lines));
    // The scroll position may not be zero at a rebuild, so the new content is given it before its
    // first allocation.
    content_->setScroll(scroll());
    scroller_.set_child(*content_);
    // A cursor at row 5 is dropped when only 3 rows remain, and so is one whose column has since
    // failed, because `cell` returns null for both.
    if (cursor_ && !cell(*cursor_)) cursor_.reset();
    accessibility::label(*this, "Comparison of " + std::to_string(columns.size()) + " pages");
    updateRings();
    queue_resize();
}

Gtk::Widget* ComparisonTable::header(const Comparison::Tab& tab, int column) {
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
    content->set_valign(Gtk::Align::START);
    auto* icon = Gtk::make_managed<FaviconView>(14, VeskColor{VeskColor::Token::paperRaised});
    auto address = addressOf(tab.url);
    // Only an icon already in the cache is set here, and only for a valid address with a browser
    // at hand. The page URL is set in either case, to nullopt for an invalid address.
    if (address && context_.browser) icon->setIcon(context_.browser->cachedIcon(tab.url));
    icon->setPageURL(address ? std::optional<std::string>(tab.url) : std::nullopt);
    icon->set_margin_top(1);
    icon->set_valign(Gtk::Align::START);
    content->append(*icon);
    auto* words = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 1);
    words->set_hexpand(true);
    auto* title = Gtk::make_managed<FadingLines>(cleanedTitle(tab), vesk_text_scale::pt(16), 2);
    title->label().add_css_class("column-title");
    words->append(*title);
    auto* site = Gtk::make_managed<Gtk::Label>(tab_comparison::site(tab.url));
    site->add_css_class("column-site");
    site->set_xalign(0);
    site->set_ellipsize(Pango::EllipsizeMode::END);
    site->set_single_line_mode(true);
    words->append(*site);
    content->append(*words);

    auto* button = Gtk::make_managed<Gtk::Button>();
    vesk_controls::veskPlainButton(*button, {6, false});
    button->add_css_class("column-head");
    button->set_child(*content);
    button->set_size_request(-1, static_cast<int>(Grid::kHeaderHeight));
    // The tooltip keeps the tab's full title, while the visible text and the accessible name use
    // the cleaned one.
    button->set_tooltip_text(tab.title);
    button->set_name("comparison-column-" + std::to_string(column));
    accessibility::label(*button, cleanedTitle(tab));
    gtk_accessible_update_property(GTK_ACCESSIBLE(button->gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, "Shows this tab", -1);
    // The tab reference is captured by value, since `tab` belongs to a list local to the build and
    // is gone by the time of a click.
    button->signal_clicked().connect([this, ref = tab.ref] {
        if (!modelGone() && context_.browser) model_.showTab(threadID_, ref, *context_.browser);
    });
    heads_.push_back(button);
    return button;
}

Gtk::Widget* ComparisonTable::labelCell(const std::string& text) {
    auto* box = Gtk::make_managed<Gtk::Box>();
    box->add_css_class("label-cell");
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_yalign(0);
    label->set_valign(Gtk::Align::START);
    clampLines(*label, 2, Pango::WrapMode::WORD_CHAR);
    label->set_hexpand(true);
    box->append(*label);
    return box;
}

// Returns one of four widgets: the failure notice, an empty box under it, a blank for the shell,
// or a real cell. Only the last is recorded in `cells_` and watched for keys and focus.
Gtk::Widget* ComparisonTable::bodyCell(const Comparison::Row& row, const Comparison::Tab& tab, Position position, bool first) {
    // The slot is added before any return, so indices stay in step with the columns. With the
    // middle one of three tabs failed, the row becomes view, null, view.
    cells_.back().push_back(nullptr);
    if (tab.failed) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
        box->add_css_class("failed-cell");
        // The sentence and the reload button appear in the first row only; the column's later rows
        // stay empty.
        if (!first) return box;
        auto* sentence = Gtk::make_managed<Gtk::Label>("Couldn’t read " + tab_comparison::site(tab.url) + ".");
        sentence->add_css_class("ink2");
        sentence->set_xalign(0);
        sentence->set_wrap(true);
        sentence->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
        box->append(*sentence);
        Gtk::Button* reload = vesk_controls::button({"Reload tab"}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
        reload->set_halign(Gtk::Align::START);
        reload->signal_clicked().connect([this, ref = tab.ref] {
            if (!modelGone() && context_.browser) model_.reload(ref, threadID_, context_.browser);
        });
        box->append(*reload);
        return box;
    }
    if (shell_) {
        auto* blank = Gtk::make_managed<Gtk::Box>();
        blank->set_size_request(-1, 1);
        return blank;
    }
    // A row may have no entry for this tab. It then gets an empty cell that still carries the
    // tab's reference, so the view can be built the same way.
    const Comparison::Cell* found = row.cell(tab.ref);
    ComparisonCellView::Inputs inputs{found ? *found : Comparison::Cell{tab.ref}, row.label, cleanedTitle(tab), false,
                                      comparison_.refreshedAt};
    auto* view = Gtk::make_managed<ComparisonCellView>(std::move(inputs), [this, label = row.label, ref = tab.ref] {
        if (!modelGone() && context_.browser) model_.showSource(threadID_, label, ref, *context_.browser);
    });
    cells_.back().back() = view;
    watchCell(*view, position);
    return view;
}

// The position is fixed when the view is built. That holds because a changed comparison replaces
// the views together with their controllers.
void ComparisonTable::watchCell(ComparisonCellView& view, Position position) {
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this, position](guint key, guint, Gdk::ModifierType) -> bool {
            std::optional<Grid::Direction> direction;
            switch (key) {
                case GDK_KEY_Up: case GDK_KEY_KP_Up: direction = Grid::Direction::up; break;
                case GDK_KEY_Down: case GDK_KEY_KP_Down: direction = Grid::Direction::down; break;
                case GDK_KEY_Left: case GDK_KEY_KP_Left: direction = Grid::Direction::left; break;
                case GDK_KEY_Right: case GDK_KEY_KP_Right: direction = Grid::Direction::right; break;
                case GDK_KEY_Escape:
                    moveCursor(std::nullopt);
                    if (!modelGone()) context_.workspace->threadsNavigator().replyFocus.set(threadID_);
                    return true;
                default: return false;
            }
            const Grid grid{static_cast<int>(comparison_.rows.size()), static_cast<int>(comparison_.columns().size())};
            // Movement starts from the cursor, which can differ from the cell that has the
            // keyboard; the cell's own position is only the fallback. Returning true afterwards
            // keeps the key from being handled again, for instance as a scroll.
            moveCursor(Grid::move(cursor_.value_or(position), *direction, grid));
            return true;
        },
        false);
    view.add_controller(keys);
    auto focus = Gtk::EventControllerFocus::create();
    // Focus can also arrive by Tab or by a click, so the cursor is taken from here and not only
    // from the arrow keys.
    focus->signal_enter().connect([this, position] {
        cursor_ = position;
        updateRings();
    });
    focus->signal_leave().connect([this, position] {
        // Going from (0,0) to (0,1), the cursor is already (0,1) when the old cell loses focus.
        // Without this check that late leave would clear the new cursor.
        if (cursor_ != position) return;
        cursor_.reset();
        updateRings();
    });
    view.add_controller(focus);
}

// The cursor is set before focus is grabbed, which the leave handler relies on. A failed column
// has no view to focus: the keyboard stays on the old cell while the cursor rests on the failed
// column, so the next arrow key continues from there and can pass over it.
void ComparisonTable::moveCursor(std::optional<Position> next) {
    cursor_ = next;
    if (next) {
        if (auto* target = cell(*next)) target->grab_focus();
    }
    updateRings();
}

// A cell gets a ring if the model's focused cell names this thread, row label and tab, or if the
// cursor is on it. The two are independent, so two cells can be ringed at once. Rows are matched
// by label, not by index.
void ComparisonTable::updateRings() {
    if (modelGone()) return;
    const auto& focused = model_.focusedCell.get();
    const auto columns = comparison_.columns();
    for (std::size_t k = 0; k < cells_.size(); ++k) {
        for (std::size_t i = 0; i < cells_[k].size(); ++i) {
            auto* view = cells_[k][i];
            if (!view) continue;
            const Position here{static_cast<int>(k), static_cast<int>(i)};
            const bool shown = focused && focused->thread == threadID_ && k < comparison_.rows.size() &&
                               focused->row == comparison_.rows[k].label && focused->tab == columns[i].ref;
            view->setFocused(shown || cursor_ == here);
        }
    }
}

void ComparisonTable::columnRequested() {
    if (modelGone()) return;
    const auto& request = model_.columnRequest.get();
    const int columns = static_cast<int>(comparison_.columns().size());
    // Requests for other threads and for columns outside the current comparison are ignored.
    if (!request || request->thread != threadID_ || request->column < 0 || request->column >= columns) return;
    auto adjustment = scroller_.get_hadjustment();
    // With content 900 wide and a page of 600, the furthest scroll value is 300.
    const double maxScroll = adjustment->get_upper() - adjustment->get_page_size();
    revealTo_ = Grid::revealOffset(request->column, columnWidth(), get_width(), maxScroll);
    revealFrom_ = adjustment->get_value();
    if (DesignSystem::shared().reduceMotion()) {
        adjustment->set_value(revealTo_);
        return;
    }
    // The tick runs after this method returns, so start and target are kept in members. Going from
    // 50 to 250, a level of 0.5 sets 50 + 200 * 0.5 = 150, and each step also moves the labels
    // through the value-changed handler.
    reveal_ = VeskFade(0);
    reveal_.set(1, VeskMotion::swap, VeskFade::now());
    whileMoving(*this, revealTick_, reveal_, [this] {
        const double level = reveal_.level(VeskFade::now());
        scroller_.get_hadjustment()->set_value(revealFrom_ + (revealTo_ - revealFrom_) * level);
    });
}

double ComparisonTable::columnWidth() const { return Grid::columnWidth(get_width(), static_cast<int>(comparison_.columns().size())); }

// The cast is needed to reach the adjustment from a const method; nothing is changed through it.
double ComparisonTable::scroll() const { return const_cast<Gtk::ScrolledWindow&>(scroller_).get_hadjustment()->get_value(); }

double ComparisonTable::contentWidth() const { return content_ ? content_->get_width() : 0; }

bool ComparisonTable::fading() const { return Grid::fades(contentWidth(), scroll(), get_width()); }

ComparisonCellView* ComparisonTable::cell(Position position) const {
    if (position.row < 0 || position.column < 0 || position.row >= static_cast<int>(cells_.size())) return nullptr;
    const auto& row = cells_[static_cast<std::size_t>(position.row)];
    if (position.column >= static_cast<int>(row.size())) return nullptr;
    return row[static_cast<std::size_t>(position.column)];
}

Gtk::Button* ComparisonTable::columnHead(int column) const {
    return column >= 0 && column < static_cast<int>(heads_.size()) ? heads_[static_cast<std::size_t>(column)] : nullptr;
}

Gtk::Widget* ComparisonTable::rowLabel(int row) const {
    return row >= 0 && row < static_cast<int>(labels_.size()) ? labels_[static_cast<std::size_t>(row)] : nullptr;
}

ComparisonTable::Extent ComparisonTable::widths() const {
    const int minimum = extentOf(scroller_, Gtk::Orientation::HORIZONTAL).minimum;
    return {minimum, minimum};
}

// Before the first `show` there is no content and the table asks for no height. Without a known
// width, the height is the one at the content's minimum width.
ComparisonTable::Extent ComparisonTable::heightsFor(int width) const {
    if (!content_) return {};
    const int height = static_cast<int>(std::ceil(content_->heightFor(width < 0 ? content_->minimumWidth() : width)));
    return {height, height};
}

void ComparisonTable::size_allocate_vfunc(int width, int height, int baseline) {
    scroller_.size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
}

// The fade is drawn after the scroller and in the table's own coordinates, so it lies over the
// columns and stays at the right edge while they move.
void ComparisonTable::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    snapshot_child(scroller_, snapshot);
    if (!fading()) return;
    const VeskRGBA c = VeskColor{VeskColor::Token::paperRaised}.resolved(DesignSystem::shared().appearance());
    const auto r = static_cast<float>(c.red), g = static_cast<float>(c.green), b = static_cast<float>(c.blue);
    // Both stops have the same colour and differ only in alpha, so the blend doesn't pass through
    // another tint on its way to solid paper.
    const GskColorStop stops[2] = {{0, {r, g, b, 0}}, {1, {r, g, b, 1}}};
    const float right = static_cast<float>(get_width()), left = right - static_cast<float>(Grid::kFadeWidth);
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(left, 0, static_cast<float>(Grid::kFadeWidth), static_cast<float>(get_height()));
    graphene_point_t from = GRAPHENE_POINT_INIT(left, 0), to = GRAPHENE_POINT_INIT(right, 0);
    gtk_snapshot_append_linear_gradient(snapshot->gobj(), &bounds, &from, &to, stops, 2);
}

}  // namespace vesk
