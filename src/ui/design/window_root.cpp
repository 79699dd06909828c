#include "ui/design/window_root.h"

#include "ui/design/accessibility.h"
#include "ui/design/design_system.h"

namespace vesk {

VeskWindowRoot::VeskWindowRoot(Content content) : Gtk::Box(Gtk::Orientation::VERTICAL), content_(std::move(content)) {
    add_css_class("vesk-root");
    add_css_class("vesk-wall");
    // In the accessibility tree with its text, but neither drawn nor in the pointer's way.
    g_object_set(liveStatus_.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_STATUS, nullptr);
    liveStatus_.add_css_class("vesk-live-status");
    accessibility::label(liveStatus_, "Announcements");
    liveStatus_.set_opacity(0);
    liveStatus_.set_can_target(false);
    liveStatus_.set_can_focus(false);
    liveStatus_.set_halign(Gtk::Align::START);
    liveStatus_.set_valign(Gtk::Align::START);
    layers_.add_overlay(liveStatus_);
    layers_.set_expand(true);
    append(layers_);
    designChanged_ += DesignSystem::shared().changed().connect([this] { follow(); });
    follow();
}

VeskAppearance VeskWindowRoot::appearance() const { return DesignSystem::shared().appearance(); }

bool VeskWindowRoot::reduceMotion() const { return DesignSystem::shared().reduceMotion(); }

void VeskWindowRoot::follow() {
    auto look = appearance();
    auto mark = [this](const char* name, bool on) { on ? add_css_class(name) : remove_css_class(name); };
    mark("vesk-linen", look.wall == VeskWall::linen);
    mark("vesk-dark", look.dark);
    mark("vesk-high-contrast", look.highContrast);
    mark("vesk-reduce-motion", reduceMotion());
    // A root taken out of its window may still be referenced; its content would read models gone with it.
    if (builtFactor_ != vesk_text_scale::factor() && (!built_ || get_root())) rebuild();
}

void VeskWindowRoot::rebuild() {
    layers_.unset_child();
    built_ = content_ ? content_() : nullptr;
    builtFactor_ = vesk_text_scale::factor();
    if (built_) {
        built_->set_expand(true);
        layers_.set_child(*built_);
    }
    dropFocusLeftBehind();
}

// A pick in a list's popup can rebuild the window while the popup holds the focus; the focus then
// stays on a widget outside the window, and no key would reach the window again.
void VeskWindowRoot::dropFocusLeftBehind() {
    Gtk::Root* root = get_root();
    GtkWidget* focus = root ? gtk_root_get_focus(root->gobj()) : nullptr;
    if (focus && !gtk_widget_is_ancestor(focus, GTK_WIDGET(root->gobj()))) gtk_root_set_focus(root->gobj(), nullptr);
}

void VeskWindowRoot::announce(const std::string& text) {
    // A label keeps an unchanged text silently; emptied first, the repeat is a change.
    if (liveStatus_.get_text().raw() == text) liveStatus_.set_text("");
    liveStatus_.set_text(text);
}

VeskWindowRoot* VeskWindowRoot::ofWindow(Gtk::Window& window) { return dynamic_cast<VeskWindowRoot*>(window.get_child()); }

VeskWindowRoot* VeskWindowRoot::of(const Gtk::Widget& widget) {
    for (auto* each = const_cast<Gtk::Widget*>(&widget); each; each = each->get_parent()) {
        if (auto* root = dynamic_cast<VeskWindowRoot*>(each)) return root;
    }
    return nullptr;
}

VeskAppearance VeskWindowRoot::appearanceOf(const Gtk::Widget& widget) {
    if (auto* root = of(widget)) return root->appearance();
    return DesignSystem::shared().appearance();
}

}  // namespace vesk
