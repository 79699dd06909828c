/*
 * Shows a whole diff in one text view and paints tints and gutter beneath the text for the rows
 * near the visible area. show turns the diff into buffer text, tags and a parallel list of rows,
 * where the index of a row is also its line number in the buffer. GTK then calls snapshotLayer on
 * each draw, which finds the C++ object and has paintRows look up those rows by line.
 */
#include "ui/diff/diff_text_view.h"

#include <algorithm>

#include "core/diff/line_text.h"
#include "ui/design/design_system.h"
#include "ui/design/text_scale.h"
#include "ui/diff/diff_styles.h"

namespace vesk {
namespace {

using Token = VeskColor::Token;

Gdk::RGBA rgba(Token token) {
    VeskRGBA colour = VeskColor{token}.resolved(DesignSystem::shared().appearance());
    return Gdk::RGBA(colour.red, colour.green, colour.blue, colour.alpha);
}

Pango::FontDescription mono(double size) {
    Pango::FontDescription font("monospace");
    font.set_absolute_size(vesk_text_scale::pt(size) * PANGO_SCALE);
    return font;
}

}  // namespace

// Passing a type name to ObjectBase registers a separate GType, so the hook is set on that class
// and ordinary text views keep theirs.
DiffTextView::DiffTextView() : Glib::ObjectBase("VeskDiffTextView") {
    // gtkmm does not wrap the layer hook: set it on this type's own class.
    auto* klass = GTK_TEXT_VIEW_CLASS(G_OBJECT_GET_CLASS(gobj()));
    // The slot belongs to the class and is a plain C function pointer, hence a static method that
    // looks its instance up again.
    klass->snapshot_layer = &DiffTextView::snapshotLayer;

    diff_styles::install();
    add_css_class("vesk-diff-text");
    set_editable(false);
    set_cursor_visible(false);
    set_monospace(true);
    set_wrap_mode(Gtk::WrapMode::NONE);
    // Keeps the text clear of the gutter, which is painted in this margin.
    set_left_margin(static_cast<int>(diff_gutter::kWidth));
    set_top_margin(kInset);
    set_bottom_margin(kInset);

    auto buffer = get_buffer();
    code_ = buffer->create_tag("code");
    header_ = buffer->create_tag("header");
    addWord_ = buffer->create_tag("addWord");
    delWord_ = buffer->create_tag("delWord");
    // The tags must exist by now, as restyle writes into them.
    restyle();
    designChanged_ += DesignSystem::shared().changed().connect([this] {
        restyle();
        queue_draw();
    });
}

// Fonts and colours follow the design system; the stylesheet's line height makes every line 18
// high, whatever font a glyph comes from.
void DiffTextView::restyle() {
    auto set = [&](const Glib::RefPtr<Gtk::TextTag>& tag, const Pango::FontDescription& font, Token ink) {
        tag->property_font_desc() = font;
        tag->property_foreground_rgba() = rgba(ink);
    };
    set(code_, mono(11), Token::ink);
    set(header_, mono(10.5), Token::ink3);
    addWord_->property_background_rgba() = rgba(Token::addWord);
    delWord_->property_background_rgba() = rgba(Token::delWord);
}

void DiffTextView::show(const FileDiff& diff) {
    // An equal diff leaves the buffer untouched, so a repeated call doesn't cost the user the
    // current selection.
    if (shown_ && *shown_ == diff) return;
    shown_ = diff;
    rows_.clear();

    struct Emphasis {
        int row;
        std::int64_t start, end;  // characters
        bool added;
    };
    std::string text;
    std::vector<int> headerRows;
    std::vector<Emphasis> emphasis;
    for (const auto& hunk : diff.hunks) {
        // Each entry added to rows_ goes with one newline in the text, which keeps row and line
        // numbers equal. A first hunk of three lines fills rows 0 to 3, so the next header is row
        // 4.
        headerRows.push_back(static_cast<int>(rows_.size()));
        rows_.push_back({std::nullopt, std::nullopt, std::nullopt});
        text += drawnLineText(hunk.context.empty() ? hunk.header : hunk.header + " " + hunk.context);
        text += '\n';
        for (const auto& line : hunk.lines) {
            const int row = static_cast<int>(rows_.size());
            rows_.push_back({line.kind, line.oldNumber, line.newNumber});
            std::string drawn = drawnLineText(line.text);
            if (!line.emphasis.empty()) {
                Utf16Offsets offsets(drawn);
                for (const auto& range : line.emphasis) {
                    // Buffer positions count characters, not UTF-16 units: an emoji of two units
                    // is one character, so marks after it move back by one. Ranges that don't
                    // convert, or are empty, are dropped.
                    auto start = offsets.characterOffset(range.start), end = offsets.characterOffset(range.end);
                    if (!start || !end || *start >= *end) continue;
                    emphasis.push_back({row, *start, *end, line.kind == DiffLine::Kind::added});
                }
            }
            text += drawn;
            text += '\n';
        }
    }

    auto buffer = get_buffer();
    buffer->set_text(text);
    // Everything is tagged as code first, then the header lines swap that tag for their own.
    buffer->apply_tag(code_, buffer->begin(), buffer->end());
    for (int row : headerRows) {
        auto start = buffer->get_iter_at_line(row);
        auto end = start;
        end.forward_to_line_end();
        buffer->remove_tag(code_, start, end);
        buffer->apply_tag(header_, start, end);
    }
    // Marks were collected while the text was being built and are applied now, because tags need
    // the text in the buffer.
    for (const auto& mark : emphasis) {
        auto start = buffer->get_iter_at_line_offset(mark.row, static_cast<int>(mark.start));
        auto end = buffer->get_iter_at_line_offset(mark.row, static_cast<int>(mark.end));
        buffer->apply_tag(mark.added ? addWord_ : delWord_, start, end);
    }
    queue_resize();
    queue_draw();
}

void DiffTextView::snapshotLayer(GtkTextView* view, GtkTextViewLayer layer, GtkSnapshot* snapshot) {
    // Other layers are ignored; painting above the text would cover it.
    if (layer != GTK_TEXT_VIEW_LAYER_BELOW_TEXT) return;
    auto* self = dynamic_cast<DiffTextView*>(Glib::ObjectBase::_get_current_wrapper(reinterpret_cast<GObject*>(view)));
    if (self) self->paintRows(snapshot);
}

// Paints the rows that meet the visible area, plus one below it, at their lines' positions
// (buffer coordinates, as the layer is drawn).
void DiffTextView::paintRows(GtkSnapshot* snapshot) {
    // A last row below the first stands for nothing painted, which is what remains if there are no
    // rows.
    painted_ = {0, -1};
    if (rows_.empty()) return;
    Gdk::Rectangle visible;
    get_visible_rect(visible);
    // The wider of the visible area and the text, so fills reach the right edge either way.
    double width = visible.get_x() + visible.get_width();
    // With a visible right edge at 600 and text 900 wide, fills run to 900.
    if (auto horizontal = get_hadjustment()) width = std::max(width, horizontal->get_upper());
    const VeskAppearance appearance = DesignSystem::shared().appearance();

    Gtk::TextIter at;
    int top = 0;
    get_line_at_y(at, std::max(visible.get_y(), 0), top);
    int first = std::clamp(at.get_line(), 0, static_cast<int>(rows_.size()) - 1);
    const int bottom = visible.get_y() + visible.get_height();
    int last = first;
    for (int row = first; row < static_cast<int>(rows_.size()); ++row) {
        auto iter = get_buffer()->get_iter_at_line(row);
        int y = 0, height = 0;
        get_line_yrange(iter, y, height);
        diff_gutter::paintTint(snapshot, rows_[static_cast<std::size_t>(row)], y, height, width, appearance);
        diff_gutter::paintGutter(snapshot, *this, rows_[static_cast<std::size_t>(row)], y, height, appearance);
        last = row;
        // Checked after painting, so the row that crosses the limit is still drawn. With rows 18
        // high from 0 and the bottom at 100, row 5 starts at 90 and row 6, at 108, is the last.
        if (y >= bottom) break;  // the one row below the area
    }
    painted_ = {first, last};
}

}  // namespace vesk
