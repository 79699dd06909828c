#pragma once
// The one walk-through window of the application: 640 × 640, wall-coloured, with only a close
// button. Every close (close button, Escape, Ctrl+W, "Start Browsing") finishes its model, which
// records completion; quitting while it shows records nothing, so the next launch resumes.

#include <functional>
#include <memory>
#include <optional>

#include <gtkmm/application.h>
#include <gtkmm/window.h>

#include "core/base/lifetime.h"
#include "core/onboardingscreen/onboarding_model.h"
#include "ui/design/window_root.h"
#include "ui/onboarding/onboarding_view.h"

namespace vesk {

class OnboardingWindows {
public:
    static constexpr int kSize = 640;

    OnboardingWindows() = default;
    ~OnboardingWindows();
    OnboardingWindows(const OnboardingWindows&) = delete;
    OnboardingWindows& operator=(const OnboardingWindows&) = delete;

    Gtk::Window* window() const { return window_.get(); }
    OnboardingModel* model() const { return model_.get(); }
    // Runs after the window closed.
    std::function<void()> onClose;
    // Showing also brings the window to the front.
    bool presents = true;

    // Opens a window for `model` over `over` (transient for it); with one open, brings that forward
    // and drops the new model.
    void show(std::unique_ptr<OnboardingModel> model, VeskWindowRoot::Content content, Gtk::Window* over,
              Gtk::Application* application);
    // Opens the walk-through for `plan` over `over`, its views over `services`, or brings the open
    // one forward.
    void present(const OnboardingPlan& plan, std::optional<OnboardingRecord> record, OnboardingServices services,
                 Gtk::Window* over, Gtk::Application* application);
    static std::unique_ptr<Gtk::Window> makeWindow(VeskWindowRoot::Content content);

private:
    void closed();
    // Frees a closed window and its model; at the latest with this object.
    void dropClosed();
    static void discard(std::unique_ptr<Gtk::Window>& window);

    std::unique_ptr<Gtk::Window> window_, closing_;
    std::unique_ptr<OnboardingModel> model_, closingModel_;
    Subscriptions closeRequest_;
    Lifetime life_;
};

}  // namespace vesk
