/*
 * Shows a hunk as three stacked layers that share one list of lines: a painted layer with tints
 * and gutter at the bottom, a sideways scroller holding one label per line above it, and a fade
 * along the trailing edge on top. Line i sits at y = 18 * i in each layer, which is what keeps
 * them aligned without any layout between them. The constructor builds everything once; later
 * design changes go through restyle, which recomputes the emphasis colours of the labels.
 */
#include "ui/diff/diff_lines.h"

#include <algorithm>

#include "core/diff/line_text.h"
#include "ui/design/accessibility.h"
#include "ui/design/design_system.h"
#include "ui/diff/diff_gutter.h"

namespace vesk {
namespace {

using Kind = DiffLine::Kind;
using Token = VeskColor::Token;
constexpr int kRow = static_cast<int>(diff_gutter::kRowHeight);
constexpr int kFade = 18;

// Blends a translucent colour onto an opaque one and returns an opaque result. With alpha 0.25, a
// channel of 0.2 over 1.0 gives 0.05 + 0.75 = 0.8.
VeskRGBA over(const VeskRGBA& top, const VeskRGBA& bottom) {
    const double a = top.alpha;
    return {top.red * a + bottom.red * (1 - a), top.green * a + bottom.green * (1 - a),
            top.blue * a + bottom.blue * (1 - a), 1};
}

}  // namespace

// Tints and gutter of the rows; its height is the widget's.
class DiffLines::Rows : public Gtk::Widget {
public:
    // Keeps a reference to the owner's vector, not a copy, so that vector must outlive this widget
    // and stay in place.
    explicit Rows(const std::vector<DiffLine>& lines) : lines_(lines) {}

protected:
    void measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override {
        minimumBaseline = naturalBaseline = -1;
        // The height is fixed by the line count, so 12 lines ask for 216. The width asked for
        // covers just the gutter and the fade, 66 + 18 = 84, so long code doesn't widen the
        // widget.
        if (orientation == Gtk::Orientation::VERTICAL) minimum = natural = kRow * static_cast<int>(lines_.size());
        else minimum = natural = static_cast<int>(diff_gutter::kWidth) + kFade;
    }
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
        const VeskAppearance appearance = DesignSystem::shared().appearance();
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            diff_gutter::Row row{lines_[i].kind, lines_[i].oldNumber, lines_[i].newNumber};
            const double y = kRow * static_cast<double>(i);
            // The tint goes first, since its fill would otherwise cover the numbers and the sign.
            diff_gutter::paintTint(snapshot->gobj(), row, y, kRow, get_width(), appearance);
            diff_gutter::paintGutter(snapshot->gobj(), *this, row, y, kRow, appearance);
        }
    }

private:
    const std::vector<DiffLine>& lines_;
};

// Long lines fade out at the trailing edge into the row's own background on the card.
class DiffLines::Fade : public Gtk::Widget {
public:
    explicit Fade(const std::vector<DiffLine>& lines) : lines_(lines) {
        // The fade lies over the code, so it must let clicks and text selection through to the
        // labels below.
        set_can_target(false);
        set_halign(Gtk::Align::END);
        set_size_request(kFade, -1);
    }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
        const VeskAppearance appearance = DesignSystem::shared().appearance();
        const VeskRGBA paper = VeskColor{Token::paperRaised}.resolved(appearance);
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            // The fade has to end in the colour the row really shows. The change tints may be
            // translucent, so they are first flattened onto the card's paper; context and note
            // rows end in plain paper.
            VeskRGBA end = paper;
            if (lines_[i].kind == Kind::added) end = over(VeskColor{Token::addBg}.resolved(appearance), paper);
            if (lines_[i].kind == Kind::removed) end = over(VeskColor{Token::delBg}.resolved(appearance), paper);
            const auto r = static_cast<float>(end.red), g = static_cast<float>(end.green), b = static_cast<float>(end.blue);
            // Both stops share one colour and differ in alpha alone, so the text fades without
            // passing through another shade.
            const GskColorStop stops[2] = {{0, {r, g, b, 0}}, {1, {r, g, b, 1}}};
            const float y = static_cast<float>(kRow * static_cast<double>(i));
            graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, y, static_cast<float>(kFade), static_cast<float>(kRow));
            graphene_point_t from = GRAPHENE_POINT_INIT(0, y), to = GRAPHENE_POINT_INIT(kFade, y);
            gtk_snapshot_append_linear_gradient(snapshot->gobj(), &bounds, &from, &to, stops, 2);
        }
    }

private:
    const std::vector<DiffLine>& lines_;
};

// The lines are moved into the member before any layer is made, because Rows and Fade refer to
// that member and not to the argument. Layers added later are drawn above earlier ones, so the
// order here is also the painting order.
DiffLines::DiffLines(std::vector<DiffLine> lines) : lines_(std::move(lines)) {
    add_css_class("vesk-diff-lines");
    set_child(*Gtk::make_managed<Rows>(lines_));

    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const DiffLine& line = lines_[i];
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->set_xalign(0);
        label->set_single_line_mode(true);
        label->set_size_request(-1, kRow);
        // Notes are not file content: they get their own style and can't be selected, unlike the
        // code labels.
        if (line.kind == Kind::note) {
            label->set_text(drawnLineText(line.text));
            label->add_css_class("vesk-diff-note");
        } else {
            label->set_text(cellText(line));
            label->add_css_class("vesk-diff-code");
            label->set_selectable(true);
            label->set_focusable(false);
        }
        // A taller glyph overflows its row instead of moving the rows below.
        code_.put(*label, 0, kRow * static_cast<double>(i));
        // Notes are stored too, so cells_[i] always belongs to lines_[i]; restyle depends on that.
        cells_.push_back(label);
    }
    // Room as wide as the fade lets the end of the longest line scroll clear of it.
    code_.set_margin_end(kFade);
    // EXTERNAL lets the code scroll sideways without showing a scrollbar. NEVER makes the scroller
    // take the full height of its rows.
    scroller_.set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::NEVER);
    scroller_.set_has_frame(false);
    scroller_.set_child(code_);
    scroller_.set_margin_start(static_cast<int>(diff_gutter::kWidth));
    add_overlay(scroller_);
    add_overlay(*Gtk::make_managed<Fade>(lines_));
    // Runs once the labels exist, since it walks cells_ to give them their first attributes.
    restyle();
    designChanged_ += DesignSystem::shared().changed().connect([this] { restyle(); });

    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
    accessibility::label(*this, spoken(lines_));
    // The label set above already speaks every line, so the scroller's own labels are hidden to
    // keep them from being read twice.
    accessibility::hide(scroller_);
}

void DiffLines::restyle() {
    const VeskAppearance appearance = DesignSystem::shared().appearance();
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (lines_[i].kind == Kind::note) continue;
        auto attributes = cellAttributes(lines_[i], appearance);
        cells_[i]->set_attributes(attributes);
    }
}

std::string DiffLines::spoken(const std::vector<DiffLine>& lines) {
    std::string out;
    for (const auto& line : lines) {
        if (!out.empty()) out += ". ";
        auto number = [](const std::optional<std::int64_t>& value) { return value ? std::to_string(*value) : ""; };
        switch (line.kind) {
            case Kind::added: out += "added line " + number(line.newNumber) + ": " + line.text; break;
            case Kind::removed: out += "removed line " + number(line.oldNumber) + ": " + line.text; break;
            case Kind::context: out += "line " + number(line.newNumber) + ": " + line.text; break;
            case Kind::note: out += line.text; break;
        }
    }
    return drawnLineText(out);
}

Glib::ustring DiffLines::cellText(const DiffLine& line) {
    return line.text.empty() ? " " : drawnLineText(line.text);
}

Pango::AttrList DiffLines::cellAttributes(const DiffLine& line, const VeskAppearance& appearance) {
    Pango::AttrList attributes;
    if (line.emphasis.empty() || line.text.empty()) return attributes;
    const std::string drawn = drawnLineText(line.text);
    // Emphasis ranges count UTF-16 units while Pango indexes UTF-8 bytes, so each end is converted
    // against the text as drawn. After a leading "é", unit 1 is byte 2.
    Utf16Offsets offsets(drawn);
    const VeskRGBA colour = VeskColor{line.kind == Kind::added ? Token::addWord : Token::delWord}.resolved(appearance);
    // Maps 0 to 1 onto Pango's 16-bit channels, so 0.5 becomes 32767. Clamping first keeps a value
    // outside that range from wrapping around in the cast.
    auto channel = [](double value) { return static_cast<guint16>(std::clamp(value, 0.0, 1.0) * 65535); };
    for (const auto& range : line.emphasis) {
        if (!offsets.holds(range)) continue;
        const auto start = static_cast<guint>(*offsets.byteOffset(range.start));
        const auto end = static_cast<guint>(*offsets.byteOffset(range.end));
        auto background = Pango::Attribute::create_attr_background(channel(colour.red), channel(colour.green),
                                                                   channel(colour.blue));
        background.set_start_index(start);
        background.set_end_index(end);
        attributes.insert(background);
        // A Pango background colour carries no alpha, so the translucency is a second attribute
        // over the same bytes.
        auto alpha = Pango::Attribute::create_attr_background_alpha(channel(colour.alpha));
        alpha.set_start_index(start);
        alpha.set_end_index(end);
        attributes.insert(alpha);
    }
    return attributes;
}

}  // namespace vesk
