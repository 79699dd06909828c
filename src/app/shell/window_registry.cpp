#include "app/shell/window_registry.h"

#include <utility>

#include <gdk/x11/gdkx.h>

#include "ui/privacy/permission_alert.h"

namespace vesk {
namespace {

// What the window model knows of its GTK window. GTK cannot place windows: x and y are kept only
// to be written back.
class WindowFrame : public PlatformWindow {
public:
    explicit WindowFrame(Gtk::Window& window) : window_(window) {}

    SavedFrame frame() const override {
        // The same measure setFrame gives back: the default size, which follows the user's resizing.
        SavedFrame frame = kept_;
        int width = 0;
        int height = 0;
        window_.get_default_size(width, height);
        if (width <= 1 || height <= 1) {
            width = window_.get_width();
            height = window_.get_height();
        }
        frame.width = width;
        frame.height = height;
        return frame;
    }
    bool isFullScreen() const override { return window_.is_fullscreen(); }
    void setFullScreen(bool on) override { on ? window_.fullscreen() : window_.unfullscreen(); }
    bool isMaximized() const override { return window_.is_maximized(); }
    void setMaximized(bool on) override { on ? window_.maximize() : window_.unmaximize(); }
    void setFrame(const SavedFrame& frame) override {
        kept_ = frame;
        if (frame.width >= 100 && frame.height >= 100) {
            window_.set_default_size(static_cast<int>(frame.width), static_cast<int>(frame.height));
        }
    }
    void setFloating(bool floating) override { keepAbove(floating); }
    std::optional<SavedFrame> visibleArea() const override { return screenAreaOf(window_); }
    std::string title() const override { return window_.get_title(); }
    void setTitle(const std::string& title) override { window_.set_title(title); }
    bool hasAttachedSheet() const override {
        GListModel* toplevels = gtk_window_get_toplevels();
        for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
            auto* other = GTK_WINDOW(g_list_model_get_item(toplevels, i));
            bool sheet = gtk_window_get_transient_for(other) == window_.gobj() && gtk_window_get_modal(other) &&
                         gtk_widget_get_visible(GTK_WIDGET(other));
            g_object_unref(other);
            if (sheet) return true;
        }
        return false;
    }
    bool isVisible() const override { return window_.get_visible(); }
    bool beginPermissionAlert(const PermissionAlert& alert, PermissionAlertEnded ended) override {
        alert_ = std::make_unique<PermissionAlertDialog>(window_, alert, std::move(ended));
        return true;
    }
    void endPermissionAlert() override { alert_.reset(); }

private:
    // Asks an X11 window manager to keep the window above the others (_NET_WM_STATE_ABOVE);
    // Wayland offers clients no such request.
    void keepAbove(bool above) const {
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_.gobj()));
        if (!surface || !GDK_IS_X11_SURFACE(surface)) return;
        GdkDisplay* display = gdk_surface_get_display(surface);
        ::Display* x = gdk_x11_display_get_xdisplay(display);
        XClientMessageEvent message{};
        message.type = ClientMessage;
        message.window = gdk_x11_surface_get_xid(surface);
        message.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE");
        message.format = 32;
        message.data.l[0] = above ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
        message.data.l[1] = static_cast<long>(gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE_ABOVE"));
        message.data.l[3] = 1;  // from an application
        XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   reinterpret_cast<XEvent*>(&message));
        XFlush(x);
    }

    Gtk::Window& window_;
    SavedFrame kept_;
    std::unique_ptr<PermissionAlertDialog> alert_;
};

}  // namespace

std::optional<SavedFrame> screenAreaOf(const Gtk::Window& window) {
    auto* widget = GTK_WIDGET(const_cast<GtkWindow*>(window.gobj()));
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
    GdkMonitor* monitor = display && surface ? gdk_display_get_monitor_at_surface(display, surface) : nullptr;
    if (!monitor) return std::nullopt;
    GdkRectangle area{};
    if (GDK_IS_X11_MONITOR(monitor)) gdk_x11_monitor_get_workarea(monitor, &area);
    else gdk_monitor_get_geometry(monitor, &area);
    if (area.width <= 0 || area.height <= 0) return std::nullopt;
    return SavedFrame{double(area.x), double(area.y), double(area.width), double(area.height)};
}

std::shared_ptr<PlatformWindow> makeWindowFrame(Gtk::Window& window) { return std::make_shared<WindowFrame>(window); }

void WindowEntry::build(std::shared_ptr<BrowserModel> made, const MakeWindow& makeWindow,
                        std::function<void(const Gtk::Window*)> closing) {
    model = std::move(made);
    toasts = std::make_unique<ToastCenter>(5.0, 8.0);
    window = makeWindow(model, *toasts);
    frame = makeWindowFrame(*window);
    model->window = frame;
    Gtk::Window* shown = window.get();
    shown->signal_close_request().connect(
        [closing = std::move(closing), shown] {
            closing(shown);
            return true;
        },
        false);
}

download_notices::Target WindowEntry::noticeTarget() const {
    return download_notices::Target{model, toasts.get(), window.get()};
}

void WindowEntry::shut() {
    window->release();
    model->endPrivateSession();
    model->closeWindow();
    window->set_visible(false);
}

}  // namespace vesk
