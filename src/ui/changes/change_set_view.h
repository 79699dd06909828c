#pragma once
// The card a thread's transcript shows for a turn's change set: the changed files with their
// counts, each opening its diff in place; Undo and Redo of the whole set through the hub, a
// banner for a failure, a toast offering Redo after an undo; Review opens the full-page review.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/transcripts/change_set.h"
#include "ui/changes/change_view_context.h"
#include "ui/design/children.h"
#include "ui/design/counting_label.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"

namespace vesk {

class ChangeSetView : public Gtk::Box {
public:
    static constexpr std::size_t kLineCap = 12;

    ChangeSetView(ChangeSet set, std::string turnID, std::string threadID, ChangeViewContext context);
    ~ChangeSetView() override;

    // The transcript hands the card the turn's current set.
    void setChangeSet(const ChangeSet& set);

    void undo();
    void redo();
    void toggle(const std::string& path);
    void reviewFile(const std::string& path);
    void copyPath(const std::string& path);

    const ChangeSet& changeSet() const { return set_; }
    bool undone() const { return set_.undoneAt.has_value(); }
    const std::optional<std::string>& problem() const { return *problem_; }
    const std::set<std::string>& openFiles() const { return openFiles_; }
    std::string title() const { return title_.get_text(); }
    // The widgets tests and the transcript reach.
    Gtk::Button* undoButton() const { return undo_; }
    Gtk::Button* redoButton() const { return redo_; }
    Gtk::Button* reviewButton() const { return review_; }
    bool spinning() const { return spinner_ != nullptr; }
    // The set's counts as drawn, counting to each new value.
    const CountingLabel& additions() const { return additions_; }
    const CountingLabel& deletions() const { return deletions_; }
    // How far the card has turned to its undone look, 0 to 1.
    double undoneLevel() const { return undoneLook_.level(VeskFade::now()); }
    Gtk::Button* fileRow(const std::string& path) const;

private:
    struct Row {
        std::string path;
        Gtk::Button* button = nullptr;
        Gtk::Revealer* revealer = nullptr;
    };

    void refresh();
    void buildHeader();
    void showCounts(bool animated);
    void followUndone();
    void stopUndoneTick();
    void buildRows();
    Gtk::Button* fileRowButton(const ChangeSet::File& file);
    void showDiff(Row& row, const ChangeSet::File& file);
    void run(bool isUndo);

    ChangeSet set_;
    std::string turnID_, threadID_;
    ChangeViewContext context_;
    std::shared_ptr<std::optional<std::string>> problem_ = std::make_shared<std::optional<std::string>>();
    std::shared_ptr<std::function<void()>> problemChanged_ = std::make_shared<std::function<void()>>();
    std::set<std::string> openFiles_;

    Gtk::Box header_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Label title_;
    Gtk::Widget* icon_ = nullptr;
    Gtk::Box counts_{Gtk::Orientation::HORIZONTAL, 5};
    CountingLabel additions_{{12.5, Pango::Weight::NORMAL, VeskColor::Token::addInk, 20}};
    CountingLabel deletions_{{12.5, Pango::Weight::NORMAL, VeskColor::Token::delInk, 20}};
    // 1 when undone; the change between the looks is a swap.
    VeskFade undoneLook_;
    FrameTick undoneTick_;
    Gtk::Box banner_{Gtk::Orientation::HORIZONTAL, 7};
    Gtk::Label bannerText_;
    Gtk::Box rows_{Gtk::Orientation::VERTICAL, 0};
    std::vector<Row> rowWidgets_;
    Gtk::Button* undo_ = nullptr;
    Gtk::Button* redo_ = nullptr;
    Gtk::Button* review_ = nullptr;
    Gtk::Widget* spinner_ = nullptr;
    Subscriptions observations_;
    children::Teardown teardown_{*this, [this] { stopUndoneTick(); }};
};

}  // namespace vesk
