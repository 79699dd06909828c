#include "app/shell/vesk_window.h"
#include "ui/settings/open_settings_pane_button.h"

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>

#include "app/shell/edit_commands.h"
#include "app/shell/input_idle.h"
#include "app/shell/tab_pages.h"
#include "app/shell/toast_views.h"
#include "core/atwork/tray_rules.h"
#include "core/base/next_turn.h"
#include "core/commands/composer_keys.h"
#include "core/composer/composer_model.h"
#include "core/workspace/workspace_model.h"
#include "ui/band/band_view.h"
#include "ui/card/card_view.h"
#include "ui/design/controls.h"
#include "ui/design/window_root.h"
#include "ui/pagestrip/page_strip.h"
#include "ui/threads/thread_chips_bar.h"
#include "ui/threads/threads_panel.h"
#include "ui/tray/at_work_tray.h"
#include "ui/wall/composer_note_layer.h"
#include "ui/wall/wall_view.h"

namespace vesk {

std::function<bool(VeskCommand)> VeskWindow::perform;

VeskWindow::VeskWindow(std::shared_ptr<BrowserModel> model, ToastCenter& toasts, GalleryModel* gallery, AgentHub* hub)
    : model_(std::move(model)), toasts_(toasts), rootModels_(std::make_shared<WindowRootView::Models>(model_, gallery, hub)) {
    set_title("Vesk");
    set_default_size(kDefaultWidth, kDefaultHeight);
    set_size_request(kMinimumWidth, kMinimumHeight);
    set_show_menubar(true);
    input_idle::watch(GTK_WINDOW(gobj()));
    titleLabel_.set_ellipsize(Pango::EllipsizeMode::END);
    titleLabel_.add_css_class("vesk-card-title");
    titleLabel_.set_margin_start(12);
    titleLabel_.set_margin_end(12);
    strip_.add_css_class("vesk-card-strip");
    strip_.set_child(titleLabel_);
    // No system title bar: the window controls sit where the window's layout puts them.
    auto* noTitleBar = Gtk::make_managed<Gtk::Box>();
    noTitleBar->set_visible(false);
    set_titlebar(*noTitleBar);
    // The card sets the window's title through the model; the strip shows it until a page strip comes.
    property_title().signal_changed().connect([this] { titleLabel_.set_text(get_title()); });
    titleLabel_.set_text(get_title());
    // The content card, with the strip and the toasts in it, in the window root's card slot.
    card_ = std::make_unique<CardView>(model_, CardView::Options{.pageWidget = tab_pages::widgetOf});
    card_->stripSlot().append(strip_);
    card_->carryBookmarkEditor(true);  // until a page strip comes
    toastStack_ = Gtk::make_managed<ToastStack>(toasts_);
    card_->setToasts(*toastStack_);
    WindowRootView::Services services{gallery, nullptr, &toasts_};
    set_child(*Gtk::make_managed<VeskWindowRoot>([this, services] {
        rootView_ = Gtk::make_managed<WindowRootView>(rootModels_, services);
        if (card_) rootView_->setCard(*card_);
        rootView_->bandView().addressField = bandAddressField_;
        installComposer();
        if (panelMaker_) static_cast<Gtk::Box&>(rootView_->panelSlot()).append(*panelMaker_());
        // Told while the root lays out: what the strip shows or hides waits until that pass is done,
        // or the window would stay undrawn with a layout queued that no frame takes up.
        rootView_->layoutChanged().connect([this](const WindowLayout&) { main_loop::soon(life_, [this] { fitStripToControls(); }); });
        // Full screen hides the menu bar with the wall and the bars.
        rootView_->layoutChanged().connect([this](const WindowLayout& layout) {
            main_loop::soon(life_, [this, hidden = layout.chromeHidden] { set_show_menubar(!hidden); });
        });
        // Before the card is placed in the same pass: its corners and the toasts' room.
        rootView_->layoutChanged().connect([this](const WindowLayout& layout) {
            if (card_) card_->setLayout(layout);
        });
        if (card_ && rootView_->layout()) card_->setLayout(*rootView_->layout());
        return rootView_;
    }));
    if (model_->mode() == BrowsingMode::private_) add_css_class("private");

    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType state) { return routeKey(keyEvent(keyval, state)); }, false);
    add_controller(keys);
    auto unhandled = Gtk::EventControllerKey::create();
    unhandled->set_propagation_phase(Gtk::PropagationPhase::BUBBLE);
    unhandled->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType state) { return routeUnhandledKey(keyEvent(keyval, state)); },
        false);
    add_controller(unhandled);
    // The mouse's back and forward buttons.
    auto buttons = Gtk::GestureClick::create();
    buttons->set_button(0);
    buttons->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    buttons->signal_pressed().connect([this, buttons = buttons.get()](int, double, double) {
        guint button = buttons->get_current_button();
        if (button != 8 && button != 9) return;
        buttons->set_state(Gtk::EventSequenceState::CLAIMED);
        if (perform) perform(button == 8 ? VeskCommand::back : VeskCommand::forward);
    });
    add_controller(buttons);
    pageHasEditableFocus = [this] { return focusIsInEditablePage(); };
    focus_ = std::make_unique<WindowFocus>(
        *this, WindowFocus::Page{.focus = [this] { return card_ && card_->focusPage(); },
                                 .inView = [this](GtkWidget* widget) { return card_ && card_->inSurface(widget); }});
    followSurface();

    property_is_active().signal_changed().connect([this] {
        if (is_active() && onBecomeKey) onBecomeKey();
    });
}

VeskWindow::~VeskWindow() {
    release();
    unset_child();
}

void VeskWindow::release() {
    if (!card_) return;
    surfaceWatch_.cut();
    focus_.reset();
    if (rootView_) rootView_->release();  // lets go of the card before it goes
    unset_child();
    rootView_ = nullptr;
    card_.reset();
    toastStack_ = nullptr;
}

// Projects and History stand over the page: the focus leaves with them.
void VeskWindow::followSurface() {
    surfaceWatch_ += model_->surface.observe([this] {
        BrowserSurface now = model_->surface.get();
        if (now == surface_) return;
        if (surface_ == BrowserSurface::browse) {
            focus_->viewOpened();
        } else {
            focus_->viewClosed(now == BrowserSurface::browse);
        }
        surface_ = now;
    });
}

void VeskWindow::setBandAddressField(std::function<Gtk::Widget*(const TabPointer&)> maker) {
    bandAddressField_ = std::move(maker);
    if (rootView_) rootView_->bandView().addressField = bandAddressField_;
}

void VeskWindow::setPageStrip(Gtk::Widget& strip) {
    strip_.set_child(strip);
    if (card_) card_->carryBookmarkEditor(!dynamic_cast<PageStrip*>(&strip));
    fitStripToControls();
    followTasksAtWork();
}

void VeskWindow::followTasksAtWork() {
    tasksAtWork_.cut();
    if (!workspace_ || !dynamic_cast<PageStrip*>(strip_.get_child())) return;
    AtWorkModel& tray = workspace_->atWork();
    auto show = [this, &tray, alive = workspace_->lifetime()] {
        auto* strip = dynamic_cast<PageStrip*>(strip_.get_child());
        if (strip && !alive.isOver()) strip->showTasksAtWork(tray_rules::atWork(tray.rows.get()));
    };
    tasksAtWork_ += tray.rows.observe(show);
    show();
}

// The strip runs the card's whole width under the window controls; only its content makes room, as
// does the threads panel's top row when the controls stand over it.
void VeskWindow::fitStripToControls() {
    if (!rootView_ || !rootView_->layout()) return;
    // In the band the selected band tab is the address field: the strip hides and the card carries
    // the bookmark editor.
    const bool hasStrip = rootView_->layout()->cardHasStrip;
    strip_.set_visible(hasStrip);
    if (card_) card_->carryBookmarkEditor(!hasStrip || !dynamic_cast<PageStrip*>(strip_.get_child()));
    double leading = rootView_->layout()->stripLeadingInset, trailing = rootView_->cardTrailingInset();
    if (auto* strip = dynamic_cast<PageStrip*>(strip_.get_child())) {
        strip->setInsets(leading, trailing);
        strip->showWallToggle(leading > 0);
    } else {
        titleLabel_.set_margin_start(12 + static_cast<int>(leading));
        titleLabel_.set_margin_end(12 + static_cast<int>(trailing));
    }
    if (auto* panel = dynamic_cast<ThreadsPanel*>(rootView_->panelSlot().get_first_child())) {
        panel->chipsBar().setTrailingInset(static_cast<int>(rootView_->panelTrailingInset()));
    }
}

void VeskWindow::hostComposer(WorkspaceModel& workspace, FolderChooser chooseFolder) {
    workspace_ = &workspace;
    chooseFolder_ = std::move(chooseFolder);
    installComposer();
}

void VeskWindow::installComposer() {
    if (!workspace_ || !rootView_) return;
    WorkspaceModel* workspace = workspace_;
    WindowRootView* root = rootView_;
    auto* layer =
        Gtk::make_managed<ComposerNoteLayer>(workspace->composer(), workspace->composerWorkspace(),
                                             workspace->frontDidChange(), model_, [root] { return root->layout(); });
    layer->chooseFolder = chooseFolder_;
    layer->openSettings = [workspace](const std::string& pane) { open_settings::open(pane, workspace->preferences()); };
    root->setComposerLayer(*layer);
    root->setWorkspace(TrayServices{.model = workspace->atWork(),
                                    .hub = workspace->hub(),
                                    .composer = workspace->composer(),
                                    .library = workspace->projectLibrary(),
                                    .navigator = workspace->threadsNavigator(),
                                    .dispatch = workspace->taskDispatch(),
                                    .router = workspace->router(),
                                    .alive = workspace->lifetime()},
                       workspace->frontDidChange());
    followTasksAtWork();
    root->wallView().summonComposer = [workspace] { workspace->composer().summon(ComposerModel::Origin::command()); };
    // A tab dragged onto the launcher is shown and asked about.
    std::weak_ptr<BrowserModel> weak = model_;
    root->wall().onLauncherDrop = [workspace, weak](const TabPointer& tab) {
        auto browser = weak.lock();
        if (!browser) return;
        browser->select(tab);
        workspace->composer().summon(ComposerModel::Origin::droppedTab());
    };
    if (auto* launcher = root->wallView().launcher()) {
        launcher->setDropped([workspace](const std::vector<std::string>& links, const std::optional<std::string>& text) {
            workspace->composer().receiveDrop(links, text);
        });
    }
}

void VeskWindow::setPanelMaker(std::function<Gtk::Widget*()> maker) {
    panelMaker_ = std::move(maker);
    if (!rootView_ || !panelMaker_) return;
    auto& slot = static_cast<Gtk::Box&>(rootView_->panelSlot());
    while (Gtk::Widget* child = slot.get_first_child()) slot.remove(*child);
    slot.append(*panelMaker_());
    fitStripToControls();
}

KeyEvent VeskWindow::keyEvent(guint keyval, Gdk::ModifierType state) {
    KeyEvent event;
    event.shift = (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
    event.control = (state & Gdk::ModifierType::CONTROL_MASK) == Gdk::ModifierType::CONTROL_MASK;
    event.alt = (state & Gdk::ModifierType::ALT_MASK) == Gdk::ModifierType::ALT_MASK;
    switch (keyval) {
        case GDK_KEY_Up: case GDK_KEY_KP_Up: event.special = KeyEvent::Special::upArrow; return event;
        case GDK_KEY_Down: case GDK_KEY_KP_Down: event.special = KeyEvent::Special::downArrow; return event;
        case GDK_KEY_Left: case GDK_KEY_KP_Left: event.special = KeyEvent::Special::leftArrow; return event;
        case GDK_KEY_Right: case GDK_KEY_KP_Right: event.special = KeyEvent::Special::rightArrow; return event;
        case GDK_KEY_Tab: case GDK_KEY_KP_Tab: event.special = KeyEvent::Special::tab; return event;
        case GDK_KEY_ISO_Left_Tab: event.special = KeyEvent::Special::backTab; return event;
        case GDK_KEY_Escape: event.special = KeyEvent::Special::escape; return event;
        case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: event.special = KeyEvent::Special::pageUp; return event;
        case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: event.special = KeyEvent::Special::pageDown; return event;
        case GDK_KEY_F5: event.special = KeyEvent::Special::f5; return event;
        case GDK_KEY_F7:
            event.special = KeyEvent::Special::f7;
            return event;
        case GDK_KEY_F11:
            event.special = KeyEvent::Special::f11;
            return event;
        case GDK_KEY_Return: case GDK_KEY_KP_Enter: case GDK_KEY_ISO_Enter: event.special = KeyEvent::Special::returnKey; return event;
        default: break;
    }
    gunichar character = gdk_keyval_to_unicode(gdk_keyval_to_lower(keyval));
    if (character != 0) {
        char buffer[8] = {};
        int length = g_unichar_to_utf8(character, buffer);
        event.characters.assign(buffer, static_cast<std::size_t>(length));
    }
    return event;
}

bool VeskWindow::routeKey(const KeyEvent& event) {
    // A focused composer field takes its keys before any shortcut.
    if (auto* field = VeskTextArea::composerOf(gtk_window_get_focus(GTK_WINDOW(gobj())));
        field && composer_keys::claims(event)) {
        field->perform(event);
        return true;
    }
    // The page's own undo and redo for a field being typed in; the engine leaves these keys alone.
    bool undoKey = event.control && !event.alt && event.characters == "z";
    if (undoKey && pageHasEditableFocus()) {
        using edit_commands::Edit;
        return edit_commands::perform(GTK_WINDOW(gobj()), event.shift ? Edit::redo : Edit::undo, true);
    }
    for (const auto& [combo, command] : vesk_command::windowShortcuts()) {
        if (!combo.matches(event)) continue;
        return perform && perform(command);
    }
    // Typing in a page keeps the menu-first keys.
    for (const auto& [combo, command] : vesk_command::menuFirstShortcuts()) {
        if (!combo.matches(event)) continue;
        return !pageHasEditableFocus() && perform && perform(command);
    }
    return false;
}

bool VeskWindow::routeUnhandledKey(const KeyEvent& event) {
    if (event.special == KeyEvent::Special::escape && !event.shift && !event.control && !event.alt) {
        // No field or popover used it: History or Projects in front closes, as Ctrl+W closes it.
        if (model_->surface.get() != BrowserSurface::browse) {
            model_->setSurface(BrowserSurface::browse);
            return true;
        }
        return perform && perform(VeskCommand::stopLoading);
    }
    bool undo = event.control && !event.shift && !event.alt && event.characters == "z";
    if (undo && undoHandler && !pageHasEditableFocus()) return undoHandler();
    return false;
}

bool VeskWindow::focusIsInEditablePage() const {
    TabPointer tab = model_->active();
    auto page = tab ? web::WebTab::of(*tab) : nullptr;
    if (!page || !page->pageHasEditableFocus()) return false;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(const_cast<GtkApplicationWindow*>(gobj())));
    GtkWidget* view = GTK_WIDGET(page->view());
    return focus && (focus == view || gtk_widget_is_ancestor(focus, view));
}

double VeskWindow::buttonsLeadingRoom() const {
    if (!rootView_ || !rootView_->layout()) return 0.0;
    return rootView_->layout()->cardHasStrip ? rootView_->layout()->stripLeadingInset : 0.0;
}

double VeskWindow::buttonsTrailingRoom() const { return rootView_ ? rootView_->cardTrailingInset() : 0.0; }

}  // namespace vesk
