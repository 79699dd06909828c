#pragma once
// The composer note: the card in which a task or question is typed, with the context that goes
// with it, where it goes, and its send button. Floating over the page or docked in the projects
// band. It changes nothing itself: every key, button and menu item calls the composer model.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/window.h>

#include "core/base/lifetime.h"
#include "core/base/next_turn.h"
#include "core/composer/composer_model.h"
#include "core/seals/seal_book.h"
#include "ui/composer/composer_menus.h"
#include "ui/composer/element_popover.h"
#include "ui/composer/reading_popover.h"
#include "ui/composer/route_views.h"
#include "ui/design/children.h"
#include "ui/design/controls.h"

namespace vesk {

struct ComposerWorkspace;
class ProjectPicker;
class ContextChipsRow;
class ReadingBlockSheet;

class ComposerNote : public Gtk::Box,
                     private ComposerMenus::Host,
                     private ReadingPopover::Host,
                     private ElementPopover::Host {
public:
    static constexpr double dockedHeight = 129;

    ComposerNote(ComposerModel& model, ComposerWorkspace& workspace, bool docked, double width);

    void setWidth(double width);
    VeskTextArea& field() { return *field_; }
    // The key handler of the field; always handled.
    bool handle(const ComposerKey& key);
    ProjectPicker* picker() const { return picker_; }
    Gtk::Popover& pickerPopover() { return *pickerPopover_; }
    bool readingPopoverShown() const { return reading_->shown(); }
    void readingHovered(std::optional<bool> chip, std::optional<bool> popover) { reading_->hovered(chip, popover); }
    // The row under the text, for tests and screenshots.
    LiftingRows& rows() { return rows_; }
    Gtk::Widget* optionsButton() const { return optionsButton_; }
    // The row naming where the text goes ("Auto", a project, or the choice to make); none while
    // the note shows no such row.
    Gtk::Widget* destinationRow() const { return pickerAnchor_; }

    // Opens the settings window on a pane; none until settings exist.
    std::function<void(const std::string& pane)> openSettings;
    // Asks for a folder and imports it as a project.
    std::function<void(std::function<void(std::optional<AgentProject>)>)> chooseFolder;

private:
    using Display = ComposerModel::RouteDisplay::Value;

    void release();
    void scheduleRefresh();
    void refresh();
    void rebuildHeader();
    void rebuildRows(const Display& display);
    // A menu of the rows is open: rebuilding now would take it from under the pointer, so the rows
    // and the picker wait until it has closed.
    bool rowsHeld() const;
    Gtk::MenuButton* watchMenu(Gtk::MenuButton* button);
    // After a menu of the note closes the keys go back to the text, at the caret it left, unless
    // what was picked opened a popover of its own.
    void returnFocusAfterMenu();
    std::string rowsSignature(const Display& display) const;
    Gtk::Widget* routeRow(const Display& display);
    Gtk::Widget* destination(const Display& display);
    Gtk::Widget* confirmRow(const AgentProject& project);
    Gtk::Widget* clarifyRows(const ComposerModel::RouteDisplay::Clarify& clarify);
    // The task's text area and what its keys, focus, drops and edits do.
    void makeField();
    // Refreshes on every change of the model and the workspace it shows.
    void observe();
    void act(const ComposerModel::Problem& problem);
    void followPicker();
    void keepCaretOnClose(Gtk::Popover& popover);
    void followFocusRequest();
    void followReadingSheet();
    // What its parts ask of it: a popover placed under its anchor, the chips they show under and
    // the route's reason.
    void placePopover(Gtk::Popover& popover, Gtk::Widget* anchor, double popoverWidth) override;
    Gtk::Widget* readingChip() const override;
    Gtk::Widget* elementChip(const std::string& elementID) const override;
    void showRouteReason() override;
    void showSignInHelp(AgentProvider provider, Gtk::Widget& button);
    void followPageIcon();
    SiteIconPointer pageIcon() const;

    ComposerModel& model_;
    ComposerWorkspace& workspace_;
    ComposerMenus menus_;
    bool docked_;
    double width_;
    Gtk::Label replying_;
    Gtk::Box header_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Box textRegion_{Gtk::Orientation::VERTICAL};
    VeskTextArea* field_ = nullptr;
    LiftingRows rows_;
    ContextChipsRow* chipsRow_ = nullptr;
    Gtk::Widget* pickerAnchor_ = nullptr;
    Gtk::Widget* optionsButton_ = nullptr;
    // Owned here: GTK drops its hold on a popover before the note's destructor runs.
    std::unique_ptr<Gtk::Popover> pickerPopover_;
    ProjectPicker* picker_ = nullptr;
    std::unique_ptr<ReadingPopover> reading_;
    std::unique_ptr<Gtk::Popover> reasonPopover_;
    std::unique_ptr<ElementPopover> element_;
    std::unique_ptr<Gtk::Popover> signInPopover_;  // the walk-through's sign-in help for the agent
    std::unique_ptr<ReadingBlockSheet> sheet_;
    SealBook book_;
    std::string headerSignature_;
    std::string rowsSignature_ = "-";
    std::optional<std::string> routeKey_;
    std::int64_t servedFocus_ = 0;
    bool keepsCaret_ = false;  // a popover of the note has just closed: the focus comes back to the caret
    main_loop::SoonOnce refreshSoon_;
    std::vector<Gtk::MenuButton*> rowMenus_;  // the menus of the rows as built
    bool pickerWaits_ = false;                // asked for while a menu of the rows was open
    Subscriptions links_;
    std::weak_ptr<BrowserTab> watchedPage_;
    Subscriptions pageIconLink_;
    Lifetime::Watch workspaceAlive_;  // a note that outlives its workspace draws nothing more
    Lifetime life_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk
