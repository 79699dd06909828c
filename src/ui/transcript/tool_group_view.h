#pragma once
// A run of tool calls as one card: a header that names what the group does or did, opening into
// one row per step. Opens by itself while it works or after it failed, closes 1.5 s after it
// finished; the user's own choice wins and outlives the view.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/records/agent_types.h"
#include "core/timeline/thread_timeline.h"

namespace vesk {

class LiveActivityGlyph;

// What a task could reach: its tool's home folder and its access; without a home nothing is said of it.
struct StepReach {
    std::string home;
    AgentAccess access = AgentAccess::readOnly;
};

class ToolGroupView : public Gtk::Box {
public:
    struct Actions {
        std::function<void(const ToolCall&)> retryStep;  // none: no "Retry step"
        std::function<void(const ToolCall&)> askToFix;   // none: no fix button
        std::function<void(const std::string&)> openPage;
    };

    ToolGroupView(const ToolGroup& group, std::optional<std::string> folder, AgentProvider provider, int eventToken,
                  Actions actions, std::map<std::string, bool>& expansion, StepReach reach = {});

    void update(const ToolGroup& group, int eventToken, Actions actions);
    bool isOpen() const;
    // The header click.
    void toggle();
    const ToolGroup& group() const { return group_; }
    std::string trailingText() const;

    // "1 step", "3 steps · 42 s".
    static std::string stepsText(const ToolGroup& group);
    // "+5 −0", "0:42", "9.2 s", or "".
    static std::string stepTrailing(const ToolCall& call);
    // "Run this step again: …" and "This step failed: …. Fix it, then continue the task."
    static std::string retryText(const ToolCall& call);
    static std::string fixText(const ToolCall& call);

private:
    void rebuild();
    void rebuildHeader();
    void rebuildBody();
    Gtk::Widget* stepRow(const ToolCall& call);
    // A step's time, or a file change's added and removed line counts; a running step's time ticks.
    void appendStepTrailing(Gtk::Box& line, const ToolCall& call);
    void statusChanged(ToolGroup::Status from, ToolGroup::Status to);
    void tick();

    ToolGroup group_;
    std::optional<std::string> folder_;
    StepReach reach_;
    AgentProvider provider_;
    int eventToken_;
    Actions actions_;
    std::map<std::string, bool>& expansion_;
    std::optional<bool> userChoice_;
    bool autoOpen_;
    Gtk::Button header_;
    Gtk::Box body_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Label* trailing_ = nullptr;
    LiveActivityGlyph* glyph_ = nullptr;
    std::vector<std::pair<Gtk::Label*, const ToolCall*>> timers_;
    Subscriptions clock_;
    OwnedTimer closing_;
};

}  // namespace vesk
