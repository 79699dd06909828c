/*
 * Hosts web page widgets inside one box and keeps at most one page, or the two sides of a split,
 * in view. Every display goes through `show`, which model observers, `setShows` and `tabChanged`
 * call; it hands over to `showSplit`, or to `leaveSplit` and then `switchTo`. A wrapper moves
 * between the box and the paned and is hidden rather than destroyed, until `prune` or the
 * destructor releases it. `shown_` and `shownSplit_` record what is displayed, so they must change
 * together with the widgets. Work put off to a later turn checks `life_` first, because the host
 * may be gone by then.
 */
#include "ui/card/web_content_host.h"

#include <algorithm>

#include <cmath>

#include <gtkmm/gestureclick.h>

#include "core/base/main_loop.h"
#include "core/base/next_turn.h"
#include "ui/pageoverlay/page_overlay_view.h"

namespace vesk {
namespace {

// Object data under this key marks the overlays made by `wrap`. It tells them apart from blank
// sides and from the paned, which sit in the same holders.
constexpr const char* kWrapperKey = "vesk-page-wrapper";
constexpr const char* kActiveSide = "vesk-split-active";
constexpr double kDividerReach = 8;
// Held on a page taken from a window: a weak reference to that window, read again in `release`.
constexpr const char* kHomeKey = "vesk-home-window";

// Call this after `isWrapper` has said yes, since the cast needs an overlay. The result is null
// for a wrapper whose page was handed back.
GtkWidget* pageOf(GtkWidget* wrapper) { return gtk_overlay_get_child(GTK_OVERLAY(wrapper)); }

// A side of a split whose tab shows no page yet.
GtkWidget* blankSide() {
    GtkWidget* blank = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_add_css_class(blank, "vesk-card-surface");
    gtk_widget_set_hexpand(blank, TRUE);
    gtk_widget_set_vexpand(blank, TRUE);
    return blank;
}

// Null is accepted, so an empty side of the paned or a missing parent can be passed straight in.
bool isWrapper(GtkWidget* widget) { return widget && g_object_get_data(G_OBJECT(widget), kWrapperKey); }

// A text field or text view has focus (the focus widget of an entry is its text).
bool isTyping(GtkWidget* focus) { return focus && (GTK_IS_TEXT(focus) || GTK_IS_TEXT_VIEW(focus) || GTK_IS_EDITABLE(focus)); }

constexpr const char* kRedrawsKey = "vesk-redraws-when-shown-again";
constexpr const char* kWasUnrealizedKey = "vesk-was-unrealized";

// WebKit drops a view's last frame when the view is unrealized, and a page with nothing new to
// draw sends none after: a view taken out of its window and put back (the card moved into a
// rebuilt window content) would stay blank until the page changes. A background one step off
// for a moment, then back, makes the page paint itself anew.
void redrawsWhenShownAgain(GtkWidget* view) {
    // `wrap` calls this again whenever a page gets a new wrapper; the mark keeps a second pair of
    // handlers from being connected to the same view.
    if (g_object_get_data(G_OBJECT(view), kRedrawsKey)) return;
    g_object_set_data(G_OBJECT(view), kRedrawsKey, GINT_TO_POINTER(1));
    g_signal_connect(view, "unrealize", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
        g_object_set_data(G_OBJECT(widget), kWasUnrealizedKey, GINT_TO_POINTER(1));
    }), nullptr);
    g_signal_connect(view, "map", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
        // Hiding and showing a wrapper maps the view again without unrealizing it, so ordinary tab
        // switches stop here and cause no extra paint.
        if (!g_object_get_data(G_OBJECT(widget), kWasUnrealizedKey)) return;
        g_object_set_data(G_OBJECT(widget), kWasUnrealizedKey, nullptr);
        auto* page = WEBKIT_WEB_VIEW(widget);
        GdkRGBA background;
        webkit_web_view_get_background_color(page, &background);
        GdkRGBA nudged = background;
        // The step goes towards the middle so the channel stays within 0 to 1: a red of 1.0
        // becomes 254/255, and a red of 0 becomes 1/255.
        nudged.red += background.red > 0.5f ? -1.0f / 255 : 1.0f / 255;
        webkit_web_view_set_background_color(page, &nudged);
        // The reference keeps the view alive until the idle step has put the real colour back,
        // even if its tab closes in between.
        std::shared_ptr<GtkWidget> held(GTK_WIDGET(g_object_ref(widget)), g_object_unref);
        main_loop::idle(
            [held, background] { webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(held.get()), &background); });
    }), nullptr);
}

}  // namespace

WebContentHost::WebContentHost(PageWidget pageWidget)
    : Gtk::Box(Gtk::Orientation::VERTICAL), pageWidget_(std::move(pageWidget)) {
    add_css_class("vesk-web-host");
    set_overflow(Gtk::Overflow::HIDDEN);
    set_hexpand(true);
    set_vexpand(true);
    split_.set_wide_handle(false);
    split_.set_shrink_start_child(false);
    split_.set_shrink_end_child(false);
    split_.set_hexpand(true);
    split_.set_vexpand(true);
    split_.set_visible(false);
    split_.add_css_class("vesk-split");
    split_.property_position().signal_changed().connect([this] { ratioMoved(); });
    // The maximum position changes when the paned gets its size, which is when a share that had to
    // wait for a width can be applied.
    split_.property_max_position().signal_changed().connect([this] { applyRatio(); });
    // Before the page sees it: a press on a side makes that side's tab the selected one.
    auto press = Gtk::GestureClick::create();
    // Button 0 means any button, so a middle or right press selects the side too.
    press->set_button(0);
    press->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    press->signal_pressed().connect([this](int, double x, double y) { sideClicked(x, y); });
    split_.add_controller(press);
    append(split_);
}

// The order matters. The key handler and the observers capture `this`, so they are cut before the
// widgets come apart. `leaveSplit` then moves the split's pages into the box, and `split_`, a
// member and no wrapper, is taken out, so the loop meets what is left and ends when the box is
// empty.
WebContentHost::~WebContentHost() {
    if (keysRoot_) keysRoot_->remove_controller(rootKeys_);
    life_.end();
    selection_.cut();
    tabObservation_.cut();
    leaveSplit();
    remove(split_);
    while (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(gobj()))) release(child);
}

// The key handler sits on the root, in the capture phase, so it sees a Tab before the focused page
// does and again when the engine sends it back to the window. A host moved to another root takes
// its controller along.
void WebContentHost::on_realize() {
    Gtk::Box::on_realize();
    auto* root = dynamic_cast<Gtk::Widget*>(get_root());
    if (!root || root == keysRoot_) return;
    if (keysRoot_) keysRoot_->remove_controller(rootKeys_);
    rootKeys_ = Gtk::EventControllerKey::create();
    rootKeys_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    rootKeys_->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType state) { return swallowsReturnedTab(key, state); }, false);
    root->add_controller(rootKeys_);
    keysRoot_ = root;
}

// Undoes `on_realize` before the base class runs, so no handler stays on a root the host has left.
// The remembered event goes too, as it belongs to that root's key handling.
void WebContentHost::on_unrealize() {
    if (keysRoot_) keysRoot_->remove_controller(rootKeys_);
    keysRoot_ = nullptr;
    rootKeys_.reset();
    pageTab_.reset();
    Gtk::Box::on_unrealize();
}

// A page that has nothing left to focus moves the focus on itself, then still reports the Tab as
// unhandled, and the engine sends the same event again to the window, which would move the focus
// one step further. That second delivery goes nowhere once the focus has left the page.
bool WebContentHost::swallowsReturnedTab(guint key, Gdk::ModifierType state) {
    GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(rootKeys_->gobj()));
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(keysRoot_->gobj()));
    const bool inPage = focus && WEBKIT_IS_WEB_VIEW(focus) && gtk_widget_is_ancestor(focus, GTK_WIDGET(gobj()));
    // The second pass of the same event, known by its pointer; the reference held in `pageTab_`
    // keeps that address from being reused for another event. If the focus is still in the page,
    // false lets the toolkit move it on as usual.
    if (pageTab_ && pageTab_.get() == event) {
        pageTab_.reset();
        return !inPage;
    }
    const bool tab = key == GDK_KEY_Tab || key == GDK_KEY_KP_Tab || key == GDK_KEY_ISO_Left_Tab;
    const auto chords = Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK | Gdk::ModifierType::META_MASK;
    // The first pass: the event is remembered and let through, so the page gets its Tab. Shift is
    // not among the chords, so Shift+Tab is covered, while Ctrl+Tab is never remembered.
    if (tab && inPage && event && (state & chords) == Gdk::ModifierType{})
        pageTab_ = std::shared_ptr<GdkEvent>(gdk_event_ref(event), gdk_event_unref);
    return false;
}

// The model is held weakly, and each observer locks it again before use. Observers of the earlier
// model are cut first, so it can no longer drive this host.
void WebContentHost::attach(const std::shared_ptr<BrowserModel>& browser) {
    if (browser_.lock() == browser) return;
    selection_.cut();
    browser_ = browser;
    if (!browser) return;
    selection_ += browser->selected.observe([this] {
        if (auto model = browser_.lock()) show(model->selected.get());
    });
    selection_ += browser->splits.observe([this] {
        auto model = browser_.lock();
        auto id = model ? model->selected.get() : std::nullopt;
        auto split = model && id ? model->splitOf(*id) : std::nullopt;
        // A drag of the divider changes only the share: the sides stay as they are.
        if (split && shownSplit_ && split->leading == shownSplit_->leading &&
            split->trailing == shownSplit_->trailing) {
            // The new share is stored without touching the divider, which already stands where the
            // drag put it. Calling `show` here would lay out both sides again at each step of a
            // drag.
            shownSplit_ = split;
            return;
        }
        show(id);
    });
    // A tab moved leaves the list and comes back in one change: pages go once the list has settled.
    // A tab that slept released its page: its widget goes too, and with it the page's process.
    auto pruneSoon = [this] { pruneSoon_.ask(life_, [this] { prune(); }); };
    selection_ += browser->tabs.observe(pruneSoon);
    selection_ += browser->tabsRevision.observe(pruneSoon);
    show(browser->selected.get());
}

void WebContentHost::setShows(bool browsing, bool showsWeb) {
    if (browsing == browsing_ && showsWeb == showsWeb_) return;
    browsing_ = browsing;
    showsWeb_ = showsWeb;
    auto model = browser_.lock();
    show(model ? model->selected.get() : std::nullopt);
}

// The radius itself is not applied here; it only decides whether there is a class at all. A radius
// of 12 without top corners gives `rounded-bottom`, and 0 gives neither class.
void WebContentHost::setCorners(double radius, bool roundsTopCorners) {
    remove_css_class("rounded");
    remove_css_class("rounded-bottom");
    if (radius > 0) add_css_class(roundsTopCorners ? "rounded" : "rounded-bottom");
}

// Visibility is read from the wrapper because switching hides the wrapper, never the page itself.
// `shown_` can therefore be set while this returns null.
GtkWidget* WebContentHost::shownPage() const {
    return shown_ && gtk_widget_get_visible(gtk_widget_get_parent(shown_)) ? shown_ : nullptr;
}

GtkWidget* WebContentHost::focusedPage() const {
    GtkRoot* root = gtk_widget_get_root(const_cast<GtkWidget*>(GTK_WIDGET(gobj())));
    GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
    for (GtkWidget* page : pages()) {
        if (focus && (focus == page || gtk_widget_is_ancestor(focus, page))) return page;
    }
    return nullptr;
}

// Goes by the CSS class that `showSplit` sets, so the result is a wrapper or a blank side, not a
// page.
GtkWidget* WebContentHost::activeSide() const {
    if (!shownSplit_) return nullptr;
    GtkPaned* paned = const_cast<Gtk::Paned&>(split_).gobj();
    for (GtkWidget* side : {gtk_paned_get_start_child(paned), gtk_paned_get_end_child(paned)}) {
        if (side && gtk_widget_has_css_class(side, kActiveSide)) return side;
    }
    return nullptr;
}

// Looks in two places, since a split's wrappers are children of the paned and not of the box. The
// list is a copy, so a caller may release wrappers while walking it.
std::vector<GtkWidget*> WebContentHost::wrappers() const {
    std::vector<GtkWidget*> list;
    for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(gobj())); child; child = gtk_widget_get_next_sibling(child)) {
        if (isWrapper(child)) list.push_back(child);
    }
    GtkPaned* paned = const_cast<Gtk::Paned&>(split_).gobj();
    for (GtkWidget* side : {gtk_paned_get_start_child(paned), gtk_paned_get_end_child(paned)}) {
        if (isWrapper(side)) list.push_back(side);
    }
    return list;
}

std::vector<GtkWidget*> WebContentHost::pages() const {
    std::vector<GtkWidget*> list;
    for (GtkWidget* wrapper : wrappers()) {
        if (pageOf(wrapper)) list.push_back(pageOf(wrapper));
    }
    return list;
}

// Takes any id, including none or one the model no longer has; both end with no page shown.
// `onSwitch` gets seconds: 2500 microseconds are reported as 0.0025.
void WebContentHost::show(const std::optional<std::string>& id) {
    gint64 started = g_get_monotonic_time();
    auto model = browser_.lock();
    TabPointer tab = model && id ? model->tab(*id) : nullptr;
    observe(tab);
    // `showsWeb_` is not asked here, only `browsing_`, so a split stays up when the selected tab's
    // own page may not show. A non-null tab implies a non-null model.
    if (auto split = browsing_ && tab ? model->splitOf(tab->id()) : std::nullopt) {
        showSplit(*model, *split, tab->id());
        if (onSwitch) onSwitch(id, (g_get_monotonic_time() - started) / 1e6);
        return;
    }
    // A page of a split ending keeps the keys it had.
    GtkWidget* splitFocus = shownSplit_ ? focusedPage() : nullptr;
    leaveSplit();
    GtkWidget* page = nullptr;
    if (showsWeb_ && tab && tab->showsPage()) {
        // The page has to be made before `pageWidget_` is asked, or a tab without one yet would
        // give null.
        tab->materialize(true);
        page = pageWidget_ ? pageWidget_(tab) : nullptr;
    }
    switchTo(page);
    // Taken at once, before the toolkit hands the focus of a page it saw hidden to another widget.
    if (page && page == splitFocus) gtk_widget_grab_focus(page);
    if (onSwitch) onSwitch(id, (g_get_monotonic_time() - started) / 1e6);
}

void WebContentHost::observe(const TabPointer& tab) {
    // The same tab needs no new observers. With no tab, a tab destroyed meanwhile also locks to
    // null, so leftover subscriptions are the sign that there is still something to cut.
    if (tab == observedTab_.lock() && (tab || tabObservation_.empty())) return;
    tabObservation_.cut();
    observedTab_ = tab;
    if (!tab) return;
    // A page made, replaced or released shows up in these; the step runs once the change is done.
    auto changed = [this] { main_loop::post(life_.guard([this] { tabChanged(); })); };
    tabObservation_ += tab->isDiscarded.observe(changed);
    tabObservation_ += tab->url.observe(changed);
    tabObservation_ += tab->loading.observe(changed);
    tabObservation_ += tab->pageFailure.observe(changed);
    tabObservation_ += tab->requestedURL.observe(changed);
}

// Several of the observed values can change during one load, so this may run many times. It calls
// `show` when the page widget differs from the shown one or its visibility is wrong, and otherwise
// leaves the display alone.
void WebContentHost::tabChanged() {
    TabPointer tab = observedTab_.lock();
    auto model = browser_.lock();
    if (!tab || !model) return;
    GtkWidget* page = showsWeb_ && pageWidget_ ? pageWidget_(tab) : nullptr;
    if (page) {
        if (page != shown_ || !shownPage()) show(model->selected.get());
    } else if (shownPage()) {
        show(model->selected.get());
    }
}

// Returns the page's existing wrapper wherever that sits, or a new one without a parent, which the
// caller must put into a holder.
GtkWidget* WebContentHost::wrap(GtkWidget* page) {
    GtkWidget* parent = gtk_widget_get_parent(page);
    if (isWrapper(parent)) return parent;
    // Leaving its parent drops the parent's reference, which may be the last one; this one carries
    // the page over until the overlay holds it.
    g_object_ref(page);
    if (parent) {
        if (GTK_IS_WINDOW(parent)) {
            // An agent's page lives in a hidden window of its own; it goes back there later.
            auto* home = g_new0(GWeakRef, 1);
            g_weak_ref_init(home, parent);
            g_object_set_data_full(G_OBJECT(page), kHomeKey, home, [](gpointer data) {
                g_weak_ref_clear(static_cast<GWeakRef*>(data));
                g_free(data);
            });
            gtk_window_set_child(GTK_WINDOW(parent), nullptr);
        } else {
            gtk_widget_unparent(page);
        }
    }
    GtkWidget* wrapper = gtk_overlay_new();
    g_object_set_data(G_OBJECT(wrapper), kWrapperKey, GINT_TO_POINTER(1));
    gtk_widget_set_hexpand(wrapper, TRUE);
    gtk_widget_set_vexpand(wrapper, TRUE);
    gtk_widget_set_hexpand(page, TRUE);
    gtk_widget_set_vexpand(page, TRUE);
    gtk_overlay_set_child(GTK_OVERLAY(wrapper), page);
    g_object_unref(page);
    if (WEBKIT_IS_WEB_VIEW(page)) {
        PageOverlayView::placeIn(WEBKIT_WEB_VIEW(page), GTK_OVERLAY(wrapper));
        redrawsWhenShownAgain(page);
    }
    return wrapper;
}

// Takes the wrapper out for good. A page that came from a window returns there if the window still
// exists; otherwise it stays in the wrapper and loses the wrapper's reference with it.
void WebContentHost::release(GtkWidget* wrapper) {
    g_object_ref(wrapper);
    takeFromHolder(wrapper);
    GtkWidget* page = isWrapper(wrapper) ? pageOf(wrapper) : nullptr;
    if (page == shown_) shown_ = nullptr;
    if (page) {
        if (auto* home = static_cast<GWeakRef*>(g_object_get_data(G_OBJECT(page), kHomeKey))) {
            // Gives a strong reference or null, so the window cannot vanish during the move; it is
            // dropped again below. The page leaves the overlay first, since a widget can have just
            // one parent.
            if (GObject* window = static_cast<GObject*>(g_weak_ref_get(home))) {
                g_object_ref(page);
                gtk_overlay_set_child(GTK_OVERLAY(wrapper), nullptr);
                gtk_window_set_child(GTK_WINDOW(window), page);
                g_object_unref(page);
                g_object_unref(window);
            }
            g_object_set_data(G_OBJECT(page), kHomeKey, nullptr);
        }
    }
    g_object_unref(wrapper);
}

void WebContentHost::switchTo(GtkWidget* page) {
    GtkWidget* host = GTK_WIDGET(gobj());
    // Nothing to do when the page is already visible, or when none is wanted and none is recorded.
    if ((page && page == shownPage()) || (!page && !shown_)) return;
    GtkRoot* root = gtk_widget_get_root(host);
    GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
    // The focus is read before any widget moves or hides, since hiding the old page can move it
    // elsewhere.
    bool focusInPage = shownPage() && focus && (focus == shown_ || gtk_widget_is_ancestor(focus, shown_));
    bool typingElsewhere = !focusInPage && isTyping(focus);
    // True when the page's wrapper is not yet a direct child of the box. It must be worked out
    // before `wrap` changes the parents.
    bool newlyAttached = page && (!gtk_widget_get_parent(page) || gtk_widget_get_parent(gtk_widget_get_parent(page)) != host);
    if (page) {
        GtkWidget* wrapper = wrap(page);
        if (GtkWidget* holder = gtk_widget_get_parent(wrapper); holder != host) {
            g_object_ref(wrapper);
            if (holder && GTK_IS_BOX(holder)) {
                gtk_box_remove(GTK_BOX(holder), wrapper);
            } else if (holder) {
                gtk_widget_unparent(wrapper);
            }
            gtk_box_append(GTK_BOX(host), wrapper);
            g_object_unref(wrapper);
        }
        gtk_widget_set_visible(wrapper, TRUE);
    }
    // The old page is hidden after the new one is visible, and only if its wrapper still sits in
    // this box.
    if (shown_ && shown_ != page && isWrapper(gtk_widget_get_parent(shown_)) &&
        gtk_widget_get_parent(gtk_widget_get_parent(shown_)) == host) {
        gtk_widget_set_visible(gtk_widget_get_parent(shown_), FALSE);
    }
    shown_ = page;
    // The focus follows if the old page had it, or if a page is new here and nobody is typing.
    // Someone filling in a text field outside the page keeps it when a new tab's page arrives.
    if (page && (focusInPage || (newlyAttached && !typingElsewhere))) focusLater(page);
}

void WebContentHost::focusLater(GtkWidget* page) {
    auto alive = life_.watch();
    // GObject sets this heap slot to null if the page is destroyed before the posted step runs, so
    // the step can tell without touching the page.
    auto* slot = new gpointer(page);
    g_object_add_weak_pointer(G_OBJECT(page), slot);
    main_loop::post([this, alive, slot] {
        auto* target = static_cast<GtkWidget*>(*slot);
        // The weak pointer must be removed before the slot is deleted, or GObject would later
        // write to freed memory. Both happen before the lifetime check, so the slot is freed even
        // when the host is gone.
        if (target) g_object_remove_weak_pointer(G_OBJECT(target), slot);
        delete slot;
        // `alive` is tested first because `shownPage` reads the host's members. A page no longer
        // the shown one, after a second quick switch, gets no focus.
        if (alive.isOver() || !target || target != shownPage()) return;
        GtkRoot* window = gtk_widget_get_root(GTK_WIDGET(gobj()));
        if (!window) return;
        GtkWidget* now = gtk_root_get_focus(window);
        if (now && (now == target || gtk_widget_is_ancestor(now, target))) return;
        gtk_widget_grab_focus(target);
    });
}

// Fills each side in turn, reusing wrappers. If A|B becomes B|A, placing B at the start empties
// the end and sets A aside, hidden, in the box; the second round takes A from there to the end.
void WebContentHost::showSplit(BrowserModel& model, const TabSplit& split, const std::string& selectedID) {
    GtkWidget* host = GTK_WIDGET(gobj());
    GtkRoot* root = gtk_widget_get_root(host);
    GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
    bool focusInHost = focus && gtk_widget_is_ancestor(focus, host);
    bool same = shownSplit_ && shownSplit_->leading == split.leading && shownSplit_->trailing == split.trailing;
    GtkWidget* activePage = nullptr;
    for (bool leading : {true, false}) {
        const std::string& id = leading ? split.leading : split.trailing;
        TabPointer tab = model.tab(id);
        GtkWidget* page = nullptr;
        if (tab && tab->showsPage()) {
            tab->materialize(true);
            page = pageWidget_ ? pageWidget_(tab) : nullptr;
        }
        GtkWidget* side = page ? wrap(page) : nullptr;
        GtkWidget* placed = leading ? gtk_paned_get_start_child(split_.gobj()) : gtk_paned_get_end_child(split_.gobj());
        // A blank side already in place is used again; a wrapper there belongs to some page and
        // cannot stand in for a blank.
        if (!side) side = placed && !isWrapper(placed) ? placed : blankSide();
        placeSide(side, leading);
        // Needed for wrappers that come from the hidden pages, which `setAside` or `switchTo` made
        // invisible.
        gtk_widget_set_visible(side, TRUE);
        if (id == selectedID) {
            gtk_widget_add_css_class(side, kActiveSide);
            activePage = page;
        } else {
            gtk_widget_remove_css_class(side, kActiveSide);
        }
    }
    for (GtkWidget* child = gtk_widget_get_first_child(host); child; child = gtk_widget_get_next_sibling(child)) {
        if (child != GTK_WIDGET(split_.gobj())) gtk_widget_set_visible(child, FALSE);
    }
    split_.set_visible(true);
    shownSplit_ = split;
    // With the same two tabs the divider stays where it is. `shownSplit_` is set just before
    // because `applyRatio` reads the share from it.
    if (!same) {
        ratioPending_ = true;
        applyRatio();
    }
    shown_ = activePage;
    if (activePage && (focusInHost || !isTyping(focus))) focusLater(activePage);
}

// The holder's reference goes with this call, so callers keep one of their own. A paned or box is
// emptied through its own function so that its record of children stays right.
void WebContentHost::takeFromHolder(GtkWidget* widget) {
    GtkWidget* holder = gtk_widget_get_parent(widget);
    if (!holder) return;
    if (holder == GTK_WIDGET(split_.gobj())) {
        if (gtk_paned_get_start_child(split_.gobj()) == widget) gtk_paned_set_start_child(split_.gobj(), nullptr);
        if (gtk_paned_get_end_child(split_.gobj()) == widget) gtk_paned_set_end_child(split_.gobj(), nullptr);
    } else if (GTK_IS_BOX(holder)) {
        gtk_box_remove(GTK_BOX(holder), widget);
    } else {
        gtk_widget_unparent(widget);
    }
}

void WebContentHost::placeSide(GtkWidget* side, bool leading) {
    GtkPaned* paned = split_.gobj();
    GtkWidget* placed = leading ? gtk_paned_get_start_child(paned) : gtk_paned_get_end_child(paned);
    if (placed == side) return;
    g_object_ref(side);
    takeFromHolder(side);
    // The side's former occupant is moved away before the setter runs, so a wrapper is kept among
    // the hidden pages instead of being dropped by the paned.
    if (placed) setAside(placed);
    leading ? gtk_paned_set_start_child(paned, side) : gtk_paned_set_end_child(paned, side);
    g_object_unref(side);
}

// A blank side is not put anywhere, so it is destroyed when the last reference is dropped at the
// end.
void WebContentHost::setAside(GtkWidget* side) {
    g_object_ref(side);
    takeFromHolder(side);
    if (isWrapper(side)) {
        gtk_widget_remove_css_class(side, kActiveSide);
        gtk_widget_set_visible(side, FALSE);
        gtk_box_append(GTK_BOX(gobj()), side);
    }
    g_object_unref(side);
}

void WebContentHost::leaveSplit() {
    if (!shownSplit_ && !gtk_paned_get_start_child(split_.gobj()) && !gtk_paned_get_end_child(split_.gobj())) return;
    shownSplit_.reset();
    ratioPending_ = false;
    for (GtkWidget* side : {gtk_paned_get_start_child(split_.gobj()), gtk_paned_get_end_child(split_.gobj())}) {
        if (side) setAside(side);
    }
    split_.set_visible(false);
    // A page that was on a side is now hidden, so it no longer counts as shown and `switchTo`
    // starts from nothing.
    if (shown_ && !gtk_widget_get_visible(gtk_widget_get_parent(shown_))) shown_ = nullptr;
}

// Does nothing until the paned has a width, leaving `ratioPending_` set for a later call. A share
// of 0.3 in a width of 1000 puts the divider at 300. `applyingRatio_` keeps `ratioMoved` from
// reporting this move to the model as a drag.
void WebContentHost::applyRatio() {
    int width = split_.get_width();
    if (!ratioPending_ || !shownSplit_ || width <= 0) return;
    ratioPending_ = false;
    applyingRatio_ = true;
    split_.set_position(static_cast<int>(std::lround(shownSplit_->ratio * width)));
    applyingRatio_ = false;
}

// Passes a moved divider on to the model as a share. Moves made by `applyRatio`, or before the
// pending share is applied, are not the user's and are left out.
void WebContentHost::ratioMoved() {
    int width = split_.get_width();
    auto model = browser_.lock();
    if (applyingRatio_ || ratioPending_ || !shownSplit_ || !model || width <= 0) return;
    double ratio = static_cast<double>(split_.get_position()) / width;
    // The toolkit keeps the share as the window resizes, to the pixel.
    if (std::abs(ratio - shownSplit_->ratio) < 0.002) return;
    model->setSplitRatio(shownSplit_->leading, ratio);
}

void WebContentHost::sideClicked(double x, double y) {
    auto model = browser_.lock();
    GtkWidget* leading = gtk_paned_get_start_child(split_.gobj());
    GtkWidget* trailing = gtk_paned_get_end_child(split_.gobj());
    if (!shownSplit_ || !model || !leading || !trailing) return;
    // A press on the divider, or beside it where the toolkit takes it for the divider, drags it.
    auto inside = [&](GtkWidget* side) {
        graphene_rect_t bounds;
        if (!gtk_widget_compute_bounds(side, GTK_WIDGET(split_.gobj()), &bounds)) return false;
        // The reach is cut from both ends of a side: one that starts at 0 and is 400 wide takes
        // presses from 8 to 392. Elsewhere `id` stays empty and the selection is unchanged.
        return x >= bounds.origin.x + kDividerReach && x <= bounds.origin.x + bounds.size.width - kDividerReach &&
               y >= bounds.origin.y && y <= bounds.origin.y + bounds.size.height;
    };
    std::optional<std::string> id;
    if (inside(leading)) id = shownSplit_->leading;
    if (inside(trailing)) id = shownSplit_->trailing;
    if (id && id != model->selected.get()) model->select(model->tab(*id));
}

// Keeps the wrappers whose page some tab in the model still answers for. Tabs are asked without
// `materialize`, so pruning makes no pages. If the model is gone, the keep list is empty and each
// wrapped page is released.
void WebContentHost::prune() {
    auto model = browser_.lock();
    std::vector<GtkWidget*> keep;
    if (model) {
        for (const auto& tab : model->tabs.get()) {
            if (GtkWidget* page = pageWidget_ ? pageWidget_(tab) : nullptr) keep.push_back(page);
        }
    }
    for (GtkWidget* wrapper : wrappers()) {
        GtkWidget* page = pageOf(wrapper);
        if (page && std::find(keep.begin(), keep.end(), page) == keep.end()) release(wrapper);
    }
}

}  // namespace vesk
