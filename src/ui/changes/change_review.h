#pragma once
// The full-page review of one turn's changes: a file list on the left, the current file's whole
// diff on the right, Undo or Redo of the whole set and a problem row for a failure. It reads the
// thread, turn and set from the hub on every change; Ctrl+Up and Ctrl+Down move between files
// and stop at the ends; Escape, "Done" and the back button close it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/transcripts/change_set.h"
#include "ui/changes/change_view_context.h"

namespace vesk {

class ChangeReview : public Gtk::Box {
public:
    ChangeReview(ChangeReviewTarget review, ChangeViewContext context);
    ~ChangeReview() override;

    void move(int step);
    void undo();
    void redo();
    void close();

    // The current file's path: the chosen one, else the first file's; none without a set.
    std::optional<std::string> current() const;
    bool isMissing() const { return missing_; }
    const std::optional<std::string>& problem() const { return *problem_; }
    std::string title() const;
    Gtk::Button* actionButton() const { return action_; }
    Gtk::Widget* diffPane() const { return diffPane_; }
    Gtk::Button* fileRow(const std::string& path) const;

private:
    const ChangeSet* changeSet() const;
    void refresh();
    Gtk::Widget* header(const ChangeSet& set, const AgentThread& thread);
    void buildBody(const ChangeSet& set);
    Gtk::Button* fileButton(const ChangeSet::File& file, bool isCurrent);
    Gtk::Widget* diffCard(const ChangeSet& set, const ChangeSet::File& file);
    void run(bool isUndo);

    ChangeReviewTarget review_;
    ChangeViewContext context_;
    std::optional<std::string> selected_;
    std::shared_ptr<std::optional<std::string>> problem_ = std::make_shared<std::optional<std::string>>();

    bool missing_ = false;
    std::string title_;
    Gtk::Widget* header_ = nullptr;
    Gtk::Box* body_ = nullptr;
    Gtk::Widget* diffPane_ = nullptr;
    Gtk::Widget* diffCard_ = nullptr;
    Gtk::Button* action_ = nullptr;
    std::vector<std::pair<std::string, Gtk::Button*>> rows_;
    // What the body was built from; a hub change that leaves these alone keeps the body.
    std::optional<std::vector<ChangeSet::File>> shownFiles_;
    std::optional<std::string> shownCurrent_;
    Subscriptions observations_;
    Lifetime life_;
};

}  // namespace vesk
