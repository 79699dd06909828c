#include "ui/wall/composer_note_layer.h"

#include <gtkmm/snapshot.h>

#include "core/composer/composer_model.h"
#include "core/workspace/workspace_model.h"
#include "ui/composer/composer_note.h"
#include "ui/composer/send_flight_layer.h"
#include "ui/wall/children.h"

namespace vesk {

ComposerNoteLayer::ComposerNoteLayer(WorkspaceModel& workspace, std::shared_ptr<BrowserModel> browser,
                                     std::function<std::optional<WindowLayout>()> layout)
    : workspace_(workspace), composer_(workspace.composer()), browser_(browser), layout_(std::move(layout)) {
    std::weak_ptr<BrowserModel> weak = browser;
    flight_ = Gtk::make_managed<SendFlightLayer>(composer_.flight, std::nullopt, [this, weak] {
        auto shown = weak.lock();
        return shown && composer_.browser() == shown;
    });
    flight_->set_parent(*this);
    links_.push_back(workspace_.composerOverlay.isPresented.observe([this] { follow(); }));
    links_.push_back(composer_.presentation.observe([this] { follow(); }));
    links_.push_back(workspace_.frontDidChange.connect([this] { follow(); }));
    links_.push_back(composer_.flight.flight.observe([this] { queue_draw(); }));
    children::releaseOnDestroy(*this, [this] { release(); });
    follow();
}

ComposerNoteLayer::~ComposerNoteLayer() { release(); }

void ComposerNoteLayer::release() {
    if (released_) return;
    released_ = true;
    for (auto& link : links_) link.disconnect();
    links_.clear();
    if (frame_) composer_.flight.noteFrame = {};
    frame_.reset();
    children::unparentAll(*this);
    note_ = nullptr;
    flight_ = nullptr;
}

bool ComposerNoteLayer::shows() const {
    auto shown = browser_.lock();
    return shown && composer_.browser() == shown && workspace_.composerOverlay.isPresented.get() &&
           composer_.presentation.get() == ComposerModel::Presentation::floating;
}

void ComposerNoteLayer::follow() {
    bool wanted = shows();
    if (wanted && !note_) {
        auto layout = layout_();
        double width = layout ? layout->composerNote(WindowLayout::stripHeight).width : 560;
        note_ = Gtk::make_managed<ComposerNote>(composer_, workspace_, false, width);
        noteAllocated_ = false;
        note_->openSettings = openSettings;
        note_->chooseFolder = chooseFolder;
        note_->insert_before(*this, *flight_);
    } else if (!wanted && note_) {
        note_->unparent();
        note_ = nullptr;
        if (frame_) composer_.flight.noteFrame = {};
        frame_.reset();
    }
    queue_allocate();
}

std::optional<Rect> ComposerNoteLayer::noteFrame() const { return frame_; }

bool ComposerNoteLayer::contains_vfunc(double, double) const { return false; }

void ComposerNoteLayer::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                      int& naturalBaseline) const {
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
}

void ComposerNoteLayer::size_allocate_vfunc(int width, int height, int) {
    if (flight_) flight_->size_allocate(Gtk::Allocation(0, 0, width, height), -1);
    if (!note_) return;
    auto layout = layout_();
    Rect card = layout ? layout->card : Rect{0, 0, static_cast<double>(width), static_cast<double>(height)};
    Rect place = layout ? layout->composerNote(WindowLayout::stripHeight)
                        : Rect{8, WindowLayout::stripHeight + 44, std::min(card.width - 16, 560.0), 0};
    note_->setWidth(place.width);
    int min = 0, nat = 0, b1 = 0, b2 = 0;
    note_->measure(Gtk::Orientation::VERTICAL, static_cast<int>(place.width), min, nat, b1, b2);
    Rect frame{card.x + place.x, card.y + place.y, place.width, static_cast<double>(nat)};
    note_->size_allocate(Gtk::Allocation(static_cast<int>(frame.x), static_cast<int>(frame.y),
                                         static_cast<int>(frame.width), nat), -1);
    noteAllocated_ = true;
    if (frame_ != frame) {
        frame_ = frame;
        composer_.flight.noteFrame = frame;
    }
}

void ComposerNoteLayer::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    if (note_ && noteAllocated_) {
        const auto& flight = composer_.flight.flight.get();
        bool hidden = flight && flight->reverse;
        if (hidden) snapshot->push_opacity(0);
        snapshot_child(*note_, snapshot);
        if (hidden) snapshot->pop();
    }
    if (flight_) snapshot_child(*flight_, snapshot);
}

}  // namespace vesk
