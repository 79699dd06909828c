/*
 * Shows one turn's change set as a page and keeps it in step with the hub. The hub's observers,
 * the file buttons, the keys and a failed undo all end in refresh(), which looks the set up again
 * rather than holding on to it. refresh() replaces the header each time but rebuilds the body only
 * when the files or the current path differ from what was last shown. Undo and redo are handed to
 * the hub, and a failure comes back through a callback that checks the page still exists. Widget
 * pointers kept as members are borrowed from the widget tree and must be cleared whenever their
 * widgets are removed.
 */
#include "ui/changes/change_review.h"

#include <giomm/simpleactiongroup.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/shortcutcontroller.h>

#include "core/commands/vesk_command.h"
#include "core/threads/agent_hub.h"
#include "ui/changes/change_parts.h"
#include "ui/changes/changes_styles.h"
#include "ui/changes/diff_stat_view.h"
#include "ui/changes/file_diff_view.h"
#include "ui/changes/path_label.h"
#include "ui/design/accessibility.h"
#include "ui/design/controls.h"
#include "ui/design/live_view.h"
#include "ui/design/spacer.h"

namespace vesk {
namespace {

using Status = ChangeSet::File::Status;

// A modified file gives an empty word, which fileButton() takes as a sign to add no status label.
std::string statusWord(Status status) {
    switch (status) {
        case Status::added: return "New";
        case Status::deleted: return "Deleted";
        case Status::modified: return "";
    }
    // Reached only by a value outside the enumerators; it is treated like a modified file.
    return "";
}

}  // namespace

// The argument is moved into review_ first, so selected_ has to read review_.path and not
// review.path. This relies on review_ being declared before selected_, since members are
// initialised in declaration order. A target without a path leaves selected_ empty, and current()
// then falls back to the first file.
ChangeReview::ChangeReview(ChangeReviewTarget review, ChangeViewContext context)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0),
      review_(std::move(review)),
      context_(std::move(context)),
      selected_(review_.path) {
    changes_styles::install();
    add_css_class("vesk-change-review");
    set_hexpand(true);
    set_vexpand(true);
    set_focusable(true);

    auto actions = Gio::SimpleActionGroup::create();
    actions->add_action("previous-file", [this] { move(-1); });
    actions->add_action("next-file", [this] { move(1); });
    actions->add_action("close", [this] { close(); });
    // The prefix given here is what makes names such as "review.close" resolve for the shortcuts
    // below, so the two have to change together.
    insert_action_group("review", actions);
    // The review's own keys, caught on the way down to its children, while the focus is in it;
    // the composer, the address field and the page keep theirs.
    auto keys = Gtk::ShortcutController::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->set_scope(Gtk::ShortcutScope::LOCAL);
    auto shortcut = [&](const std::string& accelerator, const std::string& action) {
        keys->add_shortcut(Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string(accelerator),
                                                 Gtk::NamedAction::create(action)));
    };
    shortcut(vesk_command::previousFileKey().accelerator(), "review.previous-file");
    shortcut(vesk_command::nextFileKey().accelerator(), "review.next-file");
    shortcut("Escape", "review.close");
    add_controller(keys);
    // Opened, it takes the focus, so its keys work at once.
    signal_map().connect([this] { grab_focus(); });

    // Without a hub there is nothing to watch, and the refresh() below shows the missing message.
    if (context_.hub) {
        auto again = [this] { refresh(); };
        observations_ += context_.hub->threads.observe(again);
        observations_ += context_.hub->undoingTurnIDs.observe(again);
        observations_ += context_.hub->busyThreadIDs.observe(again);
    }
    refresh();
}

// Ending life_ makes an undo or redo that finishes later return before it touches this object.
// Cutting the observations stops the hub's observers from calling refresh() on it.
ChangeReview::~ChangeReview() {
    life_.end();
    observations_.cut();
}

// Returns a borrowed pointer, or null without a hub. Callers here look it up again for each
// operation and don't store it.
const ChangeSet* ChangeReview::changeSet() const {
    return context_.hub ? currentChangeSet(*context_.hub, review_.threadID, review_.turnID) : nullptr;
}

// A chosen path is returned without a check against the set, so callers must cope with a path that
// matches no file.
std::optional<std::string> ChangeReview::current() const {
    if (selected_) return selected_;
    const ChangeSet* set = changeSet();
    if (!set || set->files.empty()) return std::nullopt;
    return set->files.front().path;
}

// Empty until header() has built a title for the first time.
std::string ChangeReview::title() const {
    return title_;
}

// The button belongs to the current body, so the pointer is good only until the next rebuild. Null
// means that no row has this path.
Gtk::Button* ChangeReview::fileRow(const std::string& path) const {
    for (const auto& [rowPath, button] : rows_)
        if (rowPath == path) return button;
    return nullptr;
}

// Finds the current path's index, adds the step and clamps the result to the list. With three
// files, a step of 1 from index 2 gives 3, which is clamped back to 2; a step of -1 from index 0
// stays at 0. If the current path isn't in the set, nothing moves.
void ChangeReview::move(int step) {
    const ChangeSet* set = changeSet();
    const auto at = current();
    if (!set || !at) return;
    for (std::size_t i = 0; i < set->files.size(); ++i) {
        if (set->files[i].path != *at) continue;
        const auto last = static_cast<std::ptrdiff_t>(set->files.size()) - 1;
        // The sum is done in a signed type because stepping back from index 0 in size_t would wrap
        // to a huge number and be clamped to the last file.
        const auto next = std::clamp(static_cast<std::ptrdiff_t>(i) + step, std::ptrdiff_t{0}, last);
        selected_ = set->files[static_cast<std::size_t>(next)].path;
        refresh();
        return;
    }
}

// Asks the owner to close the page by sending an empty target; the widget doesn't remove itself.
void ChangeReview::close() {
    if (context_.review) context_.review(std::nullopt);
}

void ChangeReview::undo() {
    run(true);
}

void ChangeReview::redo() {
    run(false);
}

void ChangeReview::run(bool isUndo) {
    *problem_ = std::nullopt;
    // Takes the old failure row away before the new attempt starts, even when there is no hub to
    // ask.
    refresh();
    if (!context_.hub) return;
    auto alive = life_.watch();
    auto done = [this, alive](std::optional<std::string> error) {
        // The lifetime check has to come before any use of a member, since the page may have been
        // destroyed while the hub was working. A success needs nothing here, because the header is
        // redrawn through the hub's observers.
        if (!error || alive.isOver()) return;
        *problem_ = *error;
        refresh();
    };
    if (isUndo) context_.hub->undoChanges(review_.turnID, review_.threadID, done);
    else context_.hub->redoChanges(review_.turnID, review_.threadID, done);
}

// Moves the page between two states: a lone message when the set or its thread can't be found, or
// a header above a body. It can be called at any time and as often as needed.
void ChangeReview::refresh() {
    const ChangeSet* set = changeSet();
    const AgentThread* thread = context_.hub ? context_.hub->thread(review_.threadID) : nullptr;
    const bool missing = !set || !thread;
    if (missing) {
        // The message is already up, so repeated hub changes don't build it again.
        if (missing_ && get_first_child()) return;
        missing_ = true;
        while (auto* child = get_first_child()) remove(*child);
        // Removing the children releases the managed widgets, so the pointers into them are
        // cleared. Null header_ and body_ also make the next refresh with a set build both from
        // nothing.
        header_ = nullptr;
        body_ = nullptr;
        diffPane_ = diffCard_ = nullptr;
        action_ = nullptr;
        rows_.clear();
        shownFiles_.reset();
        auto* text = Gtk::make_managed<Gtk::Label>("These changes are no longer in this thread.");
        text->add_css_class("missing");
        text->set_vexpand(true);
        text->set_hexpand(true);
        append(*text);
        return;
    }
    if (missing_) {
        while (auto* child = get_first_child()) remove(*child);
        missing_ = false;
    }
    // The header is rebuilt on each refresh because its title, counts, button, spinner and problem
    // row depend on state that can change while the files stay the same.
    auto* fresh = header(*set, *thread);
    if (header_) {
        // The new header goes in next to the old one before that is removed, which keeps it above
        // the body.
        insert_child_after(*fresh, *header_);
        remove(*header_);
    } else {
        prepend(*fresh);
    }
    header_ = fresh;

    // An undo that only sets undoneAt leaves the files equal, so the body and its scroll position
    // are kept.
    if (!body_ || shownFiles_ != set->files || shownCurrent_ != current()) buildBody(*set);
    // Set outside buildBody() because a kept body may have been built before the undo or redo.
    if (diffCard_) diffCard_->set_opacity(set->undoneAt ? 0.5 : 1);
}

// Called only from refresh() once the set and thread are found, which needs a hub; that is why
// context_.hub is dereferenced below without a test.
Gtk::Widget* ChangeReview::header(const ChangeSet& set, const AgentThread& thread) {
    const bool undone = set.undoneAt.has_value();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    box->add_css_class("review-header");
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    bar->add_css_class("bar");

    auto* back = Gtk::make_managed<Gtk::Button>();
    back->add_css_class("vesk-review-back");
    back->set_focus_on_click(false);
    auto* backLabel = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
    backLabel->append(*change_parts::symbol("chevron.left", 11));
    backLabel->append(*Gtk::make_managed<Gtk::Label>("Thread"));
    back->set_child(*backLabel);
    back->set_valign(Gtk::Align::CENTER);
    back->signal_clicked().connect([this] { close(); });
    bar->append(*back);

    title_ = change_texts::title(set.files.size(), undone);
    auto* title = Gtk::make_managed<Gtk::Label>(title_);
    title->add_css_class("title");
    bar->append(*title);
    bar->append(*change_parts::counts(set.additions, set.deletions, undone, 5));
    // With a destination "main" and a thread "Fix tests" this reads "· main · Fix tests"; without
    // a name callback it reads "· Fix tests".
    std::string place = "\u00B7 ";
    if (context_.destinationName) place += context_.destinationName(thread) + " \u00B7 ";
    place += thread.title;
    auto* where = Gtk::make_managed<Gtk::Label>(place);
    where->add_css_class("place");
    where->set_single_line_mode(true);
    where->set_ellipsize(Pango::EllipsizeMode::END);
    bar->append(*where);
    bar->append(*spacer(8));

    const AgentHub& hub = *context_.hub;
    // Stays null while this turn is being undone, since the spinner takes the button's place and
    // the old button goes with the old header.
    action_ = nullptr;
    if (hub.undoingTurnIDs.get().contains(review_.turnID)) {
        auto* spinner = Gtk::make_managed<Spinner>(12, false, true);
        spinner->set_valign(Gtk::Align::CENTER);
        bar->append(*spinner);
    } else {
        const VeskButtonStyle quiet{VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::small};
        action_ = undone ? vesk_controls::button({"Redo", "arrow.uturn.forward", {}}, quiet)
                         : vesk_controls::button({"Undo", "arrow.uturn.backward", {}}, quiet);
        action_->set_sensitive(!hub.busyThreadIDs.get().contains(review_.threadID));
        action_->set_valign(Gtk::Align::CENTER);
        action_->set_focus_on_click(false);
        // undone is captured by value, so a click does what the button's label says; a later
        // change of state comes with a new header and a new button.
        action_->signal_clicked().connect([this, undone] { undone ? redo() : undo(); });
        bar->append(*action_);
    }
    auto* done = vesk_controls::button({"Done", {}, {}}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
    done->set_valign(Gtk::Align::CENTER);
    done->set_focus_on_click(false);
    done->signal_clicked().connect([this] { close(); });
    bar->append(*done);
    box->append(*bar);

    if (*problem_) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
        row->add_css_class("vesk-review-problem");
        row->append(*change_parts::symbol("exclamationmark.circle", 12.5));
        auto* text = Gtk::make_managed<Gtk::Label>(**problem_);
        text->set_wrap(true);
        text->set_xalign(0);
        text->set_hexpand(true);
        row->append(*text);
        box->append(*row);
    }
    return box;
}

// Records the files and path it was built from, which refresh() compares on its next call. The row
// and diff pointers are cleared first because they lead into the body just removed.
void ChangeReview::buildBody(const ChangeSet& set) {
    if (body_) remove(*body_);
    rows_.clear();
    diffPane_ = diffCard_ = nullptr;
    shownFiles_ = set.files;
    shownCurrent_ = current();
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    body_->set_vexpand(true);

    auto* list = Gtk::make_managed<Gtk::ScrolledWindow>();
    list->add_css_class("vesk-review-files");
    list->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    list->set_size_request(260, -1);
    list->set_hexpand(false);
    auto* files = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    files->set_margin(8);
    const ChangeSet::File* currentFile = nullptr;
    for (const auto& file : set.files) {
        const bool isCurrent = shownCurrent_ == file.path;
        // Points into set.files, so it is used only within this call. If a path occurs twice, the
        // first entry supplies the diff.
        if (isCurrent && !currentFile) currentFile = &file;
        auto* button = fileButton(file, isCurrent);
        rows_.emplace_back(file.path, button);
        files->append(*button);
    }
    list->set_child(*files);
    body_->append(*list);

    // An empty set or a path that isn't in it leaves the list alone on the page, with diffPane_
    // and diffCard_ null.
    if (currentFile) {
        auto* pane = Gtk::make_managed<Gtk::ScrolledWindow>();
        pane->set_hexpand(true);
        pane->set_vexpand(true);
        pane->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
        auto* card = diffCard_ = diffCard(set, *currentFile);
        card->set_margin(20);
        card->set_valign(Gtk::Align::START);
        pane->set_child(*card);
        diffPane_ = pane;
        body_->append(*pane);
    }
    append(*body_);
}

// Builds a row with the file name above and the folder, status and counts below. The tooltip
// carries the full path, since both labels may be shortened.
Gtk::Button* ChangeReview::fileButton(const ChangeSet::File& file, bool isCurrent) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add_css_class("vesk-review-file");
    if (isCurrent) {
        button->add_css_class("current");
        button->add_css_class("vesk-elevation-e1");
    }
    button->set_focus_on_click(false);
    button->set_tooltip_text(file.path);
    auto [folder, name] = PathLabel::split(file.path);
    auto* label = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 3);
    auto* nameLabel = Gtk::make_managed<Gtk::Label>(name);
    nameLabel->add_css_class("name");
    if (isCurrent) nameLabel->add_css_class("current-name");
    nameLabel->set_xalign(0);
    nameLabel->set_single_line_mode(true);
    nameLabel->set_ellipsize(Pango::EllipsizeMode::END);
    label->append(*nameLabel);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    auto* folderLabel = Gtk::make_managed<Gtk::Label>(folder);
    folderLabel->add_css_class("folder");
    folderLabel->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    folderLabel->set_xalign(0);
    line->append(*folderLabel);
    line->append(*spacer(4));
    if (auto word = statusWord(file.status); !word.empty()) {
        auto* status = Gtk::make_managed<Gtk::Label>(word);
        status->add_css_class("status");
        line->append(*status);
    }
    line->append(*Gtk::make_managed<DiffStatView>(file.additions, file.deletions));
    label->append(*line);
    button->set_child(*label);
    accessibility::label(*button, file.path + ", " + std::to_string(file.additions) + " added, " +
                                      std::to_string(file.deletions) + " removed");
    // The path is copied because the handler outlives the file reference. Changing selected_ makes
    // current() differ from shownCurrent_, so this refresh() rebuilds the body with the new row
    // marked.
    button->signal_clicked().connect([this, path = file.path] {
        selected_ = path;
        refresh();
    });
    return button;
}

Gtk::Widget* ChangeReview::diffCard(const ChangeSet& set, const ChangeSet::File& file) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    card->add_css_class("vesk-review-diff-card");
    card->add_css_class("vesk-elevation-e1");
    card->set_overflow(Gtk::Overflow::HIDDEN);
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    head->add_css_class("file-header");
    head->append(*Gtk::make_managed<PathLabel>(file.path, 12));
    head->append(*spacer(8));
    head->append(*change_parts::counts(file.additions, file.deletions, false, 8));
    head->append(*Gtk::make_managed<DiffStatView>(file.additions, file.deletions));
    card->append(*head);
    // Passes no line cap, unlike the card in the thread. The key is made from the set id and path
    // just as ChangeSetView makes it, so both views share a file's open hunks when they are given
    // the same expandedHunks. Without that store, only the file header is shown.
    if (context_.expandedHunks)
        card->append(*Gtk::make_managed<FileDiffView>(file, change_texts::expansionKey(set.id, file.path),
                                                      *context_.expandedHunks, std::nullopt));
    return card;
}

}  // namespace vesk
