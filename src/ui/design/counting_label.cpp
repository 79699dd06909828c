#include "ui/design/counting_label.h"

#include <algorithm>
#include <cmath>

#include "ui/design/accessibility.h"
#include "ui/design/design_system.h"
#include "ui/design/vesk_color.h"

namespace vesk {
namespace counting_text {
namespace {

using Motion = Piece::Motion;

struct Run {
    bool digits = false;
    std::string text;
    std::size_t at = 0;
};

bool digit(char c) { return c >= '0' && c <= '9'; }
bool continuation(const std::string& s, std::size_t i) { return i < s.size() && (s[i] & 0xC0) == 0x80; }

std::vector<Run> runs(const std::string& text) {
    std::vector<Run> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (out.empty() || out.back().digits != digit(text[i])) out.push_back({digit(text[i]), "", i});
        out.back().text += text[i];
    }
    return out;
}

void add(std::vector<Piece>& pieces, Piece piece) {
    if (piece.from.empty() && piece.to.empty()) return;
    if (!pieces.empty() && piece.motion == Motion::still && pieces.back().motion == Motion::still &&
        pieces.back().fromAt + pieces.back().from.size() == piece.fromAt && pieces.back().toAt + pieces.back().to.size() == piece.toAt) {
        pieces.back().from += piece.from;
        pieces.back().to += piece.to;
        return;
    }
    pieces.push_back(std::move(piece));
}

// Digit by digit from the right; a digit without a counterpart comes or goes by rolling.
void numbers(std::vector<Piece>& pieces, const Run& a, const Run& b) {
    std::size_t n = std::max(a.text.size(), b.text.size());
    for (std::size_t i = 0; i < n; ++i) {
        std::ptrdiff_t ia = std::ptrdiff_t(i) - std::ptrdiff_t(n - a.text.size());
        std::ptrdiff_t ib = std::ptrdiff_t(i) - std::ptrdiff_t(n - b.text.size());
        std::string from = ia >= 0 ? a.text.substr(ia, 1) : "";
        std::string to = ib >= 0 ? b.text.substr(ib, 1) : "";
        Motion motion = from == to ? Motion::still : Motion::roll;
        add(pieces, {motion, from, to, a.at + std::max<std::ptrdiff_t>(ia, 0), b.at + std::max<std::ptrdiff_t>(ib, 0)});
    }
}

// The common start and end stay; the middle cross-fades.
void words(std::vector<Piece>& pieces, const Run& a, const Run& b) {
    const std::string &x = a.text, &y = b.text;
    std::size_t start = 0;
    while (start < x.size() && start < y.size() && x[start] == y[start]) ++start;
    while (start > 0 && (continuation(x, start) || continuation(y, start))) --start;
    std::size_t end = 0;
    while (end < std::min(x.size(), y.size()) - start && x[x.size() - 1 - end] == y[y.size() - 1 - end]) ++end;
    while (end > 0 && continuation(x, x.size() - end)) --end;
    add(pieces, {Motion::still, x.substr(0, start), y.substr(0, start), a.at, b.at});
    add(pieces, {Motion::fade, x.substr(start, x.size() - start - end), y.substr(start, y.size() - start - end), a.at + start, b.at + start});
    add(pieces, {Motion::still, x.substr(x.size() - end), y.substr(y.size() - end), a.at + x.size() - end, b.at + y.size() - end});
}

}  // namespace

std::vector<Piece> pieces(const std::string& from, const std::string& to) {
    std::vector<Run> a = runs(from), b = runs(to);
    bool paired = a.size() == b.size();
    for (std::size_t i = 0; paired && i < a.size(); ++i) paired = a[i].digits == b[i].digits;
    std::vector<Piece> out;
    if (!paired) {
        add(out, {from == to ? Motion::still : Motion::fade, from, to, 0, 0});
        return out;
    }
    for (std::size_t i = 0; i < a.size(); ++i) a[i].digits ? numbers(out, a[i], b[i]) : words(out, a[i], b[i]);
    return out;
}

}  // namespace counting_text

namespace {

constexpr double kFadeLength = 12;

double xAt(const Glib::RefPtr<Pango::Layout>& layout, std::size_t index) {
    return layout->index_to_pos(static_cast<int>(index)).get_x() / double(PANGO_SCALE);
}

}  // namespace

Glib::RefPtr<Pango::Layout> CountingLabel::layoutOf(const std::string& text) {
    auto made = create_pango_layout(text);
    made->set_font_description(vesk_font::system(look_.size, look_.weight));
    Pango::AttrList attributes;
    auto tabular = Pango::Attribute::create_attr_font_features("tnum");
    attributes.insert(tabular);
    made->set_attributes(attributes);
    return made;
}

CountingLabel::CountingLabel(Look look) : look_(look) {
    add_css_class("vesk-counting-label");
    set_content_height(look_.height);
    set_valign(Gtk::Align::CENTER);
    accessibility::hide(*this);
    set_draw_func(sigc::mem_fun(*this, &CountingLabel::draw));
    // A new text size redraws the text larger or smaller: its frame follows.
    design_ += DesignSystem::shared().changed().connect([this] { fit(to_); });
}

void CountingLabel::strike(std::optional<VeskColor::Token> ink) {
    if (ink == strike_) return;
    strike_ = ink;
    queue_draw();
}

void CountingLabel::fit(const std::string& text) {
    int full = 0, unusedHeight = 0;
    layoutOf(text)->get_pixel_size(full, unusedHeight);
    set_content_width(static_cast<int>(std::min<double>(room_, full)));
    cut_ = full > room_;
    queue_draw();
}

void CountingLabel::set(const std::string& text, double room, bool animated, bool down) {
    room_ = room;
    fit(text);
    if (text == to_) return;
    double now = VeskFade::now();
    down_ = down;
    if (animated && !to_.empty()) {
        // Under reduced motion the whole label cross-fades on the short curve instead of counting.
        bool reduced = DesignSystem::shared().reduceMotion();
        from_ = to_;
        pieces_ = reduced ? std::vector<counting_text::Piece>{{counting_text::Piece::Motion::fade, from_, text, 0, 0}}
                          : counting_text::pieces(from_, text);
        motion_ = VeskFade(0);
        motion_.set(1, reduced ? VeskMotion::reduced : VeskMotion::fadeIn, now);
    } else {
        from_.clear();
        pieces_.clear();
        motion_ = VeskFade(1);
    }
    to_ = text;
    if (!motion_.moving(now)) return;
    tick_.startIfIdle(*this, [this](const Glib::RefPtr<Gdk::FrameClock>&) {
        queue_draw();
        return moving();
    });
}

void CountingLabel::draw(const Cairo::RefPtr<Cairo::Context>& cairo, int width, int height) {
    VeskRGBA ink = vesk_color::value(look_.ink, DesignSystem::shared().appearance());
    auto shown = layoutOf(to_);
    int textWidth = 0, textHeight = 0;
    shown->get_pixel_size(textWidth, textHeight);
    double top = (height - textHeight) / 2.0;
    auto paint = [&](const Glib::RefPtr<Pango::Layout>& text, double x, double y, double alpha) {
        if (alpha <= 0) return;
        cairo->set_source_rgba(ink.red, ink.green, ink.blue, ink.alpha * alpha);
        cairo->move_to(x, y);
        text->show_in_cairo_context(cairo);
    };
    cairo->push_group();
    double t = motion_.level(VeskFade::now());
    if (t >= 1 || pieces_.empty()) {
        paint(shown, 0, top, 1);
    } else {
        auto old = layoutOf(from_);
        double rise = textHeight * 0.7 * (down_ ? -1 : 1);
        for (const auto& piece : pieces_) {
            double fromX = xAt(old, piece.fromAt), toX = xAt(shown, piece.toAt);
            switch (piece.motion) {
                case counting_text::Piece::Motion::still:
                    paint(layoutOf(piece.to), fromX + (toX - fromX) * t, top, 1);
                    break;
                case counting_text::Piece::Motion::roll:
                    if (!piece.from.empty()) paint(layoutOf(piece.from), fromX, top - rise * t, 1 - t);
                    if (!piece.to.empty()) paint(layoutOf(piece.to), toX, top + rise * (1 - t), t);
                    break;
                case counting_text::Piece::Motion::fade:
                    if (!piece.from.empty()) paint(layoutOf(piece.from), fromX, top, 1 - t);
                    if (!piece.to.empty()) paint(layoutOf(piece.to), toX, top, t);
                    break;
            }
        }
    }
    if (strike_) {
        VeskRGBA line = vesk_color::value(*strike_, DesignSystem::shared().appearance());
        cairo->set_source_rgba(line.red, line.green, line.blue, line.alpha);
        cairo->rectangle(0, std::round(top + textHeight / 2.0), textWidth, 1);
        cairo->fill();
    }
    cairo->pop_group_to_source();
    if (!cut_) return cairo->paint();
    auto fade = Cairo::LinearGradient::create(std::max(0.0, width - kFadeLength), 0, width, 0);
    fade->add_color_stop_rgba(0, 0, 0, 0, 1);
    fade->add_color_stop_rgba(1, 0, 0, 0, 0);
    cairo->mask(fade);
}

}  // namespace vesk
