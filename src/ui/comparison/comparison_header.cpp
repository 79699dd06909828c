/*
 * Builds the two rows above a comparison thread from one Inputs value. ComparisonHeaderSlot
 * assembles that value from its thread and the model's activity and passes it to
 * ComparisonHeader::update, which rebuilds when the comparison or the working flag has changed.
 * Picks run the other way: a favicon button calls reveal_ with its position, and the slot's lambda
 * turns that into a column request on the model. A 30 second clock refreshes just the page-count
 * text, so relative times move on without a rebuild.
 */
#include "ui/comparison/comparison_header.h"

#include <algorithm>
#include <cmath>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/base/next_turn.h"
#include "core/browser/browser_model.h"
#include "core/wording/vesk_time.h"
#include "core/workspace/threads_workspace.h"
#include "ui/comparison/comparison_styles.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/children.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/design/favicon.h"
#include "ui/design/line_clamp.h"

namespace vesk {
namespace {

constexpr int kMetaSeconds = 30;
constexpr double kGlyphSize = 13;

// Accepts just text that GLib parses as an absolute URI. For the rest the favicon gets no page URL
// and the browser's icon cache is not asked.
std::optional<std::string> addressOf(const std::string& url) {
    if (url.empty() || !g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr)) return std::nullopt;
    return url;
}

}  // namespace

StackedFavicons::StackedFavicons(const std::vector<std::string>& urls, double size, VeskColor surface,
                                 const std::shared_ptr<BrowserModel>& browser, std::function<void(int)> select)
    : size_(size), surface_(surface) {
    comparison_styles::install();
    const std::size_t shown = std::min(urls.size(), kShown);
    for (std::size_t i = 0; i < shown; ++i) {
        auto* icon = Gtk::make_managed<FaviconView>(size, surface);
        auto address = addressOf(urls[i]);
        if (address && browser) icon->setIcon(browser->cachedIcon(*address));
        icon->setPageURL(address);
        // icons_ holds the direct child, which is the bare icon here or the button around it
        // below; layout and drawing work on icons_ alone.
        if (!select) {
            icons_.push_back(icon);
            continue;
        }
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->add_css_class("vesk-favicon-pick");
        button->set_has_frame(false);
        button->set_child(*icon);
        button->set_tooltip_text("Show " + host(urls[i]));
        accessibility::label(*button, "Show the column for " + host(urls[i]));
        button->signal_clicked().connect([select, i] { select(static_cast<int>(i)); });
        icons_.push_back(button);
    }
    // The first on top: it is the last child, drawn and hit last.
    for (auto it = icons_.rbegin(); it != icons_.rend(); ++it) (*it)->set_parent(*this);
    if (!select) accessibility::hide(*this);
}

Gtk::Widget* StackedFavicons::favicon(int position) const {
    return position >= 0 && position < count() ? icons_[static_cast<std::size_t>(position)] : nullptr;
}

// The host string belongs to the GUri, so it is copied into out before the unref. "about:blank"
// parses but has no host and comes back whole, as does text that fails to parse.
std::string StackedFavicons::host(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    std::string out;
    if (uri && g_uri_get_host(uri) && *g_uri_get_host(uri)) out = g_uri_get_host(uri);
    if (uri) g_uri_unref(uri);
    return out.empty() ? url : out;
}

int StackedFavicons::length(Gtk::Orientation orientation) const {
    // Three icons of size 14 ask for 14 + 6 * 2 = 26 across and 14 down. The max keeps an empty
    // stack from going below one icon's size.
    const double extra = orientation == Gtk::Orientation::HORIZONTAL ? kStep * std::max(0, count() - 1) : 0;
    return static_cast<int>(std::ceil(size_ + extra));
}

void StackedFavicons::size_allocate_vfunc(int, int height, int) {
    const int side = static_cast<int>(std::ceil(size_));
    for (int i = 0; i < count(); ++i) {
        icons_[static_cast<std::size_t>(i)]->size_allocate(
            Gtk::Allocation(static_cast<int>(std::lround(kStep * i)), (height - side) / 2, side, side), -1);
    }
}

void StackedFavicons::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    // From the last to the first, each on a disc of the surface 1 pt wider than itself.
    const GdkRGBA ring = comparison_styles::gdk(surface_.resolved(DesignSystem::shared().appearance()));
    // An icon of 14 gets a disc of 16 that starts 1 to its left and 1 above. Painted after the
    // icon at the next position, the disc covers part of it, which leaves a ring between the two.
    const float side = static_cast<float>(size_) + 2;
    const float top = static_cast<float>(get_height() - size_) / 2 - 1;
    for (int i = count() - 1; i >= 0; --i) {
        graphene_rect_t bounds = GRAPHENE_RECT_INIT(static_cast<float>(kStep * i) - 1, top, side, side);
        GskRoundedRect disc;
        gsk_rounded_rect_init_from_rect(&disc, &bounds, side / 2);
        // The clip turns the square fill into a circle. It has to be popped before snapshot_child,
        // or the icon would be clipped to the disc too.
        gtk_snapshot_push_rounded_clip(snapshot->gobj(), &disc);
        gtk_snapshot_append_color(snapshot->gobj(), &ring, &bounds);
        gtk_snapshot_pop(snapshot->gobj());
        snapshot_child(*icons_[static_cast<std::size_t>(i)], snapshot);
    }
}

ComparisonHeader::ComparisonHeader(ThreadContext context, Inputs inputs, std::function<void(int)> reveal)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), context_(std::move(context)), inputs_(std::move(inputs)), reveal_(std::move(reveal)) {
    comparison_styles::install();
    add_css_class("vesk-comparison");
    add_css_class("vesk-comparison-header");
    set_hexpand(true);
    first_.set_size_request(-1, 24);
    meta_.add_css_class("meta");
    meta_.add_css_class("tnum");
    meta_.set_single_line_mode(true);
    meta_.set_xalign(0);
    second_.set_margin_top(8);
    title_.add_css_class("vesk-threadTitle");
    title_.add_css_class("title");
    title_.set_xalign(0);
    clampLines(title_, 2, Pango::WrapMode::WORD_CHAR);
    title_.set_hexpand(true);
    title_.set_valign(Gtk::Align::START);
    gtk_accessible_update_property(GTK_ACCESSIBLE(title_.gobj()), GTK_ACCESSIBLE_PROPERTY_LEVEL, 2, -1);
    // The constructor's build() runs before the title is mapped, when placeGlyph() returns early,
    // so mapping has to trigger it again.
    title_.signal_map().connect([this] { placeGlyph(); });
    append(first_);
    append(second_);
    clock_ += main_loop::every(std::chrono::seconds(kMetaSeconds), [this] { updateMeta(); });
    build();
}

void ComparisonHeader::release() { clock_.cut(); }

void ComparisonHeader::update(Inputs inputs) {
    // Compared before the move overwrites inputs_. The new inputs are stored even when these two
    // are equal, since the thread may differ; skipping build() then keeps the existing favicon
    // buttons.
    const bool same = inputs.comparison == inputs_.comparison && inputs.working == inputs_.working;
    inputs_ = std::move(inputs);
    if (!same) build();
}

std::string ComparisonHeader::meta(const Comparison& comparison, bool working, Date now, const Calendar& calendar) {
    const std::size_t pages = comparison.columns().size();
    std::string out = pages == 1 ? std::string("1 page") : std::to_string(pages) + " pages";
    if (!working && !comparison.rows.empty())
        out += " · Compared " + VeskTime::ago(comparison.refreshedAt.value_or(comparison.createdAt), now, calendar);
    return out;
}

void ComparisonHeader::build() {
    const Comparison& comparison = inputs_.comparison;
    const bool hasRows = !comparison.rows.empty();
    // This also detaches meta_, a member that is appended again below; the old favicons and gap
    // are replaced by new widgets.
    children::unparentAll(first_);
    std::vector<std::string> urls;
    for (const auto& tab : comparison.columns()) urls.push_back(tab.url);
    // Until there are rows there is no column to scroll to, so an empty function goes in and the
    // stack is built without buttons.
    favicons_ = Gtk::make_managed<StackedFavicons>(urls, 14, VeskColor{VeskColor::Token::paper}, context_.browser,
                                                   hasRows ? reveal_ : std::function<void(int)>());
    favicons_->set_valign(Gtk::Align::CENTER);
    first_.append(*favicons_);
    first_.append(meta_);
    auto* gap = Gtk::make_managed<Gtk::Box>();
    gap->set_hexpand(true);
    gap->set_size_request(4, -1);
    first_.append(*gap);
    updateMeta();

    // The title is taken out and put back so that the glyph, when there is one, comes before it.
    // On the first build it has no parent yet, hence the check.
    if (title_.get_parent()) second_.remove(title_);
    if (glyph_) second_.remove(*glyph_);
    glyph_ = nullptr;
    if (hasRows) {
        glyph_ = Gtk::make_managed<ActivityGlyph>(kGlyphSize, false);
        glyph_->set_valign(Gtk::Align::START);
        second_.append(*glyph_);
    }
    title_.set_text(hasRows ? comparison.subject : "Compare " + std::to_string(comparison.tabs.size()) + " tabs");
    second_.append(title_);
    placeGlyph();
}

void ComparisonHeader::placeGlyph() {
    if (!glyph_ || !title_.get_mapped()) return;
    // The glyph's bottom edge 2 pt below the title's first baseline.
    const double baseline = static_cast<double>(title_.get_layout()->get_baseline()) / PANGO_SCALE;
    // With the first baseline at 16 the margin is 16 + 2 - 13 = 5; at 10 it would be -1, and the
    // max holds it at 0.
    glyph_->set_margin_top(std::max(0, static_cast<int>(std::lround(baseline + 2 - kGlyphSize))));
}

void ComparisonHeader::updateMeta() { meta_.set_text(meta(inputs_.comparison, inputs_.working, vesk::now(), Calendar::current())); }

void ComparisonHeader::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    Gtk::Box::snapshot_vfunc(snapshot);
    // One device pixel in logical units: 0.5 at a scale factor of 2, so a box 60 high gets its
    // line from 59.5 to 60. Drawn after the base class, the line lies over the children.
    const float pixel = 1.0f / static_cast<float>(std::max(1, get_scale_factor()));
    const GdkRGBA hairline = comparison_styles::gdk(VeskColor{VeskColor::Token::line}.resolved(DesignSystem::shared().appearance()));
    const graphene_rect_t box = comparison_styles::borderBox(*this);
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(box.origin.x, box.origin.y + box.size.height - pixel, box.size.width, pixel);
    gtk_snapshot_append_color(snapshot->gobj(), &hairline, &bounds);
}

ComparisonHeaderSlot::ComparisonHeaderSlot(ThreadContext context, const AgentThread& thread, TabComparisonModel& model)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), context_(std::move(context)), thread_(thread), model_(model) {
    // Set before the header is built, because inputs() consults modelGone() before it touches the
    // model.
    if (context_.workspace) workspaceAlive_ = context_.workspace->lifetime();
    header_ = Gtk::make_managed<ComparisonHeader>(context_, inputs(), [this](int column) {
        // The fresh UUID makes two picks of the same column different values.
        if (!modelGone()) model_.columnRequest.set(TabComparisonModel::ColumnRequest{thread_.id, column, newUUID()});
    });
    append(*header_);
    // The activity map is keyed by thread, so a notification may concern another one; the inputs
    // then come out equal and update() skips the rebuild.
    activity_ += model_.activity.observe([this] { header_->update(inputs()); });
}

void ComparisonHeaderSlot::release() { activity_.cut(); }

void ComparisonHeaderSlot::setThread(const AgentThread& thread) {
    thread_ = thread;
    header_->update(inputs());
}

ComparisonHeader::Inputs ComparisonHeaderSlot::inputs() const {
    bool working = false;
    if (!modelGone()) {
        const auto& activity = model_.activity.get();
        auto found = activity.find(thread_.id);
        working = found != activity.end() && found->second.kind == TabComparisonModel::Activity::Kind::reading;
    }
    return {thread_, thread_.comparison.value_or(Comparison{}), working};
}

}  // namespace vesk
