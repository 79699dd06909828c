#include "app/shell/toast_views.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include <gtkmm/button.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "ui/design/controls.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/text_scale.h"

namespace vesk {
namespace {

std::string size(double points) { return "font-size: " + css::number(vesk_text_scale::pt(points)) + "px;"; }

// A raised paper row with rounded corners; an error toast also has a faint outline of the failure colour.
std::string rules() {
    return ".vesk-toast { background-color: @vesk_paperRaised; color: @vesk_ink; border-radius: 12px;"
           " padding: 10px 8px 10px 14px; min-height: 20px; }\n"
           ".vesk-toast.error { outline: 1px solid alpha(@vesk_bad, 0.3); outline-offset: 0.5px; }\n"
           ".vesk-toast .vesk-toast-text { color: @vesk_ink; " + size(13) + " }\n"
           ".vesk-toast .vesk-toast-icon { color: @vesk_ink2; }\n"
           ".vesk-toast.error .vesk-toast-icon { color: @vesk_bad; }\n"
           ".vesk-toast button.vesk-toast-dismiss { color: @vesk_ink3; min-width: 22px; min-height: 22px; padding: 0;"
           " margin: -5px; border: none; box-shadow: none; background: none; }\n";
}

void installStyles() {
    DesignSystem::install(FeatureStyles::toasts, rules);
}

Gtk::Button* actionButton(const std::string& title, std::function<void()> pressed) {
    auto* button = vesk_controls::button({title}, {VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::small});
    button->set_focus_on_click(false);
    button->set_valign(Gtk::Align::CENTER);
    button->signal_clicked().connect(std::move(pressed));
    return button;
}

}  // namespace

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
    installStyles();
    add_css_class("toast");
    add_css_class("vesk-toast");
    add_css_class("vesk-elevation-e3");
    // Screen readers read an alert out as it appears.
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_ALERT, nullptr);
    gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   ToastCenter::spokenText(toast).c_str(), -1);
    if (toast.kind == ToastCenter::Kind::error) add_css_class("error");
    set_size_request(-1, 40);
    set_halign(Gtk::Align::CENTER);
    // Room for the shadow beneath the row.
    set_margin_start(6);
    set_margin_end(6);
    set_margin_bottom(4);
    if (toast.icon) {
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name(toast.icon->type == ToastCenter::Icon::Type::activity ? "content-loading-symbolic"
                                                                                        : toastIconName(toast.icon->name));
        icon->set_pixel_size(static_cast<int>(std::lround(vesk_text_scale::pt(14))));
        icon->add_css_class("vesk-toast-icon");
        append(*icon);
    }
    auto* text = Gtk::make_managed<Gtk::Label>(toast.text);
    text->add_css_class("vesk-toast-text");
    text->set_wrap(true);
    text->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    // GTK keeps to the line limit only for an ellipsized label. An error is read whole: it may name
    // the file where something damaged was kept.
    text->set_ellipsize(Pango::EllipsizeMode::END);
    text->set_lines(toast.kind == ToastCenter::Kind::error ? 6 : 3);
    // The row stays within 440 px with its insets, symbol and buttons.
    text->set_max_width_chars(50);
    text->set_xalign(0);
    text->set_hexpand(true);
    append(*text);
    std::string id = toast.id;
    if (toast.otherActionTitle) {
        append(*actionButton(*toast.otherActionTitle, [&center, id] { center.perform(id, ToastCenter::Choice::other); }));
    }
    if (toast.actionTitle) append(*actionButton(*toast.actionTitle, [&center, id] { center.perform(id); }));
    auto* dismiss = Gtk::make_managed<Gtk::Button>();
    dismiss->set_child(*vesk_controls::iconGlyph("xmark", vesk_text_scale::pt(9.5)));
    dismiss->add_css_class("vesk-toast-dismiss");
    dismiss->set_valign(Gtk::Align::CENTER);
    dismiss->set_focus_on_click(false);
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
    observation_ += center_.toasts().observe([this] { rebuild(); });
    rebuild();
}

ToastStack::~ToastStack() {
    if (guard_ && guard_->get_widget()) guard_->get_widget()->remove_controller(guard_);
}

void ToastStack::rebuild() {
    std::vector<std::string> now;
    for (const auto& toast : center_.toasts().get()) now.push_back(toast.id);
    bool left = std::any_of(shownIDs_.begin(), shownIDs_.end(),
                            [&](const std::string& id) { return std::find(now.begin(), now.end(), id) == now.end(); });
    bool seen = get_mapped();
    shownIDs_ = now;
    while (Gtk::Widget* child = get_first_child()) remove(*child);
    for (const auto& toast : center_.toasts().get()) append(*Gtk::make_managed<ToastView>(toast, center_));
    set_visible(!center_.toasts().get().empty());
    if (left && seen) holdClicks();
}

void ToastStack::holdClicks() {
    holding_ = true;
    guardWindow();
    release_.once(std::chrono::milliseconds(kHeldMs), [this] { holding_ = false; });
}

// Claimed on the window before any control sees it: the toolkit may still send a press to what was
// under the toast.
void ToastStack::guardWindow() {
    auto* window = dynamic_cast<Gtk::Widget*>(get_root());
    if (!window || (guard_ && guard_->get_widget() == window)) return;
    if (guard_ && guard_->get_widget()) guard_->get_widget()->remove_controller(guard_);
    guard_ = Gtk::GestureClick::create();
    guard_->set_button(0);
    guard_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    guard_->signal_pressed().connect([this, window](int, double x, double y) {
        if (!holding_) return;
        // The toasts still shown keep their clicks.
        Gtk::Widget* picked = window->pick(x, y);
        if (picked && picked != this && picked->is_ancestor(*this)) return;
        guard_->set_state(Gtk::EventSequenceState::CLAIMED);
    });
    window->add_controller(guard_);
}

}  // namespace vesk
