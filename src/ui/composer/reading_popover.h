#pragma once
// The note's "Pages you read" popover: shown a moment after the pointer rests on the reading chip
// or at once from the keyboard, a row for each offered page with its leave-out button, and the
// way to the block that will be sent. It follows the model's reading chip and shows under the chip
// the note's header draws.

#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/popover.h>

#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/composer/composer_model.h"

namespace vesk {

class ReadingPopover {
public:
    // What the popover asks of the note that holds it.
    class Host {
    public:
        // The reading chip of the note's header; none while the header shows none.
        virtual Gtk::Widget* readingChip() const = 0;
        virtual void placePopover(Gtk::Popover& popover, Gtk::Widget* anchor, double width) = 0;

    protected:
        ~Host() = default;
    };

    static constexpr double width = 340;

    // `popover`: the note's, already under it.
    ReadingPopover(Host& host, ComposerModel& model, std::unique_ptr<Gtk::Popover> popover);
    ReadingPopover(const ReadingPopover&) = delete;
    ReadingPopover& operator=(const ReadingPopover&) = delete;

    Gtk::Popover& popover() const { return *popover_; }
    bool shown() const { return popover_->get_visible(); }
    // Wanted on screen: by the hover, the keyboard or a click on the chip.
    bool open() const { return open_; }
    // The pointer over the chip or the popover, when known: it shows after 350 ms over either and
    // goes 250 ms after it has left both.
    void hovered(std::optional<bool> chip, std::optional<bool> popover);
    // A click or Return on the chip: shown at once, with the focus on its first page unless open.
    void openFromChip();
    // Follows the offer: a row less for each page left out, and gone with the chip, giving the
    // focus back to the text when it held it.
    void followOffer();
    // Shows or hides it; `focus` puts the keys on the first page's leave-out button.
    void show(bool shown, bool focus);
    void release();

private:
    Gtk::Box* pagesColumn(const ReadingOffer& offer);
    Gtk::Button* pageRow(Gtk::Box& column, const ReadingPage& page);
    void focusFirstPage();
    SiteIconPointer cachedIcon(const std::string& url) const;

    Host& host_;
    ComposerModel& model_;
    std::unique_ptr<Gtk::Popover> popover_;
    struct {
        bool chip = false;
        bool popover = false;
    } hover_;
    bool open_ = false;
    std::string pages_;             // the ids of the offered pages it was last built for
    Gtk::Widget* first_ = nullptr;  // the first page's leave-out button on show
    OwnedTimer timer_;
    Lifetime life_;
};

}  // namespace vesk
