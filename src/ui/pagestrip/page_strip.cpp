/*
 * Builds the strip's controls once in the constructor, then keeps them matched to the selected tab
 * through observers. A change of selection goes to followSelection, which moves the per-tab
 * subscriptions to the new tab and then refreshes the load bar through followLoad and the controls
 * through update. Button faces sit in keyed holders, so update can run at each change of address
 * or zoom and redraw only what differs. The load bar is plain arithmetic over a clock value:
 * followLoad gives it targets, and a frame tick asks for redraws of the bottom area while it
 * moves. Menu items arrive in perform by action name and act on the tab that is active at that
 * moment.
 */
#include "ui/pagestrip/page_strip.h"

#include <cmath>
#include <tuple>

#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <glib.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "core/atwork/tray_rules.h"
#include "core/commands/key_combo.h"
#include "core/commands/vesk_command.h"
#include "ui/addressbar/addressbar_style.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/design/menu_sections.h"
#include "ui/design/metrics.h"
#include "ui/design/text_scale.h"

namespace vesk {

namespace page_strip {

// A bookmark counts only when its address equals the tab's exactly. Zoom is compared with the
// tab's own default, with a tolerance for floating-point steps: with a default of 1.0, a zoom of
// 1.1 is zoomed and 1.0005 is not.
MenuState menuState(const BrowserTab& tab, const std::vector<Bookmark>& bookmarks) {
    MenuState state;
    for (const Bookmark& bookmark : bookmarks) state.bookmarked = state.bookmarked || bookmark.url == tab.url.get();
    state.zoomed = std::abs(tab.zoom.get() - tab.defaultZoom()) > 0.001;
    return state;
}

bool shares(const std::string& url) {
    // Text that is not an absolute URI, the empty address included, gives null here and so cannot
    // be shared.
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return false;
    // The scheme belongs to the parsed URI, so a lowered copy is tested; the copy and the URI are
    // each released before returning.
    gchar* scheme = g_ascii_strdown(g_uri_get_scheme(uri), -1);
    bool web = g_str_has_prefix(scheme, "http");
    g_free(scheme);
    g_uri_unref(uri);
    return web;
}

// Keeps a sliver visible at the start of a load: 0.01 gives 0.04, 0.5 stays 0.5, and 1 or more
// gives a full bar.
double progressFraction(double progress) { return progress < 1 ? std::max(progress, 0.04) : 1.0; }

std::string mailLink(const std::string& title, const std::string& url) {
    auto escape = [](const std::string& text) {
        // With no extra characters allowed, reserved ones are escaped too, so a title cannot end
        // the subject early: "A & B" becomes "A%20%26%20B". The returned string is ours to free,
        // hence the copy.
        gchar* escaped = g_uri_escape_string(text.c_str(), nullptr, FALSE);
        std::string out = escaped;
        g_free(escaped);
        return out;
    };
    return "mailto:?subject=" + escape(title) + "&body=" + escape(url);
}

// A zero duration means settled at the target, which is how jumps are made. Before its start a
// tween holds its first value, and this is what delays the fade out. From 0.2 to 0.6, started at
// 10 for 0.2 s, the linear value at 10.1 is 0.4.
double LoadBar::Tween::at(double now) const {
    if (duration <= 0 || now >= start + duration) return to;
    if (now <= start) return from;
    double t = (now - start) / duration;
    if (easeOut) t = VeskAnimation{VeskAnimation::Curve::easeOut, duration}.progress(now - start);
    return from + (to - from) * t;
}

void LoadBar::reset(double progress, bool visible) {
    double fraction = progressFraction(progress);
    // Two values leave start and duration at zero, so both tweens are settled at once and moving()
    // is false for them.
    width_ = {fraction, fraction};
    opacity_ = {visible ? 1.0 : 0.0, visible ? 1.0 : 0.0};
    drawn_ = progress;
}

void LoadBar::set(double progress, bool visible, double now) {
    double fraction = progressFraction(progress);
    if (fraction != width_.to) {
        width_ = progress > drawn_ ? Tween{width(now), fraction, now, 0.2} : Tween{fraction, fraction};
    }
    // The raw progress is kept, not the fraction, so growth is judged before the 0.04 floor
    // applies.
    drawn_ = progress;
    double shown = visible ? 1.0 : 0.0;
    // A load that ends at second 5 holds its opacity until 5.2, while the width reaches the end,
    // and is gone at 5.4. A load that begins during the fade brightens from the opacity reached so
    // far.
    if (shown != opacity_.to) opacity_ = {opacity(now), shown, now + (visible ? 0.0 : 0.2), 0.2, true};
}

double LoadBar::width(double now) const { return width_.at(now); }
double LoadBar::opacity(double now) const { return opacity_.at(now); }
// Measured to the end of each tween, so the wait before a fade out counts as moving and the frame
// tick runs on through it.
bool LoadBar::moving(double now) const {
    return now < width_.start + width_.duration || now < opacity_.start + opacity_.duration;
}

}  // namespace page_strip

namespace {

// Monotonic time, so a change of the system clock does not disturb the bar. The times given to
// LoadBar must come from this same clock.
double seconds() { return g_get_monotonic_time() / 1e6; }

KeyCombo combo(char32_t key) { return KeyCombo(key, {KeyCombo::Modifier::command}); }

Gtk::Button* stripButton(const std::string& symbol, const std::string& label, const std::optional<std::string>& shortcut,
                         double glyph) {
    return vesk_controls::iconButton(symbol, label, shortcut, 28, glyph);
}

Gtk::Image* menuGlyph(const std::string& symbol, double points) {
    return vesk_controls::iconGlyph(symbol, vesk_text_scale::pt(points));
}

// A face for a button's content, drawn by the key it is updated with.
template <class Key, class Button>
Keyed<Key>* keyedFace(Button& button) {
    // The button holds the managed face; the returned pointer is only borrowed and is valid while
    // the face stays the button's child.
    auto* face = Gtk::make_managed<Keyed<Key>>();
    button.set_child(*face);
    return face;
}

}  // namespace

// The order of appends is the order on screen, and some steps depend on earlier ones:
// showWallToggle needs the toggle, the bookmark editor needs the field, and the first
// followSelection needs the faces that update dereferences. A leading inset of 70 gives a start
// margin of 80 and shows the toggle; 0 gives 10 and hides it.
PageStrip::PageStrip(std::shared_ptr<BrowserModel> browser, PageStripServices services, double leadingInset)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), browser_(std::move(browser)), services_(std::move(services)) {
    addressbar_style::install();
    add_css_class("vesk-page-strip");
    row_.set_margin_start(static_cast<int>(leadingInset) + 10);
    row_.set_margin_end(10);
    row_.set_size_request(-1, 44);
    row_.set_valign(Gtk::Align::CENTER);

    buildWallToggle();
    showWallToggle(leadingInset > 0);
    buildNavigation();

    field_ = std::make_unique<AddressField>(browser_, services_.address);
    field_->set_margin_start(8);
    field_->set_margin_end(10);
    row_.append(*field_);
    bookmarkEditor_ = std::make_unique<BookmarkEditorPopover>(browser_, *field_);
    downloads_ = std::make_unique<DownloadsButton>(browser_->downloads());
    row_.append(*downloads_);

    if (services_.address.workspace) buildAskPill();
    buildMenus();

    layers_.set_child(fence_);
    // The drawing area lies over the row, so it must let clicks through to the buttons. Its height
    // of 3 holds the 2-unit load bar and the hairline below it.
    bottom_.set_can_target(false);
    bottom_.set_valign(Gtk::Align::END);
    bottom_.set_content_height(3);
    bottom_.set_draw_func(sigc::mem_fun(*this, &PageStrip::drawBottom));
    layers_.add_overlay(bottom_);
    append(layers_);

    // The selection and the tab list both lead to followSelection, which compares the active tab
    // itself; hearing of one change twice costs only an extra update.
    connections_ += browser_->selected.observe([this] { followSelection(); });
    connections_ += browser_->tabs.observe([this] { followSelection(); });
    connections_ += browser_->bookmarks.observe([this] { update(); });
    connections_ += browser_->downloads()->items.observe([this] { update(); });
    followSelection();
}

// The button that shows and hides the wall.
void PageStrip::buildWallToggle() {
    auto toggleKeys = vesk_command::shortcuts(VeskCommand::toggleWall);
    // Kept in a member because showTasksAtWork writes the tooltip anew at each call. Without a
    // shortcut it stays empty.
    if (!toggleKeys.empty()) wallToggleKeys_ = toggleKeys.front().description();
    wallToggle_ = stripButton("sidebar.left", "Show the wall", wallToggleKeys_, 14.5);
    wallToggleFace_ = keyedFace<int>(*wallToggle_);
    // Draws the first face, so it must come after wallToggleFace_ is set.
    showTasksAtWork(0);
    wallToggle_->set_valign(Gtk::Align::CENTER);
    wallToggle_->set_margin_end(4);
    wallToggle_->signal_clicked().connect([this] { browser_->toggleWall(); });
    row_.append(*wallToggle_);
}

void PageStrip::buildNavigation() {
    back_ = stripButton("chevron.left", "Back", combo(U'[').description(), 14.5);
    forward_ = stripButton("chevron.right", "Forward", combo(U']').description(), 14.5);
    reload_ = stripButton("arrow.clockwise", "Reload", combo(U'r').description(), 14);
    backFace_ = keyedFace<bool>(*back_);
    forwardFace_ = keyedFace<bool>(*forward_);
    reloadFace_ = keyedFace<std::pair<bool, bool>>(*reload_);
    for (Gtk::Button* button : {back_, forward_, reload_}) {
        button->set_valign(Gtk::Align::CENTER);
        row_.append(*button);
    }
    // The handlers ask for the active tab at the click and do nothing without one. Forward goes
    // through the pages service and also needs that to be present.
    back_->signal_clicked().connect([this] {
        if (auto tab = browser_->active()) tab->goBack();
    });
    forward_->signal_clicked().connect([this] {
        if (auto tab = browser_->active(); tab && services_.address.pages) services_.address.pages->goForward(tab);
    });
    reload_->signal_clicked().connect([this] {
        auto tab = browser_->active();
        if (!tab) return;
        // One button serves both actions, chosen by the same loading flag that picks its face in
        // update.
        if (tab->loading.get()) tab->stopLoading(); else tab->reload();
    });
}

// "Ask about page", when the window can ask.
void PageStrip::buildAskPill() {
    pill_ = Gtk::make_managed<Gtk::Button>();
    pill_->add_css_class("vesk-ask-pill");
    pillFace_ = keyedFace<int>(*pill_);
    // The key never changes, so the content is built once.
    pillFace_->update(0, [] {
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        content->append(*Gtk::make_managed<ActivityGlyph>(14, false));
        content->append(*Gtk::make_managed<Gtk::Label>("Ask about page"));
        return content;
    });
    pill_->set_valign(Gtk::Align::CENTER);
    pill_->set_focus_on_click(false);
    pill_->set_tooltip_text("Ask about this page  " + KeyCombo(U'e', {KeyCombo::Modifier::command}).description());
    accessibility::label(*pill_, "Ask about page");
    // The workspace is dereferenced unchecked: the constructor builds the pill only when there is
    // one.
    pill_->signal_clicked().connect([this] { services_.address.workspace->askAboutPage(); });
    row_.append(*pill_);
}

// The "strip." actions, and the share and more menus that name them.
void PageStrip::buildMenus() {
    // Each name here must match a "strip." entry in the menus and a branch in perform. The group
    // is inserted on the strip itself, so both menu buttons, as its descendants, find the actions.
    actions_ = Gio::SimpleActionGroup::create();
    for (std::string name : {"find", "bookmark", "copyLink", "zoomIn", "zoomOut", "actualSize", "emailLink"}) {
        actions_->add_action(name, [this, name] { perform(name); });
    }
    insert_action_group("strip", actions_);

    auto shareMenu = Gio::Menu::create();
    shareMenu->append("Copy Link", "strip.copyLink");
    shareMenu->append("Email Link…", "strip.emailLink");
    share_.set_menu_model(shareMenu);
    shareFace_ = keyedFace<bool>(share_);
    share_.set_tooltip_text("Share");
    share_.set_has_frame(false);
    share_.set_margin_start(4);
    share_.set_valign(Gtk::Align::CENTER);
    accessibility::label(share_, "Share");
    row_.append(share_);

    // Only the face's holder is made here; the menu model is set by rebuildMenu when update draws
    // this face.
    moreFace_ = keyedFace<page_strip::MenuState>(more_);
    more_.set_tooltip_text("More");
    more_.set_has_frame(false);
    more_.set_always_show_arrow(false);
    more_.set_valign(Gtk::Align::CENTER);
    accessibility::label(more_, "More");
    row_.append(more_);
}

// The tick and the observers call back into this object, so they are ended before its members
// start to go.
PageStrip::~PageStrip() {
    loadTick_.stop();
    connections_.cut();
    tabConnections_.cut();
}

void PageStrip::showWallToggle(bool shown) { wallToggle_->set_visible(shown); }

// The count goes into the tooltip and accessible label, while the face only gains a small glyph
// beside the icon. At 0 the icon stands alone and the label is "Show the wall".
void PageStrip::showTasksAtWork(int count) {
    std::string label = "Show the wall";
    if (count > 0) label += ", " + tray_rules::accessibleLabel(count);
    wallToggle_->set_tooltip_text(vesk_controls::iconButtonHelp(label, wallToggleKeys_));
    accessibility::label(*wallToggle_, label);
    wallToggleFace_->update(count, [count]() -> Gtk::Widget* {
        auto* icon = vesk_controls::iconGlyph("sidebar.left", 14.5);
        if (count == 0) return icon;
        auto* face = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 3);
        face->append(*icon);
        auto* glyph = Gtk::make_managed<ActivityGlyph>(9, false);
        glyph->set_valign(Gtk::Align::CENTER);
        face->append(*glyph);
        return face;
    });
}

void PageStrip::setInsets(double leading, double trailing) {
    row_.set_margin_start(static_cast<int>(leading) + 10);
    row_.set_margin_end(static_cast<int>(trailing) + 10);
}

// With the same tab only the controls are refreshed, since the tab list may have changed around
// it. With another, the old tab's observers are cut before tab_ moves on, or the old tab would go
// on driving the strip. No tab is a valid state.
void PageStrip::followSelection() {
    TabPointer active = browser_->active();
    if (active == tab_) return update();
    tabConnections_.cut();
    tab_ = active;
    field_->setTab(tab_);
    if (tab_) {
        for (auto* published : {&tab_->canGoBack, &tab_->canGoForward, &tab_->loading}) {
            tabConnections_ += published->observe([this] { update(); });
        }
        tabConnections_ += tab_->url.observe([this] { update(); });
        tabConnections_ += tab_->zoom.observe([this] { update(); });
        tabConnections_ += tab_->progress.observe([this] { followLoad(false); });
        // Loading is observed twice: above for the buttons, here for the bar.
        tabConnections_ += tab_->loading.observe([this] { followLoad(false); });
    }
    // Fresh, so the bar does not animate from the previous tab's progress to this one's.
    followLoad(true);
    update();
}

// Works out the controls from current state alone, so it can be called at any time after
// construction. Having no tab is treated like an empty start tab.
void PageStrip::update() {
    bool startTab = !tab_ || tab_->isEmptyStartTab();
    for (auto [face, button, symbol, can] : {std::tuple{backFace_, back_, "chevron.left", tab_ && tab_->canGoBack.get()},
                                             std::tuple{forwardFace_, forward_, "chevron.right", tab_ && tab_->canGoForward.get()}}) {
        face->update(can, [button, symbol, can] {
            button->set_sensitive(can);
            return vesk_controls::iconGlyph(symbol, 14.5);
        });
    }
    bool loading = tab_ && tab_->loading.get();
    // The builder also sets the label and whether the button can be used, so whatever it depends
    // on must be part of the key. Without startTab there, leaving the start tab would not enable
    // Reload.
    reloadFace_->update({loading, startTab}, [this, loading, startTab] {
        std::string label = loading ? "Stop" : "Reload";
        reload_->set_tooltip_text(vesk_controls::iconButtonHelp(label, combo(U'r').description()));
        accessibility::label(*reload_, label);
        reload_->set_sensitive(!startTab);
        return vesk_controls::iconGlyph(loading ? "xmark" : "arrow.clockwise", loading ? 13 : 14);
    });
    if (pill_) pill_->set_visible(!startTab && browser_->mode() == BrowsingMode::normal && tab_ && !tab_->agentOwner);
    std::string address = tab_ ? tab_->url.get() : "";
    bool shares = !startTab && page_strip::shares(address);
    share_.set_visible(shares);
    if (shares) shareFace_->update(true, [] { return menuGlyph("square.and.arrow.up", 14); });
    more_.set_visible(!startTab);
    downloads_->set_visible(!startTab && !browser_->downloads()->items.get().empty());
    if (tab_) {
        page_strip::MenuState state = page_strip::menuState(*tab_, browser_->bookmarks.get());
        // The menu is rebuilt with the face, only when the bookmarked or zoomed state flips. With
        // a default zoom of 1.0, going from 1.1 to 1.2 keeps the same menu.
        moreFace_->update(state, [this, state] {
            rebuildMenu(state);
            return menuGlyph("ellipsis", 15);
        });
    }
    bottom_.queue_draw();
}

void PageStrip::rebuildMenu(const page_strip::MenuState& state) {
    more_.set_menu_model(menuOfSections({
        {
            {"Find in Page…", "strip.find"},
            {state.bookmarked ? "Edit Bookmark…" : "Bookmark Page…", "strip.bookmark"},
            {"Copy Link", "strip.copyLink"},
        },
        {
            {"Zoom In", "strip.zoomIn"},
            {"Zoom Out", "strip.zoomOut"},
            {"Actual Size", "strip.actualSize"},
        },
    }));
    // Whether an item can be used lies with its action, not the menu model, so "Actual Size" is
    // turned off here while the zoom is the default.
    if (auto actual = std::dynamic_pointer_cast<Gio::SimpleAction>(actions_->lookup_action("actualSize"))) {
        actual->set_enabled(state.zoomed);
    }
}

void PageStrip::perform(const std::string& action) {
    TabPointer active = browser_->active();
    if (action == "find") {
        browser_->showFindBar();
    } else if (action == "bookmark") {
        browser_->bookmarkPage();
    } else if (action == "copyLink") {
        if (active) get_clipboard()->set_text(active->url.get());
    } else if (action == "emailLink") {
        if (active && services_.address.pages)
            services_.address.pages->openExternally(page_strip::mailLink(active->title.get(), active->url.get()));
    } else if (TabPointer target = browser_->zoomTarget()) {
        if (action == "zoomIn") target->stepZoom(1);
        if (action == "zoomOut") target->stepZoom(-1);
        if (action == "actualSize") target->resetZoom();
    }
}

void PageStrip::followLoad(bool fresh) {
    bool loading = tab_ && tab_->loading.get();
    // A tab that is not loading counts as full, so the end of a load runs the bar to the right
    // edge before it fades.
    double progress = loading ? tab_->progress.get() : 1.0;
    if (fresh) loadBar_.reset(progress, loading); else loadBar_.set(progress, loading, seconds());
    bottom_.queue_draw();
    // One tick is enough: a running one reads loadBar_ at each frame and so picks up new targets.
    if (loadTick_.running() || !loadBar_.moving(seconds())) return;
    loadTick_.start(bottom_, [this](const Glib::RefPtr<Gdk::FrameClock>&) {
        // Queued before the check, so the settled state is drawn once more after the motion ends.
        bottom_.queue_draw();
        if (loadBar_.moving(seconds())) return true;
        loadTick_.stop();
        return false;
    });
}

void PageStrip::drawBottom(const Cairo::RefPtr<Cairo::Context>& cairo, int width, int height) {
    VeskAppearance appearance = DesignSystem::shared().appearance();
    // One device pixel in widget units: at scale 2 it is 0.5, so in a height of 3 the hairline
    // covers 2.5 to 3 and the load bar 0.5 to 2.5.
    double pixel = 1.0 / std::max(get_scale_factor(), 1);
    VeskRGBA line = vesk_color::value(VeskColor::Token::line, appearance);
    cairo->set_source_rgba(line.red, line.green, line.blue, line.alpha);
    cairo->rectangle(0, height - pixel, width, pixel);
    cairo->fill();
    // One time for both opacity and width, so they belong to the same instant.
    double now = seconds();
    double opacity = loadBar_.opacity(now);
    if (opacity <= 0) return;
    VeskRGBA brass = vesk_color::value(VeskColor::Token::brass, appearance);
    cairo->set_source_rgba(brass.red, brass.green, brass.blue, brass.alpha * opacity);
    cairo->rectangle(0, height - pixel - 2, width * loadBar_.width(now), 2);
    cairo->fill();
}

}  // namespace vesk
