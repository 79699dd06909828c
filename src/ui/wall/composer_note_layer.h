#pragma once
// The window root's composer layer: places the floating composer note over the card while the
// composer is presented in this window, keeps the send flight's note frame, draws the note
// invisible while a slip flies back into it, and carries the send-flight layer over the whole
// window. Takes the pointer only where the note is.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include "core/browser/browser_model.h"
#include "core/sessions/records.h"
#include "core/wall/window_layout.h"

namespace vesk {

class ComposerModel;
class ComposerNote;
class SendFlightLayer;
class WorkspaceModel;

class ComposerNoteLayer : public Gtk::Widget {
public:
    ComposerNoteLayer(WorkspaceModel& workspace, std::shared_ptr<BrowserModel> browser,
                      std::function<std::optional<WindowLayout>()> layout);
    ~ComposerNoteLayer() override;

    ComposerNote* note() const { return note_; }
    SendFlightLayer* flight() const { return flight_; }
    // The note's frame in the window, when it is shown.
    std::optional<Rect> noteFrame() const;

    std::function<void(const std::string& pane)> openSettings;
    std::function<void(std::function<void(std::optional<AgentProject>)>)> chooseFolder;

protected:
    bool contains_vfunc(double x, double y) const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    bool shows() const;
    void follow();
    void release();

    WorkspaceModel& workspace_;
    ComposerModel& composer_;
    std::weak_ptr<BrowserModel> browser_;
    std::function<std::optional<WindowLayout>()> layout_;
    ComposerNote* note_ = nullptr;
    SendFlightLayer* flight_ = nullptr;
    std::optional<Rect> frame_;
    bool noteAllocated_ = false;
    bool released_ = false;
    std::vector<sigc::connection> links_;
};

}  // namespace vesk
