#pragma once
// Small pieces the rail, the band and the wall share: a command's shortcut text, the wall's
// modifiers of a press, the selected look and state of a tile, a rebuild deferred to a coming turn,
// the mark of a private window and the group the tabs are read as.

#include <functional>
#include <string>

#include <gdkmm/enums.h>
#include <gtkmm/box.h>
#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include "core/commands/vesk_command.h"
#include "core/wallscreen/wall_model.h"

namespace vesk::tab_layout_parts {

// The command's first combination as written for users ("Ctrl+T"); empty without one.
std::string shortcut(VeskCommand command);
// Ctrl picks, Shift picks a run.
RowModifiers modifiers(Gdk::ModifierType state);
// The "selected" style class and the accessible selected state.
void setSelected(Gtk::Widget& widget, bool selected);
// The same for a tab, easing into its new look while the window's selection mark animates.
void setTabSelected(Gtk::Widget& widget, bool selected, const BrowserModel& browser);
// The style class that eases a tab's selected look.
inline constexpr const char* kSelectionEases = "vesk-selection-eases";
// Runs `work` once on a coming turn unless `idle` already waits; `idle` is the owner's guard. While
// `view` is hidden the work waits until it shows, and runs before the first frame that shows it.
void soon(Gtk::Widget& view, sigc::connection& idle, std::function<void()> work);
// Reads `mark` as one element, "Private window", with a tooltip that says what such a window keeps.
void explainPrivateWindow(Gtk::Widget& mark);
// An eye `eyeInset` points from the leading edge and "Private window" beside it, explained as above.
Gtk::Box* privateWindowLabel(int eyeInset = 0);
// Reads `view`, the rail or the band, as the group "Tabs", in the wall's colours.
void readAsTabs(Gtk::Widget& view);

}  // namespace vesk::tab_layout_parts
