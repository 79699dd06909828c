#pragma once
// The window root's composer layer: while the composer is presented in this window, a scrim over
// the card below its strip (a click closes the composer) and the floating note over it, both
// fading in and out (the note also scaling and dropping into place); keeps the send flight's note
// frame, draws the note invisible while a slip flies back into it and closes the composer when the
// threads panel opens. Takes the pointer only on the scrim and the note.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/widget.h>
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "core/base/lifetime.h"
#include "core/browser/browser_model.h"
#include "core/sessions/records.h"
#include "core/wallscreen/window_layout.h"
#include "ui/design/children.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"
#include "ui/design/pass_through_layer.h"

namespace vesk {

class ComposerModel;
class ComposerNote;
struct ComposerWorkspace;

class PointSlip;

class ComposerNoteLayer : public PassThroughLayer {
public:
    ComposerNoteLayer(ComposerModel& composer, ComposerWorkspace& workspace, sigc::signal<void()>& frontDidChange,
                      std::shared_ptr<BrowserModel> browser, std::function<std::optional<WindowLayout>()> layout);

    ComposerNote* note() const { return note_; }
    PointSlip* slip() const { return slip_; }
    // The scrim over the card, there while the note is shown or fading out.
    Gtk::Widget& scrim() const { return *scrim_; }
    // How far the scrim and the note are shown, 0 to 1.
    double scrimLevel() const;
    double noteLevel() const;
    // The note's frame in the window, when it is shown.
    std::optional<Rect> noteFrame() const;

    std::function<void(const std::string& pane)> openSettings;
    std::function<void(std::function<void(std::optional<AgentProject>)>)> chooseFolder;

protected:
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    bool shows() const;
    void follow();
    void fade(bool shown);
    void release();

    ComposerWorkspace& workspace_;
    ComposerModel& composer_;
    std::weak_ptr<BrowserModel> browser_;
    std::function<std::optional<WindowLayout>()> layout_;
    ComposerNote* note_ = nullptr;
    PointSlip* slip_ = nullptr;  // in place of the note while pointing
    ComposerNote* leaving_ = nullptr;  // the note fading out
    Rect leavingFrame_;
    Gtk::Box* scrim_ = nullptr;
    VeskFade scrimFade_, noteFade_;
    FrameTick fadeTick_;
    std::optional<Rect> frame_;
    bool noteAllocated_ = false;
    Subscriptions links_;
    Lifetime life_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk
