#include "app/shell/onboarding_windows.h"

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>
#include <gtkmm/windowcontrols.h>
#include <gtkmm/windowhandle.h>

#include "core/base/next_turn.h"
#include "core/onboardingscreen/onboarding_model.h"
#include "ui/onboarding/onboarding_view.h"

namespace vesk {

OnboardingWindows::~OnboardingWindows() {
    // Going away at quit: the walk-through is not finished, so the next launch resumes it.
    discard(window_);
    model_.reset();
    dropClosed();
}

void OnboardingWindows::discard(std::unique_ptr<Gtk::Window>& window) {
    if (!window) return;
    if (auto application = window->get_application()) application->remove_window(*window);
    // The window may outlive its wrapper while referenced; its views go now, before the models they read.
    window->unset_child();
    window.reset();
}

std::unique_ptr<Gtk::Window> OnboardingWindows::makeWindow(VeskWindowRoot::Content content) {
    auto window = std::make_unique<Gtk::Window>();
    window->set_title("Welcome to Vesk");
    window->set_resizable(false);
    // Kept by its owner, which drops it after the close.
    window->set_hide_on_close(true);
    window->set_default_size(kSize, kSize);
    window->add_css_class("vesk-onboarding-window");
    // No title bar: the wall runs to the top edge, with the close button over it.
    auto* bar = Gtk::make_managed<Gtk::Box>();
    bar->set_visible(false);
    window->set_titlebar(*bar);
    auto* root = Gtk::make_managed<VeskWindowRoot>([content = std::move(content)]() -> Gtk::Widget* {
        auto* overlay = Gtk::make_managed<Gtk::Overlay>();
        auto* handle = Gtk::make_managed<Gtk::WindowHandle>();
        handle->set_child(*content());
        overlay->set_child(*handle);
        auto* controls = Gtk::make_managed<Gtk::WindowControls>(Gtk::PackType::END);
        controls->set_decoration_layout(":close");
        controls->set_halign(Gtk::Align::END);
        controls->set_valign(Gtk::Align::START);
        overlay->add_overlay(*controls);
        return overlay;
    });
    root->set_size_request(kSize, kSize);
    window->set_child(*root);
    OnboardingView::installKeys(*window);
    return window;
}

void OnboardingWindows::show(std::unique_ptr<OnboardingModel> model, VeskWindowRoot::Content content, Gtk::Window* over,
                             Gtk::Application* application) {
    if (window_) {
        if (presents) window_->present();
        return;
    }
    model_ = std::move(model);
    window_ = makeWindow(std::move(content));
    if (application) application->add_window(*window_);
    if (over && over->get_visible()) window_->set_transient_for(*over);
    auto alive = life_.watch();
    model_->onFinish = [this, alive] {
        if (!alive.isOver() && window_) window_->close();
    };
    closeRequest_ += window_->signal_close_request().connect(
        [this] {
            closed();
            return false;
        },
        false);
    if (presents) window_->present();
    else window_->set_visible(true);
}

void OnboardingWindows::closed() {
    closeRequest_.cut();
    // The window and its view go after this signal, before the models the view reads.
    dropClosed();
    closing_ = std::move(window_);
    closingModel_ = std::move(model_);
    closingModel_->finish();
    main_loop::idle(life_, [this] { dropClosed(); });
    if (onClose) onClose();
}

void OnboardingWindows::present(const OnboardingPlan& plan, std::optional<OnboardingRecord> record,
                                OnboardingServices services, Gtk::Window* over, Gtk::Application* application) {
    auto model = std::make_unique<OnboardingModel>(plan, record, true);
    OnboardingModel& shown = *model;
    show(
        std::move(model),
        [&shown, services]() -> Gtk::Widget* {
            // A root still following design changes after the delegate went builds nothing.
            if (services.live.isOver()) return Gtk::make_managed<Gtk::Box>();
            return Gtk::make_managed<OnboardingView>(shown, services);
        },
        over, application);
}

void OnboardingWindows::dropClosed() {
    discard(closing_);
    closingModel_.reset();
}

}  // namespace vesk
