#pragma once
// The card of the pointed element whose chip is open: what the element sends and its source, under
// its chip. A click elsewhere in the window closes it and still reaches what it was meant for.

#include <filesystem>
#include <memory>
#include <string>

#include <gtkmm/gestureclick.h>
#include <gtkmm/popover.h>

#include "core/base/lifetime.h"
#include "core/composer/composer_model.h"
#include "core/intelligence/model_input_filter.h"

namespace vesk {

// What the card uses of the workspace to tell whether an element's picture goes with the task.
struct ElementPopoverServices {
    ModelInputFilter& inputFilter;
    const std::filesystem::path& draftsDirectory;
};

class ElementPopover {
public:
    // What the card asks of the note that holds it.
    class Host {
    public:
        // The element's chip in the note's header, when it shows one.
        virtual Gtk::Widget* elementChip(const std::string& elementID) const = 0;
        virtual void placePopover(Gtk::Popover& popover, Gtk::Widget* anchor, double width) = 0;

    protected:
        ~Host() = default;
    };

    // `popover`: the note's, already under it.
    ElementPopover(Host& host, ComposerModel& model, ElementPopoverServices services,
                   std::unique_ptr<Gtk::Popover> popover);
    ElementPopover(const ElementPopover&) = delete;
    ElementPopover& operator=(const ElementPopover&) = delete;

    Gtk::Popover& popover() const { return *popover_; }
    // Whether the element goes without its picture.
    bool detailsOnly(const PointedElement& element) const;
    // Shows the card of the model's open element, or closes it when none is open.
    void follow();
    void release();

private:
    void close();
    // Closes the card on a click outside it anywhere in the note's window.
    void dismissOnClickOutside();
    void stopDismissing();

    Host& host_;
    ComposerModel& model_;
    ElementPopoverServices services_;
    std::unique_ptr<Gtk::Popover> popover_;
    Glib::RefPtr<Gtk::GestureClick> dismiss_;  // on the window, while the card shows
    Lifetime life_;
};

}  // namespace vesk
