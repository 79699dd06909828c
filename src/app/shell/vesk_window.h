#pragma once
// The browser window: the window root (wall, card, panel and the desktop's window controls) with
// the content card and the window's toasts in its card slot, and the key routing that runs before the page sees a
// key: the window's own alternate shortcuts, the menu-first shortcuts unless a page field is being
// typed in, Escape to stop loading, Ctrl+Z to the window's undo outside page fields, and the
// mouse's back and forward buttons.

#include <functional>
#include <memory>

#include <gdk/gdk.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>
#include <gtkmm/windowhandle.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <sigc++/connection.h>

#include "app/shell/window_focus.h"
#include "core/base/lifetime.h"
#include "core/browser/browser_model.h"
#include "core/commands/vesk_command.h"
#include "core/sessions/records.h"
#include "core/toasts/toast_center.h"
#include "ui/wall/window_root_view.h"

namespace vesk {

class AgentHub;
class WorkspaceModel;
class CardView;
class GalleryModel;
class ToastStack;

class VeskWindow : public Gtk::ApplicationWindow {
public:
    static constexpr int kDefaultWidth = 1280;
    static constexpr int kDefaultHeight = 820;
    static constexpr int kMinimumWidth = 720;
    static constexpr int kMinimumHeight = 520;

    // Consulted for the window's command keys; installed once at launch.
    static std::function<bool(VeskCommand)> perform;

    VeskWindow(std::shared_ptr<BrowserModel> model, ToastCenter& toasts, GalleryModel* gallery = nullptr,
               AgentHub* hub = nullptr);
    ~VeskWindow() override;

    const std::shared_ptr<BrowserModel>& model() const { return model_; }
    // The window's root view; rebuilt when the text scale changes.
    WindowRootView* rootView() const { return rootView_; }
    // The room the window's buttons take over a view in the card: at its start beside the strip,
    // and at its end.
    double buttonsLeadingRoom() const;
    double buttonsTrailingRoom() const;
    ToastCenter& toasts() { return toasts_; }
    CardView* card() const { return card_.get(); }

    std::function<void()> onBecomeKey;
    std::function<bool()> undoHandler;
    // Whether an editable field inside the shown page has focus.
    std::function<bool()> pageHasEditableFocus;

    // The key routing, for a key press the window receives before its content.
    bool routeKey(const KeyEvent& event);
    bool routeUnhandledKey(const KeyEvent& event);

    static KeyEvent keyEvent(guint keyval, Gdk::ModifierType state);

    // Stops following the model; the window shows nothing afterwards.
    void release();

    // The bar above the page (back, forward, the address field, …); a managed widget.
    void setPageStrip(Gtk::Widget& strip);
    // Makes the threads panel (a managed widget) for the root's panel slot, now and whenever the
    // root is rebuilt.
    void setPanelMaker(std::function<Gtk::Widget*()> maker);
    // The address field a band tab turns into.
    void setBandAddressField(std::function<Gtk::Widget*(const TabPointer&)> maker);

    // Shows the workspace's composer in this window: its note layer, the launcher and its drops.
    // `chooseFolder` asks for a folder to add as a project.
    using FolderChooser = std::function<void(std::function<void(std::optional<AgentProject>)>)>;
    void hostComposer(WorkspaceModel& workspace, FolderChooser chooseFolder);

private:
    void fitStripToControls();
    bool focusIsInEditablePage() const;
    void installComposer();
    // The strip's wall toggle counts the workspace's tasks at work.
    void followTasksAtWork();
    void followSurface();

    std::shared_ptr<BrowserModel> model_;
    ToastCenter& toasts_;
    std::shared_ptr<WindowRootView::Models> rootModels_;
    WindowRootView* rootView_ = nullptr;
    std::unique_ptr<CardView> card_;
    // The top of the card: a handle to move the window by, holding the page strip (the title until then).
    Gtk::WindowHandle strip_;
    Gtk::Label titleLabel_;
    ToastStack* toastStack_ = nullptr;
    WorkspaceModel* workspace_ = nullptr;
    FolderChooser chooseFolder_;
    std::function<Gtk::Widget*()> panelMaker_;
    std::function<Gtk::Widget*(const TabPointer&)> bandAddressField_;
    Subscriptions tasksAtWork_;
    std::unique_ptr<WindowFocus> focus_;
    BrowserSurface surface_ = BrowserSurface::browse;
    Subscriptions surfaceWatch_;
    Lifetime life_;
};

}  // namespace vesk
