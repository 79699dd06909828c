/*
 * Shows one turn's change set as a card with a header, a failure banner and a row per file that
 * opens to its diff. New data comes in through setChangeSet(), which rebuilds the rows only if the
 * files or the set id changed, then redraws the header and fades between the normal and undone
 * looks. Undo and redo go to the hub, whose callbacks hold only weak pointers to the card's
 * problem text and redraw function, so they may finish after the card is gone. Open files are
 * tracked by path in openFiles_ and written to the context's store, from which a new card reads
 * them back.
 */
#include "ui/changes/change_set_view.h"

#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/popovermenu.h>

#include "core/base/identifiers.h"
#include "core/threads/agent_hub.h"
#include "core/toasts/toast_center.h"
#include "ui/changes/change_parts.h"
#include "ui/changes/changes_styles.h"
#include "ui/changes/diff_stat_view.h"
#include "ui/changes/file_diff_view.h"
#include "ui/changes/path_label.h"
#include "ui/design/accessibility.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/design/live_view.h"
#include "ui/design/metrics.h"
#include "ui/design/text_scale.h"

namespace vesk {
namespace {

using ProblemSlot = std::weak_ptr<std::optional<std::string>>;
using ProblemWatch = std::weak_ptr<std::function<void()>>;

// A failure lands in the card's banner while the card is still there.
AgentHub::Completion reportTo(ProblemSlot slot, ProblemWatch watch, std::function<void()> succeeded = {}) {
    // Success is handled before the slot is locked, so succeeded runs even if the card has gone.
    // An error with no card left to show it is dropped.
    return [slot, watch, succeeded](std::optional<std::string> error) {
        if (!error) {
            if (succeeded) succeeded();
            return;
        }
        auto problem = slot.lock();
        if (!problem) return;
        *problem = *error;
        // Tests both the pointer and the function inside it, because the card's destructor empties
        // the function and a lock held elsewhere could keep the pointer alive.
        if (auto changed = watch.lock(); changed && *changed) (*changed)();
    };
}

}  // namespace

// The order matters: undoneLook_ and openFiles_ must be set before buildRows(), which reads
// openFiles_ to decide what to open and the fade level to dim those diffs.
ChangeSetView::ChangeSetView(ChangeSet set, std::string turnID, std::string threadID, ChangeViewContext context)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0),
      set_(std::move(set)),
      turnID_(std::move(turnID)),
      threadID_(std::move(threadID)),
      context_(std::move(context)) {
    changes_styles::install();
    add_css_class("vesk-change-card");
    add_css_class("vesk-elevation-e1");
    set_overflow(Gtk::Overflow::HIDDEN);

    header_.add_css_class("header");
    counts_.add_css_class("vesk-change-counts");
    counts_.set_valign(Gtk::Align::CENTER);
    counts_.append(additions_);
    counts_.append(deletions_);
    // Starts at the end value, so a card created for a set already undone appears dimmed at once
    // instead of fading.
    undoneLook_ = VeskFade(undone() ? 1 : 0);
    showCounts(false);
    title_.add_css_class("title");
    title_.set_single_line_mode(true);
    title_.set_ellipsize(Pango::EllipsizeMode::END);  // the header fits the narrowest panel
    append(header_);

    banner_.add_css_class("vesk-change-banner");
    auto* mark = change_parts::symbol("exclamationmark.circle", 11.5);
    mark->set_valign(Gtk::Align::START);
    banner_.append(*mark);
    bannerText_.set_wrap(true);
    bannerText_.set_xalign(0);
    bannerText_.set_hexpand(true);
    banner_.append(bannerText_);
    append(banner_);
    append(rows_);

    // Brings back the files the user left open. The store is keyed by set id and path, so the same
    // path in another set has its own state.
    if (context_.fileExpansion) {
        for (const auto& file : set_.files) {
            auto found = context_.fileExpansion->find(change_texts::expansionKey(set_.id, file.path));
            if (found != context_.fileExpansion->end() && found->second) openFiles_.insert(file.path);
        }
        // The first file opens by default if it has a patch, but only while the store has no entry
        // for it. Once the user closes it, toggle() stores false and it stays closed in later
        // cards.
        if (!set_.files.empty() && set_.files[0].patch &&
            !context_.fileExpansion->contains(change_texts::expansionKey(set_.id, set_.files[0].path)))
            openFiles_.insert(set_.files[0].path);
    }

    *problemChanged_ = [this] { refresh(); };
    if (context_.hub) {
        auto header = [this] { refresh(); };
        observations_ += context_.hub->undoingTurnIDs.observe(header);
        observations_ += context_.hub->busyThreadIDs.observe(header);
        observations_ += context_.hub->threads.observe([this] {
            // When the hub no longer has the set, the card goes on showing the last one it was
            // given.
            if (const ChangeSet* current = currentChangeSet(*context_.hub, threadID_, turnID_)) setChangeSet(*current);
        });
    }
    buildRows();
    refresh();
}

void ChangeSetView::stopUndoneTick() { undoneTick_.stop(); }

// Callbacks that outlive the card find an empty function and skip the redraw; cutting the
// observations does the same for the hub's observers.
ChangeSetView::~ChangeSetView() {
    *problemChanged_ = nullptr;
    observations_.cut();
}

// Takes a newer state of the set. Equal data returns early, which matters because the threads
// observer calls this for changes that may have nothing to do with this card.
void ChangeSetView::setChangeSet(const ChangeSet& set) {
    if (set == set_) return;
    // Has to be worked out before set_ is overwritten. A plain undo keeps the files and id, so the
    // rows and their open diffs stay and are only dimmed.
    const bool sameFiles = set.files == set_.files && set.id == set_.id;
    set_ = set;
    if (!sameFiles) buildRows();
    refresh();
    showCounts(sameFiles);
    // Comes after refresh() so that the fade acts on the icon the new header has just created.
    followUndone();
}

// "+12" and "−3": digits roll up as they grow, down after an undo; struck through while undone.
void ChangeSetView::showCounts(bool animated) {
    const double room = 1000;
    additions_.set("+" + std::to_string(set_.additions), room, animated, undone());
    deletions_.set("\u2212" + std::to_string(set_.deletions), room, animated, undone());
    // Without the undone state nullopt is passed rather than the call being skipped, so that a
    // redo clears the earlier strike.
    for (auto* count : {&additions_, &deletions_})
        count->strike(undone() ? std::optional(VeskColor::Token::ink3) : std::nullopt);
}

// Undoing and redoing swap the icon and title in and dim or restore the open diffs, at once under
// reduced motion.
void ChangeSetView::followUndone() {
    double target = undone() ? 1 : 0;
    // Compares with the fade's target and not its present level, so an update arriving in mid-fade
    // doesn't restart it.
    if (undoneLook_.target() == target) return;
    std::optional<VeskAnimation> swap;
    if (!DesignSystem::shared().reduceMotion()) swap = VeskMotion::swap;
    undoneLook_.set(target, swap, VeskFade::now());
    // The level runs from 0 (normal) to 1 (undone), and the icon and title fade in whichever way
    // it moves. At level 0.25, an undo shows them at 0.25 and a redo at 0.75, while the diffs are
    // at 0.875 either way. icon_ is read on each frame because buildHeader() replaces it.
    auto frame = [this] {
        double level = undoneLevel();
        double arriving = undone() ? level : 1 - level;
        if (icon_) icon_->set_opacity(arriving);
        title_.set_opacity(arriving);
        for (auto& row : rowWidgets_)
            if (auto* child = row.revealer->get_child()) child->set_opacity(1 - 0.5 * level);
    };
    // Applied once straight away, so the new icon and title take their starting opacity before the
    // first tick, or their final one when there is no animation.
    frame();
    whileMoving(*this, undoneTick_, undoneLook_, frame);
}

// The pointer is good until the next buildRows(); null means that no row has this path.
Gtk::Button* ChangeSetView::fileRow(const std::string& path) const {
    for (const auto& row : rowWidgets_)
        if (row.path == path) return row.button;
    return nullptr;
}

// Redraws what depends on hub state and the problem text. The rows are left alone, so open diffs
// aren't disturbed.
void ChangeSetView::refresh() {
    buildHeader();
    banner_.set_visible(problem_->has_value());
    bannerText_.set_text(problem_->value_or(""));
}

// Empties the header and fills it again. title_ and counts_ are members, so they survive being
// removed and are put back; the managed widgets are released, which is why their pointers are
// reset.
void ChangeSetView::buildHeader() {
    while (auto* child = header_.get_first_child()) header_.remove(*child);
    spinner_ = undo_ = redo_ = review_ = nullptr;
    auto* icon = change_parts::symbol(undone() ? "arrow.uturn.backward" : "doc", 12.5);
    icon->add_css_class("icon");
    // Copies the title's opacity so that a header rebuilt in mid-fade doesn't flash a fully
    // visible icon.
    icon->set_opacity(title_.get_opacity());
    icon_ = icon;
    header_.append(*icon);
    title_.set_text(change_texts::title(set_.files.size(), undone()));
    header_.append(title_);
    header_.append(counts_);
    auto* space = Gtk::make_managed<Gtk::Box>();
    // The expanding gap pushes the buttons to the far end and keeps at least 6 pixels clear when
    // space is tight.
    space->set_hexpand(true);
    space->set_size_request(6, -1);
    header_.append(*space);

    const AgentHub* hub = context_.hub;
    const bool busy = hub && hub->busyThreadIDs.get().contains(threadID_);
    // A running undo is tested first, so the spinner replaces both buttons whatever state the set
    // is in.
    if (hub && hub->undoingTurnIDs.get().contains(turnID_)) {
        auto* spinner = Gtk::make_managed<Spinner>(12, false, true);
        spinner->set_margin_start(8);
        spinner->set_margin_end(8);
        spinner->set_valign(Gtk::Align::CENTER);
        spinner_ = spinner;
        header_.append(*spinner);
    } else if (undone()) {
        redo_ = vesk_controls::button({"Redo", "arrow.uturn.forward", {}}, {VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::small});
        redo_->set_sensitive(!busy);
        redo_->signal_clicked().connect([this] { redo(); });
        header_.append(*redo_);
    } else {
        undo_ = vesk_controls::button({"Undo", "arrow.uturn.backward", {}}, {VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::small});
        undo_->set_sensitive(!busy);
        undo_->set_tooltip_text(busy ? "Undo after this task stops" : "Restore these files to how they were before this turn");
        undo_->signal_clicked().connect([this] { undo(); });
        header_.append(*undo_);
    }
    // At most one of the two exists, and neither does while the spinner is shown.
    for (auto* button : {undo_, redo_}) {
        if (button) {
            button->set_valign(Gtk::Align::CENTER);
            button->set_focus_on_click(false);
        }
    }
    review_ = vesk_controls::button({problem_->has_value() ? "Review to undo" : "Review", {}, {}},
                                    {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
    review_->set_valign(Gtk::Align::CENTER);
    review_->set_focus_on_click(false);
    review_->signal_clicked().connect([this] {
        // No path is given, so a ChangeReview opened on this target starts at the set's first
        // file.
        if (context_.review) context_.review(ChangeReviewTarget{threadID_, turnID_, std::nullopt});
    });
    header_.append(*review_);
}

// Makes one entry in rowWidgets_ per file, in the order of set_.files. toggle() uses the same
// index for both, so this order must be kept.
void ChangeSetView::buildRows() {
    while (auto* child = rows_.get_first_child()) rows_.remove(*child);
    rowWidgets_.clear();
    for (const auto& file : set_.files) {
        Row row{file.path};
        auto* wrap = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
        wrap->add_css_class("vesk-change-row-wrap");
        row.button = fileRowButton(file);
        wrap->append(*row.button);
        rows_.append(*wrap);
        row.revealer = Gtk::make_managed<Gtk::Revealer>();
        row.revealer->set_transition_type(Gtk::RevealerTransitionType::SLIDE_DOWN);
        rows_.append(*row.revealer);
        rowWidgets_.push_back(row);
        // openFiles_ outlives the row widgets, so files that were open before a rebuild open
        // again.
        if (openFiles_.contains(file.path)) {
            showDiff(rowWidgets_.back(), file);
            rowWidgets_.back().revealer->set_reveal_child(true);
        }
    }
}

// Builds the clickable line for a file together with its context menu. The diff itself goes in the
// revealer that buildRows() places below.
Gtk::Button* ChangeSetView::fileRowButton(const ChangeSet::File& file) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add_css_class("vesk-change-row");
    button->set_focus_on_click(false);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
    // Must remain the first child of the line, because toggle() finds it by that position.
    auto* chevron = change_parts::symbol(openFiles_.contains(file.path) ? "chevron.down" : "chevron.right", 9.5);
    chevron->add_css_class("chevron");
    // A fixed width keeps the path from shifting when the icon changes between right and down.
    chevron->set_size_request(11, -1);
    line->append(*chevron);
    line->append(*Gtk::make_managed<PathLabel>(file.path, 11.5));
    auto* space = Gtk::make_managed<Gtk::Box>();
    space->set_hexpand(true);
    space->set_size_request(6, -1);
    line->append(*space);
    if (file.binary) {
        auto* binary = Gtk::make_managed<Gtk::Label>("Binary");
        binary->add_css_class("binary");
        line->append(*binary);
    } else {
        line->append(*change_parts::counts(file.additions, file.deletions, false, 4));
        line->append(*Gtk::make_managed<DiffStatView>(file.additions, file.deletions));
    }
    button->set_child(*line);
    button->set_tooltip_text(file.path);
    accessibility::label(*button, file.path + ", " + std::to_string(file.additions) + " added, " +
                                      std::to_string(file.deletions) + " removed");
    // The handlers below keep their own copy, because set_ can be replaced while the button
    // exists.
    const std::string path = file.path;
    button->signal_clicked().connect([this, path] { toggle(path); });

    auto actions = Gio::SimpleActionGroup::create();
    actions->add_action("copy", [this, path] { copyPath(path); });
    actions->add_action("review", [this, path] { reviewFile(path); });
    // The menu's "row." actions are looked up through the popover's parent, so each menu acts on
    // its own button's path.
    button->insert_action_group("row", actions);
    auto menu = Gio::Menu::create();
    menu->append("Copy Path", "row.copy");
    menu->append("Review", "row.review");
    auto* popover = Gtk::make_managed<Gtk::PopoverMenu>(menu);
    popover->set_parent(*button);
    popover->set_has_arrow(false);
    auto click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_SECONDARY);
    click->signal_pressed().connect([popover](int, double x, double y) {
        // A one-pixel rectangle at the click makes the menu open at the pointer instead of at the
        // middle of the row.
        popover->set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 1, 1));
        popover->popup();
    });
    button->add_controller(click);
    // A popover attached with set_parent isn't released by the button, so it has to be detached by
    // hand when the button goes.
    button->signal_destroy().connect([popover] { popover->unparent(); });
    return button;
}

// Builds the diff the first time a file is opened and keeps it in the revealer, so opening the
// file again reuses it. With no expandedHunks store the revealer stays empty.
void ChangeSetView::showDiff(Row& row, const ChangeSet::File& file) {
    if (row.revealer->get_child() || !context_.expandedHunks) return;
    auto* diff = Gtk::make_managed<FileDiffView>(file, change_texts::expansionKey(set_.id, file.path),
                                                 *context_.expandedHunks, kLineCap);
    // A diff opened in an undone set starts at the dimmed level, 0.5 once the fade is over, to
    // match those already open.
    diff->set_opacity(1 - 0.5 * undoneLevel());
    row.revealer->set_child(*diff);
}

// open holds the state before the click, so the new state is !open throughout. The choice goes
// into the context's store as well as openFiles_, which lets a later card restore it.
void ChangeSetView::toggle(const std::string& path) {
    const bool open = openFiles_.contains(path);
    if (context_.fileExpansion) (*context_.fileExpansion)[change_texts::expansionKey(set_.id, path)] = !open;
    if (open) openFiles_.erase(path);
    else openFiles_.insert(path);
    for (std::size_t i = 0; i < rowWidgets_.size(); ++i) {
        Row& row = rowWidgets_[i];
        if (row.path != path) continue;
        const bool reduce = DesignSystem::shared().reduceMotion();
        // The revealer takes milliseconds, so a settling time of 0.25 becomes 250; under reduced
        // motion 0 makes the change immediate.
        row.revealer->set_transition_duration(reduce ? 0 : static_cast<guint>(VeskMotion::disclose.settlingTime() * 1000));
        // The diff has to exist before the reveal starts, or there would be nothing to slide in.
        // On closing it stays in place so that it can slide away.
        if (!open) showDiff(row, set_.files[i]);
        row.revealer->set_reveal_child(!open);
        // Depends on the layout made in fileRowButton(): the button holds a box whose first child
        // is the chevron. If that changes, the casts give null and the icon is silently left as it
        // was.
        if (auto* line = dynamic_cast<Gtk::Box*>(row.button->get_child())) {
            if (auto* chevron = dynamic_cast<Gtk::Image*>(line->get_first_child()))
                change_parts::setSymbol(*chevron, open ? "chevron.right" : "chevron.down", 9.5);
        }
    }
}

void ChangeSetView::reviewFile(const std::string& path) {
    if (context_.review) context_.review(ChangeReviewTarget{threadID_, turnID_, path});
}

void ChangeSetView::copyPath(const std::string& path) {
    get_clipboard()->set_text(path);
}

void ChangeSetView::undo() {
    run(true);
}

void ChangeSetView::redo() {
    run(false);
}

// Clears the previous failure first, then asks the hub. Only an undo passes a success step, which
// offers Redo in a toast; a redo reports nothing but failures.
void ChangeSetView::run(bool isUndo) {
    *problem_ = std::nullopt;
    refresh();
    AgentHub* hub = context_.hub;
    if (!hub) return;
    ProblemSlot slot = problem_;
    ProblemWatch watch = problemChanged_;
    if (!isUndo) {
        hub->redoChanges(turnID_, threadID_, reportTo(slot, watch));
        return;
    }
    // These are copied into locals because the lambdas below capture by value and may run after
    // the card is gone. Naming a member inside them would capture this instead.
    const std::size_t files = set_.files.size();
    ToastCenter* toasts = context_.toasts;
    std::string turnID = turnID_, threadID = threadID_;
    hub->undoChanges(turnID_, threadID_, reportTo(slot, watch, [=] {
        // Without a toast centre the undo still takes place, just with no message.
        if (!toasts) return;
        ToastCenter::Toast toast;
        toast.id = newUUID();
        toast.kind = ToastCenter::Kind::undo;
        toast.icon = ToastCenter::Icon::symbol("arrow.uturn.backward");
        toast.text = "Changes to " + change_texts::count(files) + " undone";
        toast.actionTitle = "Redo";
        // The card may be gone by then: the hub is asked all the same.
        toast.action = [=] {
            // Does what run() does for a card that still exists: an old failure is wiped and the
            // card redrawn before the redo starts.
            if (auto problem = slot.lock()) *problem = std::nullopt;
            if (auto changed = watch.lock(); changed && *changed) (*changed)();
            hub->redoChanges(turnID, threadID, reportTo(slot, watch));
        };
        toasts->show(std::move(toast));
    }));
}

}  // namespace vesk
