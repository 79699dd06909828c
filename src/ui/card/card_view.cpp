#include "ui/card/card_view.h"

#include <cmath>
#include <functional>

#include <gtkmm/eventcontrollerkey.h>

#include "core/base/next_turn.h"

#include "core/browser/failure_codes.h"
#include "core/toasts/toast_place.h"
#include "ui/bookmarks/bookmarks_bar.h"
#include "ui/card/card_styles.h"
#include "ui/card/error_pages.h"
#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/design_system.h"
#include "ui/design/height_for_width.h"
#include "ui/design/metrics.h"
#include "web/tab/web_tab.h"

namespace vesk {
namespace {

GtkWidget* ownWebView(const TabPointer& tab) {
    auto page = tab ? web::WebTab::of(*tab) : nullptr;
    return page ? GTK_WIDGET(page->view()) : nullptr;
}

void fill(Gtk::Widget& widget) {
    widget.set_hexpand(true);
    widget.set_vexpand(true);
}

}  // namespace

// The room the toasts stand in: the card, or `width` of it from the leading edge. The toasts,
// at most 440 wide and 16 from either side, take the first place that covers none of the card's
// controls: at the bottom in the middle, at either side, or lifted above them.
class CardView::ToastRoom : public HeightForWidth {
public:
    static constexpr int kMaxWidth = 440, kInset = 16;

    explicit ToastRoom(Gtk::Widget& toasts) : toasts_(toasts) {
        set_halign(Gtk::Align::FILL);
        set_valign(Gtk::Align::FILL);
        toasts.set_parent(*this);
    }
    // None: the card's whole width.
    void setWidth(std::optional<double> width) {
        if (width_ == width) return;
        width_ = width;
        set_halign(width ? Gtk::Align::START : Gtk::Align::FILL);
        queue_resize();
    }

protected:
    // Only the toasts in it take clicks, the controls beside them keep theirs.
    bool contains_vfunc(double, double) const override { return false; }
    Extent widths() const override { return {0, width_ ? static_cast<int>(*width_) : 0}; }
    Extent heightsFor(int width) const override {
        if (!toasts_.get_visible()) return {};
        // The overlay asks at widths the toasts cannot take (none yet): their least width then.
        const int least = extentOf(toasts_, Gtk::Orientation::HORIZONTAL).minimum;
        const int across = width < 0 ? kMaxWidth : std::max(toastsWidth(width), least);
        return extentOf(toasts_, Gtk::Orientation::VERTICAL, across);
    }
    void size_allocate_vfunc(int width, int height, int) override {
        int shown = toastsWidth(width);
        toasts_.set_child_visible(shown > 0);
        if (shown <= 0) return;
        // As wide as the widest toast, so that a place beside a control is found where there is one.
        int least = 0, wide = 0, tall = 0, b1 = 0, b2 = 0;
        toasts_.measure(Gtk::Orientation::HORIZONTAL, -1, least, wide, b1, b2);
        shown = std::clamp(wide, least, shown);
        toasts_.measure(Gtk::Orientation::VERTICAL, shown, least, tall, b1, b2);
        tall = std::min(std::max(least, tall), height);
        const Size room{static_cast<double>(width), static_cast<double>(height)};
        const Size toasts{static_cast<double>(shown), static_cast<double>(tall)};
        const Point at = toast_place::clear(room, toasts, kInset, tall > 0 ? controls(room) : std::vector<Rect>{});
        toasts_.size_allocate(Gtk::Allocation(static_cast<int>(at.x), static_cast<int>(at.y), shown, tall), -1);
    }

private:
    int toastsWidth(int width) const {
        int least = 0, natural = 0, b1 = 0, b2 = 0;
        toasts_.measure(Gtk::Orientation::HORIZONTAL, -1, least, natural, b1, b2);
        int room = std::min(width - 2 * kInset, kMaxWidth);
        return room < least ? 0 : room;
    }

    // The controls shown in the card beside this room, in its coordinates: what takes clicks or
    // the focus, short of the views that fill the card (a page, a scrolled surface).
    std::vector<Rect> controls(Size room) {
        std::vector<Rect> found;
        auto* card = get_parent();
        if (!card) return found;
        std::function<void(Gtk::Widget&)> visit = [&](Gtk::Widget& widget) {
            if (&widget == this || !widget.get_mapped() || !widget.get_child_visible() || !widget.get_can_target())
                return;
            GtkWidget* raw = widget.gobj();
            const bool control =
                GTK_IS_BUTTON(raw) || GTK_IS_TEXT(raw) || GTK_IS_TEXT_VIEW(raw) || widget.get_focusable();
            graphene_rect_t bounds;
            if (control && widget.is_sensitive() && gtk_widget_compute_bounds(raw, gobj(), &bounds)) {
                const Rect frame{bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
                if (frame.width * frame.height < room.width * room.height / 2) found.push_back(frame);
            }
            for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) visit(*child);
        };
        for (auto* child = card->get_first_child(); child; child = child->get_next_sibling()) visit(*child);
        return found;
    }

    Gtk::Widget& toasts_;
    std::optional<double> width_;
    children::Teardown teardown_{*this};
};

CardView::CardView(std::shared_ptr<BrowserModel> browser, Options options)
    : browser_(std::move(browser)),
      options_(std::move(options)),
      host_(options_.pageWidget ? options_.pageWidget : WebContentHost::PageWidget(ownWebView)) {
    card_styles::install();
    set_name("content-card");
    add_css_class("vesk-card");
    add_css_class("vesk-elevation-card-on-wall");
    set_overflow(Gtk::Overflow::HIDDEN);
    fill(*this);
    focus_ = std::make_unique<CardFocus>(*browser_);

    bars_ = Gtk::make_managed<CardBars>(browser_, takeOver_);
    editorAnchor_.set_size_request(1, 0);
    editorAnchor_.set_halign(Gtk::Align::START);
    editorAnchor_.set_can_target(false);
    top_.append(editorAnchor_);
    top_.append(strip_);
    top_.append(bookmarks_);
    // Square under the page strip; the card's corners while the strip is away (setLayout).
    bookmarksBar_ = Gtk::make_managed<BookmarksBar>(browser_, 0);
    bookmarks_.append(*bookmarksBar_);
    top_.append(*bars_);
    column_.append(top_);

    fill(host_);
    host_.onSwitch = options_.onSwitch;
    page_.set_child(host_);
    for (auto* surface : {&coverBox_, &startPage_, &projects_, &history_}) {
        fill(*surface);
        surface->add_css_class("vesk-card-surface");
    }
    surfaces_.add(nothing_, "nothing");
    surfaces_.add(coverBox_, "cover");
    surfaces_.add(startPage_, "start");
    surfaces_.add(projects_, "projects");
    surfaces_.add(history_, "history");
    surfaces_.set_transition_type(Gtk::StackTransitionType::CROSSFADE);
    page_.add_overlay(surfaces_);
    page_.signal_get_child_position().connect(
        [this](Gtk::Widget* child, Gdk::Rectangle& where) { return placeSurfaces(child, where); }, false);
    // The divider moved or a split came or went: the surfaces follow the selected side.
    auto replace = [this] {
        replace_.cut();
        replace_ += main_loop::soon(life_, [this] { page_.queue_allocate(); });
    };
    observations_ += host_.split().property_position().signal_changed().connect(replace);
    observations_ += host_.split().property_visible().signal_changed().connect(replace);
    observations_ += browser_->splits.observe(replace);
    observations_ += browser_->selected.observe(replace);
    // Before the page sees it: Escape answers a permission prompt over it.
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType state) { return bars_->answerEscape(key, state); }, false);
    page_.add_controller(keys);
    fill(page_);
    column_.append(page_);
    set_child(fence_);

    observations_ += focus_->surface.observe([this] { update(); });
    observations_ += focus_->page().state.observe([this] { update(); });
    host_.attach(browser_);
    update();
}

CardView::~CardView() {
    life_.end();
    observations_.cut();
    // Taken out through the stack: its page for a surface would keep the surface and all in it.
    for (auto* surface : {&nothing_, &coverBox_, &startPage_, &projects_, &history_}) surfaces_.remove(*surface);
}

bool CardView::placeSurfaces(Gtk::Widget* child, Gdk::Rectangle& where) {
    if (child != &surfaces_ || focus_->surface.get() != BrowserSurface::browse) return false;
    GtkWidget* side = host_.activeSide();
    graphene_rect_t bounds;
    if (!side || !gtk_widget_compute_bounds(side, GTK_WIDGET(page_.gobj()), &bounds)) return false;
    // Set in place: the rectangle is the toolkit's own.
    where.set_x(static_cast<int>(std::lround(bounds.origin.x)));
    where.set_y(static_cast<int>(std::lround(bounds.origin.y)));
    where.set_width(static_cast<int>(std::lround(bounds.size.width)));
    where.set_height(static_cast<int>(std::lround(bounds.size.height)));
    return true;
}

void CardView::carryBookmarkEditor(bool carry) {
    if (!carry) return bookmarkEditor_.reset();
    if (!bookmarkEditor_) bookmarkEditor_ = std::make_unique<BookmarkEditorPopover>(browser_, editorAnchor_);
}

// Layers go under the toasts, whichever came first.
void CardView::addLayer(Gtk::Widget& layer) {
    if (toasts_) {
        layer.insert_before(*this, *toasts_);
    } else {
        add_overlay(layer);
    }
}

void CardView::setToasts(Gtk::Widget& toasts) {
    toasts.set_halign(Gtk::Align::CENTER);
    toasts.set_valign(Gtk::Align::END);
    toasts.set_size_request(-1, -1);
    toastRoom_ = Gtk::make_managed<ToastRoom>(toasts);
    add_overlay(*toastRoom_);
    toasts_ = toastRoom_;
}

Gtk::Widget* CardView::toastRoom() const { return toastRoom_; }

void CardView::setLayout(const WindowLayout& layout) {
    std::optional<double> room;
    if (layout.panelOverlaysCard && layout.panel) room = std::max(layout.panel->x - layout.card.x, 0.0);
    if (toastRoom_) toastRoom_->setWidth(room);
    // History lays out in the room the threads panel leaves it, as it does beside the panel.
    history_.set_margin_end(room ? static_cast<int>(std::max(layout.card.width - *room, 0.0)) : 0);
    bookmarksBar_->setTopCornerRadius(layout.cardHasStrip ? 0 : layout.cardRadius);
    bookmarks_.set_visible(!layout.chromeHidden);
    if (radius_ == layout.cardRadius) return;
    radius_ = layout.cardRadius;
    update();
}

void CardView::update() {
    BrowserSurface surface = focus_->surface.get();
    const CardPageState& state = focus_->page().state.get();
    bool browsing = surface == BrowserSurface::browse;
    top_.set_visible(browsing && state.tab);
    bars_->show(browsing ? state.tab : nullptr);
    host_.setCorners(radius_, !browsing);
    host_.setShows(browsing, card_rules::showsWeb(surface, state));
    if (std::string spoken = state.title.empty() ? "Page" : state.title; spoken != hostLabel_) {
        hostLabel_ = spoken;
        accessibility::label(host_, spoken);
    }

    bool reduce = DesignSystem::shared().reduceMotion();
    surfaces_.set_transition_duration(reduce ? 150 : 180);
    if (surface == BrowserSurface::projects) {
        surfaces_.set_visible_child("projects");
    } else if (surface == BrowserSurface::history) {
        surfaces_.set_visible_child("history");
    } else {
        showCover(state);
    }
    // Over a live page the surfaces take no input: the page beneath shows through.
    bool covers = surfaces_.get_visible_child() != &nothing_;
    surfaces_.set_can_target(covers);

    std::string title = card_rules::windowTitle(surface, state, browser_->mode());
    // Another tab or surface comes with its title; the same page's own titles settle first.
    const bool switched = state.tab != titledTab_ || surface != titledSurface_;
    titledTab_ = state.tab;
    titledSurface_ = surface;
    if (title != title_) {
        title_ = title;
        switched ? browser_->showWindowTitle(title_) : browser_->setWindowTitle(title_);
    }
}

bool CardView::focusPage() {
    Gtk::Widget* view = surfaces_.get_visible_child();
    if (view && view != &nothing_ && view->child_focus(Gtk::DirectionType::TAB_FORWARD)) return true;
    GtkWidget* page = host_.shownPage();
    return page && gtk_widget_grab_focus(page);
}

bool CardView::inSurface(GtkWidget* widget) const {
    return gtk_widget_is_ancestor(widget, GTK_WIDGET(projects_.gobj())) ||
           gtk_widget_is_ancestor(widget, GTK_WIDGET(history_.gobj()));
}

void CardView::setStoppedServerPages(std::function<bool(const PageFailure&)> isStopped,
                                     std::function<Gtk::Widget*(const TabPointer&, const PageFailure&)> page) {
    options_.isStoppedServer = std::move(isStopped);
    options_.stoppedServerPage = std::move(page);
    coveredTab_.reset();
    update();
}

void CardView::showCover(const CardPageState& state) {
    using card_rules::PageCover;
    PageCover cover = card_rules::pageCover(state, browser_->mode(), options_.isStoppedServer);
    bool same = cover == cover_ && state.failure == coveredFailure_ && state.tab == coveredTab_;
    cover_ = cover;
    coveredFailure_ = state.failure;
    coveredTab_ = state.tab;
    switch (cover) {
    case PageCover::nothing:
        surfaces_.set_visible_child("nothing", Gtk::StackTransitionType::NONE);
        break;
    case PageCover::startPage:
    case PageCover::privateStartPage:
        surfaces_.set_visible_child("start", Gtk::StackTransitionType::NONE);
        break;
    case PageCover::certificateError:
    case PageCover::stoppedServer:
    case PageCover::pageError:
        surfaces_.set_visible_child("cover", Gtk::StackTransitionType::NONE);
        break;
    }
    if (same) return;
    if (coverView_) coverBox_.remove(*coverView_);
    coverView_ = nullptr;
    if (!state.failure || cover == PageCover::nothing || cover == PageCover::startPage || cover == PageCover::privateStartPage) {
        return;
    }
    std::weak_ptr<BrowserTab> weak = state.tab;
    if (cover == PageCover::certificateError) {
        auto command = [weak](void (web::WebTab::*action)()) {
            return [weak, action] {
                auto tab = weak.lock();
                if (auto page = tab ? web::WebTab::of(*tab) : nullptr) ((*page).*action)();
            };
        };
        CertificateCommands commands{command(&web::WebTab::confirmVisitDespiteCertificate), [weak] {
                                         if (auto tab = weak.lock()) tab->goBack();
                                     },
                                     command(&web::WebTab::showCertificate)};
        coverView_ = Gtk::make_managed<CertificateErrorView>(state.tab, *state.failure, *state.failure->certificate,
                                                             std::move(commands));
    } else {
        if (cover == PageCover::stoppedServer && options_.stoppedServerPage) {
            coverView_ = options_.stoppedServerPage(state.tab, *state.failure);
        }
        // Without a stopped-server page, the plain error page.
        std::weak_ptr<BrowserModel> browser = browser_;
        if (!coverView_) {
            int code = state.failure->code;
            coverView_ = Gtk::make_managed<PageErrorView>(
                *state.failure,
                [weak, code] {
                    auto tab = weak.lock();
                    auto page = tab ? web::WebTab::of(*tab) : nullptr;
                    if (page && code == failure_code::httpsUnavailable) return page->continueOverHTTP();
                    if (page && code == failure_code::blockedByContentFilter) return page->allowContentOnSite();
                    if (tab) tab->retry();
                },
                [browser] {
                    if (auto model = browser.lock()) model->openLocation();
                });
        }
    }
    fill(*coverView_);
    coverBox_.append(*coverView_);
}

}  // namespace vesk
