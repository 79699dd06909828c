/*
 * Shows parsed Markdown blocks as GTK widgets. MarkdownContent cuts the block list into segments:
 * neighbouring text blocks share one ProseView, a code block or table gets a CodeBlockView, and a
 * rule becomes a thin box. On each update it compares segments by position and keeps the widgets
 * it can. ProseView writes its text into a new buffer, applies the collected styles and only then
 * shows it. On the way it records the character ranges of links and code chips, which click
 * handling and drawing read later, so ranges and buffer must come from the same rebuild.
 */
#include "ui/markdown/markdown_view.h"

#include <cmath>

#include <gdkmm/clipboard.h>
#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/texttagtable.h>
#include <pangomm/context.h>
#include <pangomm/tabarray.h>

#include "core/base/next_turn.h"
#include "core/markdown/markdown_inline.h"
#include "ui/design/accessibility.h"
#include "ui/design/context_menu.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/hover.h"
#include "ui/design/text_scale.h"

namespace vesk {

namespace {

using Token = VeskColor::Token;
// One list level. The text margin, the marker's hanging indent and its tab stop all use this
// value; they have to agree for wrapped lines to meet the text after the marker.
constexpr double kIndent = 18;

// The colour is looked up at the time of the call, so a tag keeps it until a rebuild makes the tag
// anew. The alpha multiplies the token's own.
Gdk::RGBA rgba(Token token, double alpha = 1) {
    VeskRGBA colour = vesk_color::value(token, DesignSystem::shared().appearance());
    Gdk::RGBA made;
    made.set_rgba(colour.red, colour.green, colour.blue, colour.alpha * alpha);
    return made;
}

// Only web links open from thread text; any other link reads as plain text.
bool isWebLink(const std::optional<std::string>& link) {
    if (!link) return false;
    std::string lower = link->substr(0, 8);
    // tolower is undefined for negative values, which a plain char can have for bytes outside
    // ASCII, hence the cast to unsigned.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.starts_with("http://") || lower.starts_with("https://");
}

// Pango counts in units of 1/1024, so 1.5 becomes 1536.
int pango(double points) { return static_cast<int>(std::lround(points * PANGO_SCALE)); }

// The natural line height of the system font at a size, for the fixed line height factor.
double naturalLineHeight(Gtk::Widget& widget, double size) {
    auto context = widget.get_pango_context();
    Pango::FontDescription font = context->get_font_description();
    font.set_size(pango(size));
    auto metrics = context->get_metrics(font);
    double height = static_cast<double>(metrics.get_height()) / PANGO_SCALE;
    // insertBlock divides by this height, so a font without usable metrics gets 1.2 times its size
    // instead of zero.
    return height > 0 ? height : size * 1.2;
}


}  // namespace

ProseView::ProseView(ProseSize size, LinkOpener opener) : size_(size), opener_(std::move(opener)) {
    markdown_styles::install();
    add_css_class("vesk-prose");
    set_editable(false);
    set_cursor_visible(false);
    set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    set_hexpand(true);
    // Read as a text box, which its class would name otherwise.
    accessibility::label(*this, "Message");

    auto click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_PRIMARY);
    click->signal_released().connect([this, click](int, double x, double y) {
        // The release that ends a drag over text also arrives here; with a selection present it
        // must not open a link.
        if (get_buffer()->get_has_selection()) return;
        int bx = 0, by = 0;
        window_to_buffer_coords(Gtk::TextWindowType::WIDGET, static_cast<int>(x), static_cast<int>(y), bx, by);
        // Only a click that opened a link is claimed, so other clicks stay with the text view's
        // own handling.
        if (openLinkAt(bx, by)) click->set_state(Gtk::EventSequenceState::CLAIMED);
    });
    add_controller(click);

    auto menu = Gtk::GestureClick::create();
    menu->set_button(GDK_BUTTON_SECONDARY);
    // In the capture phase this gesture sees the press before the text view's own, and claiming it
    // keeps the built-in menu from opening as well.
    menu->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    menu->signal_pressed().connect([this, menu](int, double x, double y) {
        menu->set_state(Gtk::EventSequenceState::CLAIMED);
        showMenu(x, y);
    });
    add_controller(menu);
    auto actions = Gio::SimpleActionGroup::create();
    actions->add_action("copy", [this] { get_buffer()->copy_clipboard(get_clipboard()); });
    // The prefix "prose" and the action "copy" together make the "prose.copy" that showMenu's item
    // names.
    insert_action_group("prose", actions);

    // Rebuilt once the new appearance's styles are in place.
    restyle_ += DesignSystem::shared().changed().connect([this] {
        // Dropping a call that is still queued leaves one rebuild for several changes in a row.
        idleRestyle_.cut();
        idleRestyle_ += main_loop::soon([this] {
            rebuild();
            queue_resize();
        });
    });
}

void ProseView::size_allocate_vfunc(int width, int height, int baseline) {
    Gtk::TextView::size_allocate_vfunc(width, height, baseline);
    // queue_resize leads to another allocation, so without this check the view would go on asking
    // for a new size at an unchanged width.
    if (width == allocatedWidth_) return;
    allocatedWidth_ = width;
    // The text wraps anew at this width; its height is measured again once it has.
    remeasure_.cut();
    remeasure_ += main_loop::soon([this] { queue_resize(); });
}

void ProseView::showMenu(double x, double y) {
    auto model = Gio::Menu::create();
    model->append("Copy", "prose.copy");
    context_menu::popUp(*this, model, x, y);
}

void ProseView::setBlocks(const std::vector<MarkdownBlock>& blocks) {
    // A rebuild swaps the buffer and loses the reader's selection, so equal blocks leave
    // everything in place.
    if (blocks == blocks_) return;
    blocks_ = blocks;
    rebuild();
}

// Returns the tag of that name from the buffer being built, making it on first use. `configure`
// runs only that first time, so whatever varies between uses has to be part of the name, as the
// size is for code. It can be called only during rebuild, while building_ is set.
Glib::RefPtr<Gtk::TextTag> ProseView::tag(const std::string& name,
                                          const std::function<void(Gtk::TextTag&)>& configure) {
    auto table = building_->get_tag_table();
    if (auto found = table->lookup(name)) return found;
    // Tags are set up once, before they are applied: the text layout keeps styles it computed.
    auto made = Gtk::TextTag::create(name);
    if (configure) configure(*made);
    table->add(made);
    return made;
}

void ProseView::rebuild() {
    // The whole text goes in first and its styles after, into a buffer the view does not show yet.
    building_ = Gtk::TextBuffer::create();
    // These ranges are offsets into the buffer being replaced, so they are collected again
    // together with the new text.
    chips_.clear();
    links_.clear();
    styles_.clear();
    tagCount_ = 0;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        bool nextIsItem = i + 1 < blocks_.size() && blocks_[i + 1].kind == MarkdownBlock::Kind::listItem;
        insertBlock(blocks_[i], i == 0, nextIsItem, i + 1 == blocks_.size());
    }
    // Block styles lie under their lines' spacing and indents, and both under every inline style.
    for (const auto& each : lineTags_) each->set_priority(0);
    for (const auto& each : blockTags_) each->set_priority(0);
    // The offsets hold because no text is inserted any more once the blocks are in.
    for (const auto& [style, start, end] : styles_)
        building_->apply_tag(style, building_->get_iter_at_offset(start), building_->get_iter_at_offset(end));
    styles_.clear();
    blockTags_.clear();
    lineTags_.clear();
    // The view takes its own reference here, so building_ can be let go right after.
    set_buffer(building_);
    building_.reset();
    queue_draw();
}

// Only notes the range; rebuild applies it after the priorities are set.
void ProseView::style(const Glib::RefPtr<Gtk::TextTag>& tag, int start, int end) { styles_.push_back({tag, start, end}); }

void ProseView::insertBlock(const MarkdownBlock& block, bool first, bool nextIsItem, bool last) {
    auto buffer = building_;
    // One tag per block holds its paragraph style; inline tags are shared.
    auto style = Gtk::TextTag::create("block" + std::to_string(tagCount_++));
    double fontSize = size_.size;
    style->property_size_points() = size_.size;
    style->property_foreground_rgba() = rgba(Token::ink);
    int weight = 400;
    int above = 0, below = 8, indent = 0;
    switch (block.kind) {
    case MarkdownBlock::Kind::heading:
        // With a base size of 13, level 1 gets 15 and level 2 gets 14. Deeper levels keep 13 and
        // stand out by weight alone.
        fontSize = size_.size + (block.level == 1 ? 2 : block.level == 2 ? 1 : 0);
        style->property_size_points() = fontSize;
        weight = 600;
        below = 4;
        above = first ? 0 : 4;
        break;
    case MarkdownBlock::Kind::listItem: {
        // The item's text starts at 18 for depth 0 and at 36 for depth 1.
        double head = kIndent * (block.depth + 1);
        style->property_left_margin() = static_cast<int>(head);
        // The marker's line starts one step further left; Pango's negative indent keeps its first
        // line there and wraps the rest to the item's text.
        if (!block.marker.empty()) indent = -static_cast<int>(kIndent);
        Pango::TabArray tabs(1, true);
        // The stop is measured from where the marker's line starts, so the tab after the marker
        // ends at the item's text margin.
        tabs.set_tab(0, Pango::TabAlign::LEFT, static_cast<int>(kIndent));
        style->property_tabs() = tabs;
        // Items of a list stay close together; the last one gets the full gap of a paragraph.
        below = nextIsItem ? 3 : 8;
        break;
    }
    case MarkdownBlock::Kind::quote:
        style->property_left_margin() = 12;
        style->property_foreground_rgba() = rgba(Token::ink2);
        break;
    default: break;
    }
    style->property_weight() = weight;
    double natural = naturalLineHeight(*this, fontSize);
    // The property is a factor on the font's own height: a wanted 20 over a natural 16 gives 1.25.
    // Headings divide by their larger natural height and so come out at the same line height as
    // the body.
    g_object_set(style->gobj(), "line-height", static_cast<float>(size_.lineHeight / natural), nullptr);
    buffer->get_tag_table()->add(style);
    blockTags_.push_back(style);

    // Offsets count characters and not bytes, as do all the ranges kept in styles_, chips_ and
    // links_.
    int start = buffer->get_char_count();
    if (block.kind == MarkdownBlock::Kind::listItem && !block.marker.empty()) {
        bool bullet = block.marker == "\u2022";
        // Bullets and numbers need separate names because the tag is configured once. Tabular
        // figures give each digit the same width.
        auto marker = tag(bullet ? "bullet" : "number", [bullet](Gtk::TextTag& made) {
            made.property_foreground_rgba() = rgba(Token::ink3);
            if (bullet) made.property_weight() = 700;
            else made.property_font_features() = "tnum";
        });
        int at = buffer->get_char_count();
        buffer->insert(buffer->end(), block.marker + "\t");
        this->style(marker, at, buffer->get_char_count());
    }
    insertRuns(block.text, {}, fontSize);
    int textEnd = buffer->get_char_count();
    // The break belongs to this block's range but lies after textEnd, so the search for inner
    // breaks below does not see it. The last block gets none, which would otherwise show as an
    // empty line.
    if (!last) buffer->insert(buffer->end(), "\n");
    int end = buffer->get_char_count();
    this->style(style, start, end);

    // The block's text may hold line breaks, and each line is a paragraph of the view: the space
    // above and the marker's hanging indent go to its first line, the space below to its last.
    Glib::ustring inserted = buffer->get_text(buffer->get_iter_at_offset(start), buffer->get_iter_at_offset(textEnd));
    // ustring counts in characters, like the buffer. A missing break turns into -1. For "ab", a
    // break and "cd" starting at 10, the break is at 2, so the first line ends at 13 and the last
    // starts at 13. Without a break both ranges cover the whole block.
    int firstBreak = static_cast<int>(inserted.find('\n'));
    int lastBreak = static_cast<int>(inserted.rfind('\n'));
    int firstEnd = firstBreak < 0 ? end : start + firstBreak + 1;
    int lastStart = lastBreak < 0 ? start : start + lastBreak + 1;
    // Each call makes a tag of its own and lists it in lineTags_, from where rebuild places it
    // above the block tags.
    auto lineTag = [&](const std::function<void(Gtk::TextTag&)>& configure) {
        auto made = Gtk::TextTag::create("line" + std::to_string(tagCount_++));
        configure(*made);
        buffer->get_tag_table()->add(made);
        lineTags_.push_back(made);
        return made;
    };
    if (above || indent) {
        this->style(lineTag([&](Gtk::TextTag& made) {
                        if (above) made.property_pixels_above_lines() = above;
                        if (indent) {
                            made.property_indent() = indent;
                            // At depth 1 the marker's line starts at 18 and its wrapped lines hang
                            // at 36, the margin the block tag gives to the lines after a break.
                            made.property_left_margin() = static_cast<int>(kIndent * block.depth);
                        }
                    }),
                    start, firstEnd);
    }
    this->style(lineTag([&](Gtk::TextTag& made) { made.property_pixels_below_lines() = below; }), lastStart, end);
}

// Splits the text into inline runs, inserts each one and notes its styles. Code runs also become
// chips: since tags have no sideways padding, room on both sides comes from extra letter spacing
// on the character before the chip and on its last one.
void ProseView::insertRuns(const std::string& text, const std::vector<Glib::RefPtr<Gtk::TextTag>>&, double size) {
    auto buffer = building_;
    auto runs = MarkdownInline::runs(text);
    bool anyBefore = false;
    for (const auto& run : runs) {
        // An empty run has no last character for the chip spacing below to sit on.
        if (run.text.empty()) continue;
        std::vector<Glib::RefPtr<Gtk::TextTag>> tags;
        if (run.code) {
            auto code = tag("code" + css::number(size), [size](Gtk::TextTag& made) {
                made.property_family() = "monospace";
                made.property_size_points() = size - 1.5;
                made.property_weight() = 400;
                made.property_foreground_rgba() = rgba(Token::ink);
            });
            // Nothing of this text precedes the chip, so a hair space is inserted to carry the
            // spacing. The chip's range starts after it.
            if (!anyBefore) {
                auto hair = tag("hair", [](Gtk::TextTag& made) { made.property_letter_spacing() = pango(5); });
                int at = buffer->get_char_count();
                buffer->insert(buffer->end(), "\u200a");
                style(hair, at, at + 1);
            } else {
                // Here the last character of the previous run is widened instead; anyBefore
                // guarantees that there is one.
                auto before = tag("chipBefore", [](Gtk::TextTag& made) { made.property_letter_spacing() = pango(6); });
                int at = buffer->get_char_count();
                style(before, at - 1, at);
            }
            tags.push_back(code);
        } else {
            // Code skips both of these, so it stays at the weight its own tag sets. Strong and
            // emphasis touch different properties and can be combined.
            if (run.strong) {
                tags.push_back(tag("strong", [](Gtk::TextTag& made) { made.property_weight() = 600; }));
            }
            if (run.emphasis) {
                tags.push_back(tag("emphasis", [](Gtk::TextTag& made) { made.property_style() = Pango::Style::ITALIC; }));
            }
        }
        if (run.strikethrough) {
            tags.push_back(tag("strike", [](Gtk::TextTag& made) { made.property_strikethrough() = true; }));
        }
        // A link that fails the test gets neither the colour nor an entry in links_, so clicking
        // it does nothing.
        bool linked = isWebLink(run.link);
        if (linked) {
            tags.push_back(tag("link", [](Gtk::TextTag& made) { made.property_foreground_rgba() = rgba(Token::brassInk); }));
        }
        int start = buffer->get_char_count();
        buffer->insert(buffer->end(), run.text);
        int end = buffer->get_char_count();
        for (const auto& each : tags) style(each, start, end);
        if (run.code) {
            chips_.push_back({start, end});
            auto after = tag("chipAfter", [](Gtk::TextTag& made) { made.property_letter_spacing() = pango(5); });
            style(after, end - 1, end);
        }
        if (linked) links_.push_back({start, end, *run.link});
        anyBefore = true;
    }
}

// The end is exclusive, so of two links that touch, the shared offset belongs to the second.
std::optional<std::string> ProseView::linkAt(int offset) const {
    for (const auto& link : links_)
        if (offset >= link.start && offset < link.end) return link.address;
    return std::nullopt;
}

bool ProseView::openLinkAt(int x, int y) {
    Gtk::TextIter iter;
    // False means the point is not over text, so a click in the empty space after a line opens no
    // link.
    if (!get_iter_at_location(iter, x, y)) return false;
    auto address = linkAt(iter.get_offset());
    if (!address || !opener_) return false;
    opener_(*address);
    return true;
}

// Paints the chips from the boxes of the previous drawing, then the text, then measures the chips
// again. The first drawing has no boxes yet, so it measures them and asks for a second one, which
// paints them; once the boxes stay equal no more are requested.
void ProseView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    auto buffer = get_buffer();
    Gdk::RGBA fill = rgba(Token::paperSunk);
    Gdk::RGBA edge = rgba(Token::line);
    auto draw = [&](int bufferX, int bufferY, double width, double height) {
        int x = 0, y = 0;
        buffer_to_window_coords(Gtk::TextWindowType::WIDGET, bufferX, bufferY, x, y);
        graphene_rect_t rect;
        // A box at 20, 10 of 40 by 18 gives a chip at 15.5, 11 of 44 by 16. The added spacing on
        // both sides leaves room for this, so the chip does not run under neighbouring letters.
        graphene_rect_init(&rect, static_cast<float>(x - 4.5), static_cast<float>(y + 1), static_cast<float>(width + 4),
                           static_cast<float>(height - 2));
        GskRoundedRect rounded;
        gsk_rounded_rect_init_from_rect(&rounded, &rect, 4);
        gtk_snapshot_push_rounded_clip(snapshot->gobj(), &rounded);
        gtk_snapshot_append_color(snapshot->gobj(), fill.gobj(), &rect);
        gtk_snapshot_pop(snapshot->gobj());
        GskRoundedRect edgeShape;
        graphene_rect_t inset = rect;
        // The border is 0.5 wide, so its edge moves in by half of that, and the radius shrinks
        // from 4 to 3.75 to stay parallel to the fill.
        graphene_rect_inset(&inset, 0.25f, 0.25f);
        gsk_rounded_rect_init_from_rect(&edgeShape, &inset, 3.75f);
        float widths[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        GdkRGBA colours[4] = {*edge.gobj(), *edge.gobj(), *edge.gobj(), *edge.gobj()};
        gtk_snapshot_append_border(snapshot->gobj(), &edgeShape, widths, colours);
    };
    // Chips go under the text from the boxes measured after the last drawing: measuring before the
    // text is drawn would lay lines out again with stale styles.
    for (const auto& box : chipBoxes_) draw(box.get_x(), box.get_y(), box.get_width(), box.get_height());
    Gtk::TextView::snapshot_vfunc(snapshot);
    std::vector<Gdk::Rectangle> measured;
    for (auto [start, end] : chips_) {
        std::optional<Gdk::Rectangle> line;
        int right = 0;
        // Ends the box of the current line, if there is one, reaching from its first character to
        // the right edge of its last.
        auto close = [&] {
            if (line) measured.emplace_back(line->get_x(), line->get_y(), right - line->get_x(), line->get_height());
            line.reset();
        };
        // A chip can wrap, so its characters are walked one by one and a change of y starts a new
        // box. Ten characters wrapped after six give two boxes.
        for (int offset = start; offset < end; ++offset) {
            Gdk::Rectangle box;
            get_iter_location(buffer->get_iter_at_offset(offset), box);
            if (line && box.get_y() != line->get_y()) close();
            if (!line) line = box;
            right = box.get_x() + box.get_width();
        }
        close();
    }
    auto same = [](const Gdk::Rectangle& a, const Gdk::Rectangle& b) {
        return a.get_x() == b.get_x() && a.get_y() == b.get_y() && a.get_width() == b.get_width() &&
               a.get_height() == b.get_height();
    };
    // The sizes are compared first because this form of std::equal reads as many elements from the
    // second range as the first one has.
    bool changed = measured.size() != chipBoxes_.size() ||
                   !std::equal(measured.begin(), measured.end(), chipBoxes_.begin(), same);
    chipBoxes_ = std::move(measured);
    // Asking for a redraw regardless would keep the view drawing without end.
    if (changed) queue_draw();
}

CodeBlockView::CodeBlockView(const std::string& text) : text_(text) {
    markdown_styles::install();
    add_css_class("vesk-code-box");
    // A space gives an empty block the height of one line; copying still uses the real text_.
    code_.set_text(text.empty() ? " " : text);
    code_.set_selectable(true);
    code_.set_xalign(0);
    code_.set_yalign(0);
    code_.add_css_class("vesk-code");
    code_.set_focusable(false);
    // EXTERNAL lets long lines scroll sideways without a scrollbar, and NEVER makes the box as
    // tall as its code.
    scroller_.set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::NEVER);
    scroller_.set_has_frame(false);
    scroller_.set_child(code_);
    scroller_.set_hexpand(true);
    scroller_.set_propagate_natural_height(true);
    set_child(scroller_);

    auto* fade = Gtk::make_managed<Gtk::Box>();
    fade->add_css_class("vesk-code-fade");
    fade->set_halign(Gtk::Align::END);
    fade->set_size_request(18, -1);
    // Lets clicks and text selection reach the code under the fade.
    fade->set_can_target(false);
    add_overlay(*fade);

    copy_ = Gtk::make_managed<Gtk::Button>("Copy");
    copy_->add_css_class("vesk-button");
    copy_->add_css_class("secondary");
    copy_->add_css_class("small");
    copy_->set_focus_on_click(false);
    copy_->set_halign(Gtk::Align::END);
    copy_->set_valign(Gtk::Align::START);
    copy_->set_margin(5);
    // The button is hidden by opacity alone, so it keeps its place in the overlay and showing it
    // moves nothing.
    copy_->set_opacity(0);
    copy_->signal_clicked().connect([this] { copy(); });
    add_overlay(*copy_);

    onHover(*this, [this](bool inside) {
        hovering_ = inside;
        // While "Copied" is showing, the button stays even if the pointer leaves; the reset in
        // copy() then hides it.
        showButton(inside || copied_);
    });
}

void CodeBlockView::showButton(bool shown) { copy_->set_opacity(shown ? 1 : 0); }

void CodeBlockView::copy() {
    get_clipboard()->set_text(text_);
    copied_ = true;
    copy_->set_label("Copied");
    showButton(true);
    // A second click fills the clipboard again but does not extend the wait: after clicks at 0 and
    // 1 second the label still returns at 1.2 seconds.
    if (reset_.isPending()) return;
    reset_.once(std::chrono::milliseconds(1200), [this] {
        copied_ = false;
        copy_->set_label("Copy");
        showButton(hovering_);
    });
}

MarkdownContent::MarkdownContent(ProseSize size, LinkOpener opener)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 8), size_(size), opener_(std::move(opener)) {
    set_hexpand(true);
}

// Gathers neighbouring text blocks and closes the group at each code block, table or rule.
// Heading, paragraph, code, paragraph gives three segments: prose with two blocks, code, prose
// with one.
std::vector<MarkdownContent::Segment> MarkdownContent::segments(const std::vector<MarkdownBlock>& blocks) {
    std::vector<Segment> out;
    std::vector<MarkdownBlock> prose;
    auto flush = [&] {
        if (!prose.empty()) out.push_back({Segment::Kind::prose, std::move(prose)});
        // A moved-from vector is valid but its contents are unspecified, so it is cleared before
        // being filled again.
        prose.clear();
    };
    for (const auto& block : blocks) {
        switch (block.kind) {
        case MarkdownBlock::Kind::code:
        case MarkdownBlock::Kind::table:
            flush();
            // A table takes the code kind and so shows its block's text in a CodeBlockView.
            out.push_back({Segment::Kind::code, {block}});
            break;
        case MarkdownBlock::Kind::rule:
            flush();
            out.push_back({Segment::Kind::rule, {}});
            break;
        default: prose.push_back(block); break;
        }
    }
    flush();
    return out;
}

Gtk::Widget* MarkdownContent::make(const Segment& segment) {
    switch (segment.kind) {
    case Segment::Kind::prose: {
        auto* prose = Gtk::make_managed<ProseView>(size_, opener_);
        prose->setBlocks(segment.blocks);
        return prose;
    }
    // front() is valid because segments() puts exactly one block into a code segment.
    case Segment::Kind::code: return Gtk::make_managed<CodeBlockView>(segment.blocks.front().text);
    case Segment::Kind::rule: {
        auto* rule = Gtk::make_managed<Gtk::Box>();
        rule->add_css_class("vesk-prose-rule");
        rule->set_margin_top(4);
        rule->set_margin_bottom(4);
        return rule;
    }
    }
    return nullptr;
}

// Matches old and new segments by position, which suits text that grows at its end: earlier
// segments compare equal and keep their widgets. A segment put in at the front shifts the rest,
// and those that no longer match are updated or remade.
void MarkdownContent::setBlocks(const std::vector<MarkdownBlock>& blocks) {
    auto next = segments(blocks);
    for (std::size_t i = 0; i < next.size(); ++i) {
        if (i < shown_.size() && shown_[i] == next[i]) continue;
        // A prose segment that only grew keeps its view.
        if (i < shown_.size() && shown_[i].kind == Segment::Kind::prose && next[i].kind == Segment::Kind::prose) {
            // The cast holds because a prose segment in shown_ had its widget made as a ProseView.
            // A changed code segment gets a new widget instead, as CodeBlockView takes its text
            // only when constructed.
            static_cast<ProseView*>(widgets_[i])->setBlocks(next[i].blocks);
            continue;
        }
        Gtk::Widget* made = make(next[i]);
        if (i < widgets_.size()) {
            // The old widget marks the position, so the new one goes in after it before the old
            // one is removed.
            insert_child_after(*made, *widgets_[i]);
            remove(*widgets_[i]);
            widgets_[i] = made;
        } else {
            append(*made);
            widgets_.push_back(made);
        }
    }
    // Segments that no longer exist lose their widgets from the end.
    while (widgets_.size() > next.size()) {
        remove(*widgets_.back());
        widgets_.pop_back();
    }
    // From here shown_ and widgets_ have the same length again, and index i means the same segment
    // in both; the next update relies on this.
    shown_ = std::move(next);
}

namespace markdown_styles {

void install() {
    DesignSystem::install(FeatureStyles::markdown, [] {
        // The code's right padding of 30 is wider than the 18 of the fade, so a line scrolled to
        // its end stands clear of it.
        std::string out = R"css(
textview.vesk-prose, textview.vesk-prose text { background: none; color: @vesk_ink; }
textview.vesk-prose text selection { background-color: @vesk_selection; }
.vesk-code-box { background-color: @vesk_paperSunk; border-radius: 8px; }
.vesk-code-box scrolledwindow, .vesk-code-box viewport { background: none; }
.vesk-code { color: @vesk_ink; font-family: monospace; padding: 9px 30px 9px 12px; }
.vesk-code-fade { background-image: linear-gradient(to right, alpha(@vesk_paperSunk, 0), @vesk_paperSunk);
  border-radius: 0 8px 8px 0; }
.vesk-prose-rule { background-color: @vesk_line; min-height: 1px; }
)css";
        // The font size is added separately because it is computed through the text scale, while
        // the rules above are fixed text.
        out += ".vesk-code { font-size: " + css::number(vesk_text_scale::pt(11.5)) + "px; }\n";
        return out;
    });
}

}  // namespace markdown_styles
}  // namespace vesk
