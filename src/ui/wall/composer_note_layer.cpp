/*
 * Keeps the scrim, the floating note and the pointing slip in step with the composer's state.
 * Presentation and pointing changes lead to follow(), which builds or drops children and queues an
 * allocation. size_allocate_vfunc() then places them, and the first allocation of a new note
 * starts the fade in. A note that closes moves from note_ to leaving_ and is still painted by
 * snapshot_vfunc() until the fade tick finds both fades at rest.
 */
#include "ui/wall/composer_note_layer.h"

#include <algorithm>

#include <gtkmm/gestureclick.h>
#include <gtkmm/snapshot.h>

#include "core/composer/composer_model.h"
#include "core/composer/composer_workspace.h"
#include "ui/composer/composer_note.h"
#include "ui/design/children.h"
#include "ui/design/design_system.h"
#include "ui/pointing/point_slip.h"
#include "ui/wall/wall_style.h"

namespace vesk {

ComposerNoteLayer::ComposerNoteLayer(ComposerModel& composer, ComposerWorkspace& workspace,
                                     sigc::signal<void()>& frontDidChange, std::shared_ptr<BrowserModel> browser,
                                     std::function<std::optional<WindowLayout>()> layout)
    : workspace_(workspace), composer_(composer), browser_(browser), layout_(std::move(layout)) {
    wall_style::install();
    // Both this pointer and browser_ are weak, so neither the layer nor its subscription keeps the
    // browser alive.
    std::weak_ptr<BrowserModel> weak = browser;
    scrim_ = Gtk::make_managed<Gtk::Box>();
    scrim_->add_css_class("vesk-composer-scrim");
    scrim_->set_child_visible(false);
    auto click = Gtk::GestureClick::create();
    click->signal_released().connect([this](int presses, double, double) {
        // Only the first release of a multiple click counts, and without a note (already leaving,
        // or replaced by the slip) the click does nothing.
        if (presses == 1 && note_) composer_.dismiss(true);
    });
    scrim_->add_controller(click);
    // Parented first, so the note and the slip, added later, come after it in the child order.
    scrim_->set_parent(*this);
    links_ += workspace_.composerOverlay.isPresented.observe([this] { follow(); });
    links_ += composer_.presentation.observe([this] { follow(); });
    links_ += workspace_.composerOverlay.isPointing.observe([this] { follow(); });
    links_ += frontDidChange.connect([this] { follow(); });
    // A flight moves no child. It only changes whether snapshot_vfunc() hides the note, so a
    // redraw is enough.
    links_ += composer_.flight.flight.observe([this] { queue_draw(); });
    // Opening the threads panel beside the note closes it, leaving the focus where it is.
    links_ += browser->threadsPanelVisible.observe([this, weak] {
        auto shown = weak.lock();
        if (shown && shown->threadsPanelVisible.get() && workspace_.composerOverlay.isPresented.get() &&
            composer_.browser() == shown) {
            composer_.dismiss(false);
        }
    });
    follow();
}

// The links go before the children, so no observer can run follow() on a layer that is half taken
// down. The flight's frame is cleared only if this layer has published one.
void ComposerNoteLayer::release() {
    life_.end();
    links_.cut();
    fadeTick_.stop();
    if (frame_) composer_.flight.noteFrame = {};
    frame_.reset();
    children::unparentAll(*this);
    note_ = nullptr;
    slip_ = nullptr;
    leaving_ = nullptr;
    scrim_ = nullptr;
}

// An expired browser counts as not shown, so follow() then removes the note and the slip.
bool ComposerNoteLayer::shows() const {
    auto shown = browser_.lock();
    return shown && composer_.browser() == shown && workspace_.composerOverlay.isPresented.get() &&
           composer_.presentation.get() == ComposerModel::Presentation::floating;
}

// Compares what should exist with what does, so calling it again without a change builds nothing.
// Note and slip exclude each other: when pointing starts, the slip appears at once while the note
// and the scrim fade out. When it ends, the slip goes at once and a new note is built.
void ComposerNoteLayer::follow() {
    bool pointing = workspace_.composerOverlay.isPointing.get();
    bool wanted = shows() && !pointing;
    bool slipWanted = shows() && pointing;
    if (slipWanted && !slip_) {
        auto layout = layout_();
        double width = layout ? layout->composerNote(WindowLayout::stripHeight).width : 560;
        slip_ = Gtk::make_managed<PointSlip>(*composer_.picker, width);
        slip_->set_parent(*this);
    } else if (!slipWanted && slip_) {
        slip_->unparent();
        slip_ = nullptr;
    }
    if (wanted && !note_) {
        // A note still fading out is dropped here, so note_ and leaving_ are never both set once
        // follow() returns. That lets them share noteFade_.
        if (leaving_) leaving_->unparent();
        leaving_ = nullptr;
        auto layout = layout_();
        double width = layout ? layout->composerNote(WindowLayout::stripHeight).width : 560;
        note_ = Gtk::make_managed<ComposerNote>(composer_, workspace_, false, width);
        // Until the first allocation the note is not painted, and closing it drops it without a
        // fade.
        noteAllocated_ = false;
        note_->openSettings = openSettings;
        note_->chooseFolder = chooseFolder;
        note_->set_parent(*this);
        noteFade_ = VeskFade(0);  // fades in from its first allocation, however long building it took
    } else if (!wanted && note_) {
        if (leaving_) leaving_->unparent();
        // noteAllocated_ is set in the same pass that fills frame_, so a leaving note is certain
        // to have a frame to keep.
        leaving_ = noteAllocated_ ? note_ : nullptr;
        if (leaving_) {
            leaving_->set_can_target(false);
            leavingFrame_ = *frame_;
        } else {
            note_->unparent();
        }
        note_ = nullptr;
        if (frame_) composer_.flight.noteFrame = {};
        frame_.reset();
        fade(false);
    }
    queue_allocate();
}

// The scrim eases over 0.16 s; the note comes in with the summoning spring and leaves quickly.
void ComposerNoteLayer::fade(bool shown) {
    bool reduced = DesignSystem::shared().reduceMotion();
    constexpr VeskAnimation scrimCurve{VeskAnimation::Curve::easeOut, 0.16};
    double now = VeskFade::now();
    scrimFade_.set(shown ? 1 : 0, reduced ? VeskMotion::reduced : scrimCurve, now);
    noteFade_.set(shown ? 1 : 0, VeskMotion::chosen(shown ? VeskMotion::summon : VeskMotion::dismiss, reduced), now);
    scrim_->set_can_target(shown);
    // Needed for the fade out too: the scrim stays mapped until the tick below sees it settle at
    // 0.
    scrim_->set_child_visible(true);
    // A running tick reads the fades anew each frame, so it picks up the new targets by itself.
    if (fadeTick_.running()) return;
    fadeTick_.start(*this, [this](const Glib::RefPtr<Gdk::FrameClock>&) {
        // Queued before the check, so the settled end state is painted as well.
        queue_draw();
        double frame = VeskFade::now();
        if (scrimFade_.moving(frame) || noteFade_.moving(frame)) return true;
        fadeTick_.stop();
        if (scrimFade_.target() == 0) scrim_->set_child_visible(false);
        if (leaving_) leaving_->unparent();
        leaving_ = nullptr;
        return false;
    });
}

double ComposerNoteLayer::scrimLevel() const { return scrim_->get_child_visible() ? scrimFade_.level(VeskFade::now()) : 0; }

double ComposerNoteLayer::noteLevel() const { return note_ || leaving_ ? noteFade_.level(VeskFade::now()) : 0; }

std::optional<Rect> ComposerNoteLayer::noteFrame() const { return frame_; }

void ComposerNoteLayer::size_allocate_vfunc(int width, int height, int) {
    auto layout = layout_();
    Rect card = layout ? layout->card : Rect{0, 0, static_cast<double>(width), static_cast<double>(height)};
    // The scrim leaves the card's strip uncovered and follows its lower corners.
    double strip = !layout || layout->cardHasStrip ? WindowLayout::stripHeight : 0;
    bool square = layout && layout->cardRadius == 0;
    square ? scrim_->add_css_class("square") : scrim_->remove_css_class("square");
    // A card shorter than its strip would give a negative height, hence the floor of 0.
    scrim_->size_allocate(Gtk::Allocation(static_cast<int>(card.x), static_cast<int>(card.y + strip), static_cast<int>(card.width),
                                          static_cast<int>(std::max(card.height - strip, 0.0))),
                          -1);
    // The leaving note stays at its last frame, even if the layout has changed since.
    if (leaving_) {
        leaving_->size_allocate(Gtk::Allocation(static_cast<int>(leavingFrame_.x), static_cast<int>(leavingFrame_.y),
                                                static_cast<int>(leavingFrame_.width), static_cast<int>(leavingFrame_.height)),
                                -1);
    }
    // Relative to the card. Without a layout, a card 500 wide gives min(484, 560) = 484, leaving 8
    // on both sides. The height of 0 is not used, as the note and the slip take their measured
    // natural height.
    Rect place = layout ? layout->composerNote(WindowLayout::stripHeight)
                        : Rect{8, WindowLayout::stripHeight + 44, std::min(card.width - 16, 560.0), 0};
    if (slip_) {
        int min = 0, nat = 0, b1 = 0, b2 = 0;
        slip_->measure(Gtk::Orientation::VERTICAL, static_cast<int>(place.width), min, nat, b1, b2);
        slip_->size_allocate(Gtk::Allocation(static_cast<int>(card.x + place.x), static_cast<int>(card.y + place.y),
                                             static_cast<int>(place.width), nat),
                             -1);
    }
    if (!note_) return;
    // The width must be set before measuring, since the height is taken for that width.
    note_->setWidth(place.width);
    int min = 0, nat = 0, b1 = 0, b2 = 0;
    note_->measure(Gtk::Orientation::VERTICAL, static_cast<int>(place.width), min, nat, b1, b2);
    Rect frame{card.x + place.x, card.y + place.y, place.width, static_cast<double>(nat)};
    note_->size_allocate(Gtk::Allocation(static_cast<int>(frame.x), static_cast<int>(frame.y),
                                         static_cast<int>(frame.width), nat), -1);
    if (!noteAllocated_) fade(true);
    noteAllocated_ = true;
    if (frame_ != frame) {
        frame_ = frame;
        composer_.flight.noteFrame = frame;
    }
}

void ComposerNoteLayer::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    double now = VeskFade::now();
    if (double level = scrimFade_.level(now); scrim_->get_child_visible() && level > 0.001) {
        snapshot->push_opacity(level);
        snapshot_child(*scrim_, snapshot);
        snapshot->pop();
    }
    const auto& flight = composer_.flight.flight.get();
    bool flyingBack = flight && flight->reverse;
    // The leaving note and the current one differ below in their scaling, and in that only the
    // current one is hidden while a slip flies back.
    for (ComposerNote* note : {leaving_, note_}) {
        if (!note || (note == note_ && !noteAllocated_)) continue;
        // A spring can overshoot its target. The clamp keeps the opacity valid and the scale at or
        // below 1.
        double level = std::clamp(noteFade_.level(now), 0.0, 1.0);
        if (note == note_ && flyingBack) level = 0;
        if (level <= 0.001) continue;
        snapshot->push_opacity(level);
        snapshot->save();
        if (!DesignSystem::shared().reduceMotion()) {
            // Scaled about its top centre: in from 0.97 and 6 points up, out to 0.985.
            bool entering = note == note_;
            // At level 0.5 an entering note has scale 0.985 and sits 3 points high, a leaving one
            // has scale 0.9925. Both formulas give 1 at level 1, so a leaving note starts without
            // a jump.
            double scale = entering ? 0.97 + 0.03 * level : 0.985 + 0.015 * level;
            auto x = static_cast<float>(note->get_allocation().get_x() + note->get_width() / 2.0);
            auto y = static_cast<float>(note->get_allocation().get_y());
            graphene_point_t top = GRAPHENE_POINT_INIT(x, y - static_cast<float>(entering ? 6 * (1 - level) : 0));
            graphene_point_t back = GRAPHENE_POINT_INIT(-x, -y);
            GtkSnapshot* raw = snapshot->gobj();
            gtk_snapshot_translate(raw, &top);
            gtk_snapshot_scale(raw, static_cast<float>(scale), static_cast<float>(scale));
            // Undoes the first translation inside the scaled space, so the note shrinks towards
            // its top centre and not towards the layer's origin.
            gtk_snapshot_translate(raw, &back);
        }
        snapshot_child(*note, snapshot);
        snapshot->restore();
        snapshot->pop();
    }
    // The slip has no fade and is painted last, over the scrim and a note still leaving.
    if (slip_) snapshot_child(*slip_, snapshot);
}

}  // namespace vesk
