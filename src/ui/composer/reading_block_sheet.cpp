/*
 * Builds a modal window that shows a block of text read-only and tells its creator when it is
 * dismissed. The constructor lays out heading, scrolling text and button. The button and Escape
 * both call close(), so they end in the same close-request handler as a close from the window
 * manager, and the callback is run there alone. The text buffer holds the block, and block() reads
 * it back from there.
 */
#include "ui/composer/reading_block_sheet.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/shortcutcontroller.h>
#include <gtkmm/textview.h>

#include "ui/composer/composer_styles.h"
#include "ui/design/controls.h"

namespace vesk {

ReadingBlockSheet::ReadingBlockSheet(const std::string& title, const std::string& block, std::function<void()> done)
    : done_(std::move(done)) {
    composer_styles::install();
    add_css_class("vesk-reading-sheet");
    set_title(title);
    set_modal(true);
    set_resizable(false);
    // Closing hides the window rather than destroying it, so the object lives on until its owner
    // lets go of it.
    set_hide_on_close(true);
    // The title stands inside the sheet; Escape dismisses it like "Done".
    auto* noTitleBar = Gtk::make_managed<Gtk::Box>();
    noTitleBar->set_visible(false);
    set_titlebar(*noTitleBar);
    auto escape = Gtk::ShortcutController::create();
    escape->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
                                               Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
                                                   close();
                                                   return true;
                                               })));
    add_controller(escape);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
    // The column asks for 544 pixels of width; -1 leaves the height to its content.
    column->set_size_request(580 - 36, -1);
    auto* heading = Gtk::make_managed<Gtk::Label>(title);
    heading->set_xalign(0);
    heading->add_css_class("title");
    column->append(*heading);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->add_css_class("block");
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller->set_overlay_scrolling(false);
    scroller->set_min_content_height(180);
    scroller->set_max_content_height(420);
    // The scroller follows the text's height within its limits: a block 100 pixels tall still gets
    // 180, one of 300 gets 300, and one of 900 gets 420 and scrolls.
    scroller->set_propagate_natural_height(true);
    text_ = Gtk::make_managed<Gtk::TextView>();
    text_->set_editable(false);
    text_->set_cursor_visible(false);
    text_->set_monospace(true);
    text_->set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    text_->set_pixels_below_lines(5);
    text_->set_pixels_inside_wrap(5);
    text_->set_left_margin(12);
    text_->set_right_margin(12);
    text_->set_top_margin(12);
    text_->set_bottom_margin(12);
    text_->get_buffer()->set_text(block);
    scroller->set_child(*text_);
    column->append(*scroller);
    auto* finish = vesk_controls::button({"Done"}, {VeskButtonStyle::Kind::primary, VeskButtonStyle::Size::regular});
    finish->set_halign(Gtk::Align::END);
    finish->set_focus_on_click(false);
    finish->signal_clicked().connect([this] { close(); });
    column->append(*finish);
    set_child(*column);
    set_default_widget(*finish);
    // Focus starts on the button, not in the text view, so Return dismisses at once.
    set_focus(*finish);
    // Connected ahead of the default handler; returning false lets that handler go on and hide the
    // window. The callback is moved out of the member before it runs, which makes it a one-time
    // notice, and an empty one is skipped.
    signal_close_request().connect([this] {
        if (auto dismissed = std::move(done_)) dismissed();
        return false;
    }, false);
}

void ReadingBlockSheet::presentOver(Gtk::Widget& owner) {
    // Without a window above the owner the cast gives null, and the sheet is presented with no
    // parent.
    if (auto* window = dynamic_cast<Gtk::Window*>(owner.get_root())) set_transient_for(*window);
    present();
}

std::string ReadingBlockSheet::block() const { return text_->get_buffer()->get_text(); }

}  // namespace vesk
