#pragma once
// The pieces of the settings forms' rows: texts, buttons, pickers and the groups' look.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtkmm.h>

#include "core/base/lifetime.h"
#include "core/base/next_turn.h"
#include "ui/design/spacer.h"

namespace vesk::form_rows {

// The settings form's styles and these: "vesk-settings-pane" (a pane laid out by hand),
// "vesk-settings-padded" (a group of free rows), "vesk-settings-note", "-ink", "-ink3".
void installStyles();
// A start-aligned label with one style class.
Gtk::Label* text(const std::string& words, const std::string& style = "vesk-settings-ink");
// A section's title, as the settings form shows it.
Gtk::Label* header(const std::string& words);
// A padded group of rows `spacing` apart.
Gtk::Box* group(int spacing);
// A group whose rows run to its edges, one under the other.
Gtk::Box* rowGroup();
// The pane in a vertical scroller, as the form panes scroll.
Gtk::ScrolledWindow* scrolled(Gtk::Widget& pane);
// A secondary button of the design system, centred in its row.
Gtk::Button* button(const std::string& title);
// A drop-down of plain texts showing `chosen`.
// Named `name` for screen readers, as the words beside it read.
Gtk::DropDown* picker(const std::string& name, const std::vector<std::string>& titles, guint chosen);
// Space that takes what its row leaves, at least a width.
using ::vesk::spacer;
// Removes every child of the box.
void clear(Gtk::Box& box);
// A sheet's Escape and its window's close button both run `cancel` (which closes it or not).
void cancelOnEscapeAndClose(Gtk::Window& sheet, std::function<void()> cancel);
// Shows the sheet `make` builds over the window of `over`, unless `open` holds one already. `make`
// gets the sheet's close step, which hides it and lets it go on the next turn; `open` holds it
// until then. The close step does nothing once `life` is over.
template <class Sheet, class Make>
void presentSheet(Sheet*& open, Gtk::Widget& over, const Lifetime& life, Make make) {
    if (open) return;
    open = make(life.guard([&open] {
        if (!open) return;
        Sheet* closing = std::exchange(open, nullptr);
        closing->hide();
        main_loop::soon([closing] { delete closing; });
    }));
    if (auto* window = dynamic_cast<Gtk::Window*>(over.get_root())) open->set_transient_for(*window);
    open->present();
}
// A sheet's input after its title, the title end-aligned in a column `titleWidth` points wide.
Gtk::Box* sheetField(const std::string& title, Gtk::Widget& input, int titleWidth = 100);
// A sheet's dimmed note, wrapped at about `widthChars` characters.
Gtk::Label* sheetNote(const std::string& words, int widthChars);
// A sheet's Cancel and Save at the end of a row; Save is the suggested action.
Gtk::Box* cancelAndSave(Gtk::Button& cancel, Gtk::Button& save, std::function<void()> onCancel,
                        std::function<void()> onSave);
// The slot shows the problem as an error line, or nothing.
void showProblem(Gtk::Box& slot, const std::optional<std::string>& problem);

}  // namespace vesk::form_rows
