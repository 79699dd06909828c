#pragma once
// The project picker: a search field over the projects in titled sections (or an empty state).
// Arrows move one highlight across every row and stop at the ends, Return chooses it, Escape
// closes the picker and gives the focus back to the composer's text, a click chooses a row.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/text.h>

#include "core/base/lifetime.h"
#include "core/composer/project_picker_sections.h"
#include "core/seals/seal_book.h"

namespace vesk {

class ComposerModel;
struct ComposerWorkspace;

class ProjectPicker : public Gtk::Box {
public:
    static constexpr double width = 380;
    static constexpr double maxHeight = 420;

    ProjectPicker(ComposerModel& model, ComposerWorkspace& workspace);

    Gtk::Text& search() { return search_; }
    int highlighted() const { return highlighted_; }
    const std::vector<AgentProject>& rows() const { return flat_; }
    void move(int delta);
    void chooseHighlighted();
    // Runs the folder chooser for "Add folder".
    std::function<void(std::function<void(std::optional<AgentProject>)>)> importProject;

private:
    std::vector<ProjectPickerSections::Section> sections() const;
    void rebuild();
    Gtk::Widget* rowView(const AgentProject& project, int index);
    void highlight(int index);
    bool onKey(guint key, guint code, Gdk::ModifierType state);

    ComposerModel& model_;
    ComposerWorkspace& workspace_;
    Gtk::Text search_;
    Gtk::Box body_{Gtk::Orientation::VERTICAL};
    Gtk::ScrolledWindow scroller_;
    Gtk::ListBox* list_ = nullptr;
    std::vector<Gtk::ListBoxRow*> rowWidgets_;
    std::vector<AgentProject> flat_;
    SealBook book_;
    int highlighted_ = 0;
    Lifetime life_;
};

}  // namespace vesk
