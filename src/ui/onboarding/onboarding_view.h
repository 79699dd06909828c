#pragma once
// The first-run walk-through's content: one step at a time above a footer with the step marks,
// Back and the primary button. Hung screens (mark above a plaque) open and close it; the four
// middle steps are paper cards. A new step slides in 12 pt from the side of travel while fading in.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/onboardingscreen/onboarding_model.h"
#include "core/records/agent_types.h"
#include "ui/design/children.h"
#include "ui/design/fade.h"
#include "ui/design/fixed_size.h"
#include "ui/design/frame_tick.h"

namespace vesk {

class AgentRuntime;
class BrowserImporter;
class DefaultBrowser;
class GalleryModel;

// The importer of other browsers' bookmarks and history, made when the import step first shows.
// The app delegate is the one implementation.
class ImporterSource {
public:
    virtual ~ImporterSource() = default;
    virtual BrowserImporter& importer() = 0;
};

struct OnboardingServices {
    AgentRuntime& runtime;
    DefaultBrowser& defaultBrowser;
    ImporterSource* imports = nullptr;  // what the import step shows; none leaves it empty
    // Over once the services above are going; cards that outlive their window stop reading them.
    Lifetime::Watch live;
    GalleryModel* gallery = nullptr;  // the privacy step's switch for fetching paintings; none leaves it out
};

// The walk-through's styles, for views that show one of its steps' bodies elsewhere.
void installOnboardingStyles();

// The capsules under the walk-through, one per step; read as "Step 2 of 6".
class OnboardingStepMarks : public FixedSize {
public:
    OnboardingStepMarks(int count, int current);

    void setCurrent(int current);
    int current() const { return current_; }
    // What screen readers hear: "Step 2 of 6".
    const std::string& spokenLabel() const { return spoken_; }

protected:
    int length(Gtk::Orientation orientation) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void speak();

    int count_, current_, previous_;
    std::string spoken_;
    VeskFade move_{1};
    FrameTick tick_;
    children::Teardown teardown_{*this, [this] { tick_.stop(); }};
};

// Holds the shown screen; a new one slides and fades in while the old one fades out.
class OnboardingStepArea : public Gtk::Widget {
public:
    static constexpr double kSlide = 12;

    OnboardingStepArea();

    // `direction` +1 comes from the right, -1 from the left, 0 appears at once.
    void show(Gtk::Widget& screen, int direction, bool reduceMotion);
    Gtk::Widget* shown() const { return incoming_; }
    bool moving() const { return tick_.running(); }

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    void frame();
    void dropOutgoing();
    // Lets go of the children and the tick while the widget still exists.
    void release();

    Gtk::Widget* incoming_ = nullptr;
    Gtk::Widget* outgoing_ = nullptr;
    int direction_ = 0;
    bool reduced_ = false;
    VeskFade progress_{1};
    FrameTick tick_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

class OnboardingView : public Gtk::Box {
public:
    static constexpr int kSize = 640, kFooterHeight = 72, kCardX = 32, kCardY = 44, kCardWidth = 576, kCardHeight = 524;
    static constexpr unsigned kTitleFocusMs = 300;

    OnboardingView(OnboardingModel& model, OnboardingServices services);

    Gtk::Button& primary() { return *primary_; }
    Gtk::Button& back() { return *back_; }
    OnboardingStepMarks* marks() const { return marks_; }
    OnboardingStepArea& area() { return *area_; }
    // The shown screen's title, which takes the focus after a step change.
    Gtk::Widget* title() const { return title_; }

    // Agents ready now, Claude Code first.
    std::vector<AgentProvider> readyAgents() const;

    // Return and Escape on the window that shows this view; Escape closes the window. Ctrl+[ is the
    // application's Back key, which the shell hands to the walk-through while it is the key window.
    static void installKeys(Gtk::Window& window);

private:
    Gtk::Widget* screen(OnboardingStep step);
    Gtk::Widget* card(OnboardingStep step, Gtk::Widget* content);
    Gtk::Widget* hung(bool plays, Gtk::Widget& label);
    Gtk::Widget* welcomeLabel();
    Gtk::Widget* doneLabel();
    Gtk::Widget* footer();
    void showStep(bool animated);

    OnboardingModel& model_;
    OnboardingServices services_;
    OnboardingStepArea* area_ = nullptr;
    OnboardingStepMarks* marks_ = nullptr;
    Gtk::Button* back_ = nullptr;
    Gtk::Button* primary_ = nullptr;
    Gtk::Widget* title_ = nullptr;
    Subscriptions index_;
    OwnedTimer focus_;
};

}  // namespace vesk
