/*
 * Builds the bar's buttons from the model's bookmarks, fits them to the width the bar is given and
 * paints the strip behind them. A change to the bookmarks, their folders or their places leads to
 * rebuild(), which replaces the children and asks for a new allocation. size_allocate_vfunc then
 * measures the titles, settles how many entries show and places them, so entries_, buttons_ and
 * widths_ have to keep the same order. Clicks go to the model directly for a bookmark and through
 * popUp() for a folder or the overflow. Nothing is shown while the preference is false, though the
 * children are still kept up to date.
 */
#include "ui/bookmarks/bookmarks_bar.h"

#include <cmath>

#include <gtkmm/box.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/snapshot.h>

#include "core/bookmarks/bookmark_menu_tree.h"
#include "ui/bookmarks/bookmark_menus.h"
#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/context_menu.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/favicon.h"
#include "ui/design/metrics.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"
#include "ui/design/vesk_color.h"
#include "ui/design/window_root.h"

namespace vesk {
namespace {

std::string size(double points) { return "font-size: " + css::number(vesk_text_scale::pt(points)) + "px;"; }

// The fill's change, timed as the hover motion going in or out (or the reduced one).
std::string fillEase(const VeskAnimation& motion) {
    // The reduced-motion setting is read when the rule text is made, so the text holds one fixed
    // duration and curve. CSS wants whole milliseconds: a duration of 0.125 seconds becomes
    // "125ms".
    const VeskAnimation& chosen = VeskMotion::chosen(motion, DesignSystem::shared().reduceMotion());
    const char* timing = chosen.curve == VeskAnimation::Curve::easeOut  ? "ease-out"
                         : chosen.curve == VeskAnimation::Curve::easeIn ? "ease-in"
                                                                        : "ease-in-out";
    return " transition: background-color " + std::to_string(std::lround(chosen.duration * 1000)) + "ms " + timing + ";";
}

// At rest an entry has the hover colour at alpha 0 instead of no colour, so the transition changes
// only its opacity. The minimum height of 24 matches the 24 pixels size_allocate_vfunc gives each
// button; change both together.
std::string rules() {
    // The transition of the state arrived at is the one that runs: the hover rule times the way in.
    return ".vesk-bookmarks-bar button.vesk-bar-entry { border: none; box-shadow: none; background: none;"
           " background-color: alpha(@vesk_paperSunk, 0); min-height: 24px; padding: 0 8px; border-radius: 6px;"
           " outline: none;" + fillEase(VeskMotion::hoverOut) + " }\n"
           ".vesk-bookmarks-bar button.vesk-bar-entry:hover { background-color: @vesk_paperSunk;" +
           fillEase(VeskMotion::hoverIn) + " }\n"
           "popover.menu button.vesk-menu-bookmark { min-height: 28px; padding: 0 12px; border-radius: 6px;"
           " font-weight: normal; background: none; box-shadow: none; color: inherit; }\n"
           "popover.menu button.vesk-menu-bookmark:hover, popover.menu button.vesk-menu-bookmark:focus-visible,"
           " popover.menu button.vesk-menu-bookmark:focus-within { background-color: alpha(currentColor, 0.1); }\n"
           ".vesk-bookmarks-bar .vesk-bar-title { color: @vesk_ink2; " + size(12) + " }\n"
           ".vesk-bookmarks-bar .vesk-bar-mark { color: @vesk_ink3; }\n"
           ".vesk-bookmarks-bar .vesk-bar-empty { color: @vesk_ink3; " + size(12) + " }\n"
           ".vesk-bookmarks-bar button.vesk-bar-more { border: none; box-shadow: none; background: none; min-height: 24px;"
           " min-width: 24px; padding: 0; border-radius: 6px; }\n"
           ".vesk-bookmarks-bar button.vesk-bar-more:hover { background-color: @vesk_paperSunk; }\n";
}

void installStyles() {
    DesignSystem::install(FeatureStyles::bookmarksBar, rules);
}

// The image is managed, so it belongs to the container it is put in; a caller has to give it a
// parent.
Gtk::Image* symbol(const char* name, int pixels) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(symbols::iconName(name));
    image->set_pixel_size(pixels);
    image->add_css_class("vesk-bar-mark");
    return image;
}

}  // namespace

// The model must not be null, as it is used at once. The parameter has been moved from by the time
// the body runs, hence browser_ throughout.
BookmarksBar::BookmarksBar(std::shared_ptr<BrowserModel> browser, double topCornerRadius)
    : browser_(std::move(browser)), radius_(topCornerRadius) {
    installStyles();
    add_css_class("vesk-bookmarks-bar");
    set_overflow(Gtk::Overflow::HIDDEN);
    accessibility::label(*this, "Bookmarks bar");
    actions_ = bookmark_menus::actions(*this, browser_);
    // Under this prefix the menus opened from the bar's children find actions such as
    // "bookmarks.open".
    insert_action_group("bookmarks", actions_);
    observed_ += browser_->bookmarks.observe([this] { rebuild(); });
    observed_ += browser_->bookmarkFolders.observe([this] { rebuild(); });
    observed_ += browser_->bookmarkPlaces.observe([this] { rebuild(); });
    // The signal reports other preferences too, so the key is compared first.
    observed_ += browser_->preferences().changed().connect([this](const std::string& key) {
        if (key == kPreference) followPreference();
    });
    followPreference();
    rebuild();
}

// Run by teardown_. The subscriptions are cut first, so that no change in the model can call
// rebuild() while the children are being taken away. The menus are dropped while each child still
// has its parent and siblings, which the loop needs to go on.
void BookmarksBar::release() {
    life_.end();
    observed_.cut();
    for (Gtk::Widget* child = get_first_child(); child; child = child->get_next_sibling()) context_menu::dropAll(*child);
    children::unparentAll(*this);
    buttons_.clear();
}

void BookmarksBar::followPreference() { set_visible(browser_->preferences().get<bool>(kPreference, false)); }

// The radius only shapes the background in snapshot_vfunc, so a redraw is enough and no child is
// placed anew.
void BookmarksBar::setTopCornerRadius(double radius) {
    if (radius == radius_) return;
    radius_ = radius;
    queue_draw();
}

double BookmarksBar::titleWidth(const std::string& title) const {
    // Without a title label there is no styled font to ask, so the width comes from the text scale
    // at 12 points, the size the title rule uses. Otherwise the first label stands for them all,
    // since they share one class. Pango answers in its own units, 1024 to a pixel: 51200 gives 50.
    if (titles_.empty()) return vesk_text_scale::width(title, 12, Pango::Weight::NORMAL);
    int width = 0, height = 0;
    titles_.front()->create_pango_layout(title)->get_size(width, height);
    return width / double(PANGO_SCALE);
}

BookmarkCollection BookmarksBar::collection() const {
    return {browser_->bookmarks.get(), browser_->bookmarkFolders.get(), browser_->bookmarkPlaces.get()};
}

void BookmarksBar::rebuild() {
    // Unparenting changes the child list, so the loop takes the first child again each time
    // instead of stepping to a sibling.
    while (Gtk::Widget* child = get_first_child()) {
        context_menu::dropAll(*child);
        child->unparent();
    }
    buttons_.clear();
    // These are plain pointers to labels that went with their buttons; titleWidth() would
    // otherwise ask a label that is gone.
    titles_.clear();
    widths_.clear();
    entries_ = BarEntry::entries(collection());
    empty_ = Gtk::make_managed<Gtk::Label>("Bookmark a page with Ctrl+D to keep it here.");
    empty_->add_css_class("vesk-bar-empty");
    empty_->set_parent(*this);
    // Button i belongs to entry i, which the placing relies on. makeButton() also adds the label
    // to titles_ and sets the parent, so the buttons come after the empty text and before the
    // overflow button among the children.
    for (const auto& entry : entries_) buttons_.push_back(makeButton(entry));
    overflow_ = Gtk::make_managed<Gtk::Button>();
    overflow_->add_css_class("vesk-bar-more");
    overflow_->set_child(*symbol("chevron.right.2", 11));
    overflow_->set_tooltip_text("More bookmarks");
    accessibility::label(*overflow_, "More bookmarks");
    overflow_->set_focus_on_click(false);
    overflow_->signal_clicked().connect([this] {
        // Worked out at the click, so it follows the latest allocation: with 10 entries and 7
        // shown, the menu gets entries 7 to 9, counted from 0.
        std::vector<BarEntry> rest(entries_.begin() + static_cast<std::ptrdiff_t>(shown_), entries_.end());
        popUp(*overflow_, bookmark_menus::overflowMenu(rest));
    });
    overflow_->set_parent(*this);
    // The widths and the number shown are computed only in size_allocate_vfunc, so new entries
    // need a new allocation before they appear.
    queue_allocate();
}

Gtk::Button* BookmarksBar::makeButton(const BarEntry& entry) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add_css_class("vesk-bar-entry");
    button->set_focus_on_click(false);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    auto* title = Gtk::make_managed<Gtk::Label>(entry.title());
    title->add_css_class("vesk-bar-title");
    title->set_ellipsize(Pango::EllipsizeMode::END);
    title->set_xalign(0);
    title->set_hexpand(true);
    titles_.push_back(title);
    if (entry.isFolder()) {
        // The mark, the title and the chevron in the 48 points a folder's slot adds to its title.
        row->set_spacing(5);
        auto* mark = symbol("folder", 12);
        // The 12-pixel mark gets a 14-pixel slot: 14, two gaps of 5, the chevron's 8 and the
        // button's padding of 8 on both sides make the 48.
        mark->set_size_request(14, -1);
        row->append(*mark);
        row->append(*title);
        row->append(*symbol("chevron.down", 8));
        accessibility::label(*button, entry.title() + " folder");
        std::string path = entry.folder();
        // The path is copied, since the entry is replaced at the next rebuild. The collection is
        // read at the click, so the menu shows the folder as it is then.
        button->signal_clicked().connect([this, button, path] { popUp(*button, bookmark_menus::folderMenu(path, collection())); });
    } else {
        const Bookmark& bookmark = entry.bookmark();
        auto* icon = Gtk::make_managed<FaviconView>(14, VeskColor{VeskColor::Token::paper});
        icon->setPageURL(bookmark.url);
        icon->setIcon(browser_ ? browser_->cachedIcon(bookmark.url) : nullptr);
        icon->set_valign(Gtk::Align::CENTER);
        row->append(*icon);
        row->append(*title);
        // A bookmark without a title shows its address alone, not an empty first line.
        button->set_tooltip_text(bookmark.title.empty() ? bookmark.url : bookmark.title + "\n" + bookmark.url);
        // The button's own gesture claims the click; this one only notes the keys held.
        auto keys = std::make_shared<Gdk::ModifierType>();
        auto press = Gtk::GestureClick::create();
        press->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
        // The handler holds a bare pointer to its own gesture; a counted reference would make the
        // gesture keep itself alive.
        press->signal_pressed().connect([keys, press = press.get()](int, double, double) { *keys = press->get_current_event_state(); });
        button->add_controller(press);
        std::string url = bookmark.url;
        std::weak_ptr<BrowserModel> weak = browser_;
        // The keys are cleared after each use. A Ctrl+click opens a background tab, and pressing
        // Enter on the button afterwards, which makes no gesture press, opens in the current tab
        // instead of reusing Ctrl.
        button->signal_clicked().connect([weak, url, keys] {
            if (auto browser = weak.lock()) browser->openBookmark(url, bookmark_menus::disposition(*keys));
            *keys = Gdk::ModifierType{};
        });
        // The closure has its own copy of the bookmark, so it does not depend on the entry it came
        // from.
        context_menu::attach(*button, [bookmark] { return bookmark_menus::contextMenu(bookmark); });
    }
    button->set_child(*row);
    button->set_parent(*this);
    return button;
}

// Opens a menu under the anchor's left edge. The collection is read once, on opening, and the same
// menu model goes to both the popover and addBookmarkRows, which fills that model's custom items.
// Icons are looked up through a weak pointer, and a model that is gone gives no icon.
void BookmarksBar::popUp(Gtk::Widget& anchor, const Glib::RefPtr<Gio::MenuModel>& menu) {
    std::weak_ptr<BrowserModel> weak = browser_;
    bookmark_menus::SiteIcons icons = [weak](const std::string& url) -> SiteIconPointer {
        auto browser = weak.lock();
        return browser ? browser->cachedIcon(url) : nullptr;
    };
    auto& popover = context_menu::popUp(anchor, menu, 0, anchor.get_height(), [menu, icons, shown = collection()](Gtk::PopoverMenu& made) {
        bookmark_menus::addBookmarkRows(made, menu, shown, icons);
    });
    popover.set_has_arrow(false);
    popover.set_position(Gtk::PositionType::BOTTOM);
    popover.set_offset(0, 4);
}

// The width is given as 0 however many entries there are: the bar takes what it gets and moves the
// rest to the overflow.
int BookmarksBar::length(Gtk::Orientation orientation) const {
    return orientation == Gtk::Orientation::VERTICAL ? BookmarksBarSetting::height : 0;
}

void BookmarksBar::size_allocate_vfunc(int width, int height, int) {
    const double inner = width - 2 * BookmarksBarSetting::inset;
    // Measured here, where the titles carry their style: the font can change while the bar shows.
    auto measure = [this](const std::string& title) { return titleWidth(title); };
    widths_.clear();
    for (const auto& entry : entries_) widths_.push_back(entry.width(measure));
    // The fitting gets the same measure as widths_, so the number shown agrees with the widths
    // used for placing.
    shown_ =
        BarEntry::fitting(entries_, inner, BookmarksBarSetting::spacing, BookmarksBarSetting::overflowWidth, measure);
    auto place = [height](Gtk::Widget& child, double x, int w, int h) {
        child.size_allocate(Gtk::Allocation(static_cast<int>(x), (height - h) / 2, w, h), -1);
    };
    double x = BookmarksBarSetting::inset;
    // Child visibility is used because it can change during an allocation; set_visible() would ask
    // for another resize. A child hidden this way is not drawn and needs no place.
    empty_->set_child_visible(entries_.empty());
    if (entries_.empty()) {
        int minimum = 0, natural = 0, b1 = 0, b2 = 0;
        empty_->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, b1, b2);
        // The 26 are the left inset of 10, the indent of 6 and the right inset of 10. In a bar 200
        // wide the text starts at 16 and may take 174, ending at 190.
        place(*empty_, x + 6, std::min(natural, std::max(0, width - 26)), height);
    }
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        bool visible = i < shown_;
        buttons_[i]->set_child_visible(visible);
        if (!visible) continue;
        // x keeps its fractions and only the placed value is cut to whole pixels, so the loss does
        // not add up. With a first width of 80.5 the second button is placed at 92, from 10 + 80.5
        // + 2 = 92.5.
        place(*buttons_[i], x, static_cast<int>(widths_[i]), 24);
        x += widths_[i] + BookmarksBarSetting::spacing;
    }
    bool more = shown_ < entries_.size();
    overflow_->set_child_visible(more);
    // Held to the right edge, whatever room the last button leaves: in a bar 800 wide it starts at
    // 766.
    if (more) place(*overflow_, width - BookmarksBarSetting::inset - 24, 24, 24);
}

// Paints back to front: paper, hairline, children. This override takes the place of the default
// drawing, so the children appear only because the last loop draws them.
void BookmarksBar::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const auto appearance = VeskWindowRoot::appearanceOf(*this);
    auto gdk = [&](VeskColor::Token token) {
        VeskRGBA c = vesk_color::value(token, appearance);
        return GdkRGBA{float(c.red), float(c.green), float(c.blue), float(c.alpha)};
    };
    const float w = static_cast<float>(get_width()), h = static_cast<float>(get_height());
    GskRoundedRect shape;
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, w, h);
    float r = static_cast<float>(radius_);
    graphene_size_t top = {r, r}, none = {0, 0};
    gsk_rounded_rect_init(&shape, &bounds, &top, &top, &none, &none);
    GdkRGBA paper = gdk(VeskColor::Token::paper);
    // Only the paper is clipped, and only its top corners are round. Each push needs its pop
    // before the hairline is added.
    gtk_snapshot_push_rounded_clip(snapshot->gobj(), &shape);
    gtk_snapshot_append_color(snapshot->gobj(), &paper, &bounds);
    gtk_snapshot_pop(snapshot->gobj());
    float scale = static_cast<float>(std::max(1, get_scale_factor()));
    // One device pixel at the bottom edge: at scale 2 and height 30 it is 0.5 high and starts at
    // 29.5.
    graphene_rect_t line = GRAPHENE_RECT_INIT(0, h - 1 / scale, w, 1 / scale);
    GdkRGBA hairline = gdk(VeskColor::Token::line);
    gtk_snapshot_append_color(snapshot->gobj(), &hairline, &line);
    for (Gtk::Widget* child = get_first_child(); child; child = child->get_next_sibling()) snapshot_child(*child, snapshot);
}

}  // namespace vesk
