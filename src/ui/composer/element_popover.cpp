/*
 * Keeps one popover in step with the model's open element. follow() looks that element up among
 * the chips, builds a fresh card and shows it at the element's chip, or closes the popover when
 * there is no match. An outside click only clears the id in the model; closing then comes from the
 * next follow().
 */
#include "ui/composer/element_popover.h"

#include "core/base/next_turn.h"
#include "core/pointing/prompt.h"
#include "ui/pointing/element_views.h"

namespace vesk {

ElementPopover::ElementPopover(Host& host, ComposerModel& model, ElementPopoverServices services,
                               std::unique_ptr<Gtk::Popover> popover)
    : host_(host), model_(model), services_(services), popover_(std::move(popover)) {}

// The gesture goes first, then the popover leaves its parent, as GTK requires before the parent is
// destroyed. After that follow() does nothing.
void ElementPopover::release() {
    stopDismissing();
    if (popover_->get_parent()) popover_->unparent();
}

bool ElementPopover::detailsOnly(const PointedElement& element) const {
    return !pointed_element_prompt::sendsPicture(element, model_.provider(), services_.inputFilter,
                                                 services_.draftsDirectory);
}

void ElementPopover::follow() {
    if (!popover_->get_parent()) return;
    auto id = model_.openElementID.get();
    std::optional<PointedElement> element;
    for (const auto& chip : model_.chips.get()) {
        if (auto each = chip.as<PointedElement>(); each && id && each->id == *id) element = *each;
    }
    if (!element) {
        close();
        return;
    }
    std::string elementID = element->id;
    auto* card = Gtk::make_managed<PointedElementPopover>(
        *element, model_.sentFacts(*element), detailsOnly(*element), displayName(model_.provider()),
        life_.guard([this, elementID](const SourceRef& source) { model_.chooseSource(source, elementID); }));
    popover_->set_child(*card);
    host_.placePopover(*popover_, host_.elementChip(elementID), PointedElementPopover::width);
    popover_->popup();
    // Repeated calls while the card shows keep the one gesture already on the window.
    if (!dismiss_) dismissOnClickOutside();
}

void ElementPopover::close() {
    if (popover_->get_visible()) popover_->popdown();
    stopDismissing();
}

void ElementPopover::dismissOnClickOutside() {
    auto* window = dynamic_cast<Gtk::Widget*>(popover_->get_parent()->get_root());
    if (!window) return;
    dismiss_ = Gtk::GestureClick::create();
    dismiss_->set_button(0);
    // Capture lets the window see the press before the widget under it, and the gesture does not
    // claim it.
    dismiss_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    dismiss_->signal_pressed().connect(life_.guard([this, window](int, double x, double y) {
        if (!popover_->get_visible()) return;
        auto* content = popover_->get_child();
        double cx = 0, cy = 0;
        if (content && window->translate_coordinates(*content, x, y, cx, cy) && cx >= 0 && cx < content->get_width() &&
            cy > -40 && cy < content->get_height()) {
            return;
        }
        // Put off to a later turn, because closing removes this gesture, which should not happen
        // inside its own signal.
        main_loop::soon(life_, [this] { model_.openElementID.set(std::nullopt); });
    }));
    window->add_controller(dismiss_);
}

void ElementPopover::stopDismissing() {
    if (!dismiss_) return;
    if (auto* window = dismiss_->get_widget()) window->remove_controller(dismiss_);
    dismiss_.reset();
}

}  // namespace vesk
