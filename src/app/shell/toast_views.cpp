#include "app/shell/toast_views.h"

#include <map>

#include <gtkmm/button.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

namespace vesk {

std::string toastIconName(const std::string& symbol) {
    static const std::map<std::string, std::string> names = {
        {"exclamationmark.circle", "dialog-error-symbolic"},
        {"arrow.counterclockwise", "view-refresh-symbolic"},
        {"arrow.down.circle", "folder-download-symbolic"},
        {"checkmark.circle", "object-select-symbolic"},
        {"bookmark", "user-bookmarks-symbolic"},
        {"clock.arrow.circlepath", "document-open-recent-symbolic"},
    };
    auto found = names.find(symbol);
    return found == names.end() ? "dialog-information-symbolic" : found->second;
}

ToastView::ToastView(const ToastCenter::Toast& toast, ToastCenter& center) : Gtk::Box(Gtk::Orientation::HORIZONTAL, 9) {
    add_css_class("toast");
    // Screen readers read an alert out as it appears.
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_ALERT, nullptr);
    gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   ToastCenter::spokenText(toast).c_str(), -1);
    if (toast.kind == ToastCenter::Kind::error) add_css_class("error");
    set_size_request(-1, 40);
    set_halign(Gtk::Align::CENTER);
    if (toast.icon) {
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name(toast.icon->type == ToastCenter::Icon::Type::activity ? "content-loading-symbolic"
                                                                                        : toastIconName(toast.icon->name));
        append(*icon);
    }
    auto* text = Gtk::make_managed<Gtk::Label>(toast.text);
    text->set_wrap(true);
    // GTK keeps to the line limit only for an ellipsized label.
    text->set_ellipsize(Pango::EllipsizeMode::END);
    text->set_lines(3);
    text->set_max_width_chars(50);
    text->set_xalign(0);
    text->set_hexpand(true);
    append(*text);
    std::string id = toast.id;
    if (toast.actionTitle) {
        auto* action = Gtk::make_managed<Gtk::Button>(*toast.actionTitle);
        action->add_css_class("flat");
        action->set_focus_on_click(false);
        action->signal_clicked().connect([&center, id] { center.perform(id); });
        append(*action);
    }
    auto* dismiss = Gtk::make_managed<Gtk::Button>();
    dismiss->set_icon_name("window-close-symbolic");
    dismiss->add_css_class("flat");
    dismiss->set_tooltip_text("Dismiss");
    gtk_accessible_update_property(GTK_ACCESSIBLE(dismiss->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "Dismiss", -1);
    dismiss->signal_clicked().connect([&center, id] { center.dismiss(id); });
    append(*dismiss);
    auto hover = Gtk::EventControllerMotion::create();
    hover->signal_enter().connect([&center, id](double, double) { center.pause(id); });
    hover->signal_leave().connect([&center, id] { center.resume(id); });
    add_controller(hover);
}

ToastStack::ToastStack(ToastCenter& center) : Gtk::Box(Gtk::Orientation::VERTICAL, 8), center_(center) {
    set_halign(Gtk::Align::CENTER);
    set_valign(Gtk::Align::END);
    set_margin_bottom(16);
    set_can_target(true);
    observation_ = center_.toasts().observe([this] { rebuild(); });
    rebuild();
}

ToastStack::~ToastStack() { observation_.disconnect(); }

void ToastStack::rebuild() {
    while (Gtk::Widget* child = get_first_child()) remove(*child);
    for (const auto& toast : center_.toasts().get()) append(*Gtk::make_managed<ToastView>(toast, center_));
    set_visible(!center_.toasts().get().empty());
}

}  // namespace vesk
