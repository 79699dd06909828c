#pragma once
// The pieces of the settings forms' rows: texts, buttons, pickers and the groups' look.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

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
// The pane in a vertical scroller, as the form panes scroll.
Gtk::ScrolledWindow* scrolled(Gtk::Widget& pane);
// A secondary button of the design system, centred in its row.
Gtk::Button* button(const std::string& title);
// A drop-down of plain texts showing `chosen`.
// Named `name` for screen readers, as the words beside it read.
Gtk::DropDown* picker(const std::string& name, const std::vector<std::string>& titles, guint chosen);
// Space that takes what its row leaves.
Gtk::Widget* spacer();
// Removes every child of the box.
void clear(Gtk::Box& box);
// A sheet's Escape and its window's close button both run `cancel` (which closes it or not).
void cancelOnEscapeAndClose(Gtk::Window& sheet, std::function<void()> cancel);
// A sheet's input after its title, the title end-aligned in a column 100 points wide.
Gtk::Box* sheetField(const std::string& title, Gtk::Widget& input);
// A sheet's Cancel and Save at the end of a row; Save is the suggested action.
Gtk::Box* cancelAndSave(Gtk::Button& cancel, Gtk::Button& save, std::function<void()> onCancel,
                        std::function<void()> onSave);
// The slot shows the problem as an error line, or nothing.
void showProblem(Gtk::Box& slot, const std::optional<std::string>& problem);

}  // namespace vesk::form_rows
