/*
 * Lists one project's threads and sessions between a fixed button and a footer. Each change in the
 * hub, the library or the tray runs rebuild(), which drops the rows and makes them again from
 * ThreadList's sections; only the one-second timers of running rows edit a label in place. Row
 * buttons and timers therefore last until the next rebuild and must not be kept beyond it. A click
 * goes to activate(), which writes the choice to the navigator; the highlight here changes only
 * through setSelected().
 */
#include "ui/threads/thread_list_column.h"

#include <glib.h>
#include <gtkmm/scrolledwindow.h>

#include "core/atwork/at_work.h"
#include "core/base/next_turn.h"
#include "core/projects/project_library.h"
#include "core/threads/agent_hub.h"
#include "core/threads/threads_navigator.h"
#include "core/wording/path_format.h"
#include "core/workspace/threads_workspace.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/children.h"
#include "ui/design/controls.h"
#include "ui/threads/thread_widgets.h"

namespace vesk {

namespace tw = thread_widgets;
using Mark = ThreadList::Mark;

namespace {

// A project's id is compared with its path. The result points into the library's list, so it is
// for use at once and not for keeping; null means the library doesn't hold the project.
const AgentProject* findProject(ThreadsWorkspace& workspace, const std::string& projectID) {
    for (const auto& project : workspace.projectLibrary().projects.get()) {
        if (project.path == projectID) return &project;
    }
    return nullptr;
}

// Null for Mark::none, in which case the caller adds no widget and the text starts the line.
Gtk::Widget* markView(Mark mark) {
    auto dot = [](const char* kind) {
        auto* made = tw::box(Gtk::Orientation::HORIZONTAL, 0, {"mark", kind});
        made->set_size_request(7, 7);
        made->set_valign(Gtk::Align::CENTER);
        return made;
    };
    switch (mark) {
        case Mark::none: return nullptr;
        case Mark::activity: return Gtk::make_managed<ActivityGlyph>(11, false);
        case Mark::quietRing: return dot("ring");
        case Mark::ok: return dot("ok");
        case Mark::needsYou: return dot("needs-you");
        case Mark::bad: return dot("bad");
        case Mark::undone: return tw::symbol("arrow.uturn.backward", 9.5);
    }
    return nullptr;
}

}  // namespace

ThreadListColumn::ThreadListColumn(std::string projectID, std::optional<std::string> selected, ThreadContext context,
                                   AtWorkModel* tray)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), projectID_(std::move(projectID)), selected_(std::move(selected)),
      context_(std::move(context)), tray_(tray) {
    add_css_class("vesk-thread-list");
    add_css_class("hairline-end");
    set_size_request(kWidth, -1);
    set_hexpand(false);

    auto* newThread = vesk_controls::button(VeskButtonLabel{"New thread", std::string("plus"), std::nullopt},
                                            VeskButtonStyle{VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::regular});
    // A click leaves the keyboard focus where it was; the button can still be reached by keyboard.
    newThread->set_focus_on_click(false);
    newThread->set_margin_start(12);
    newThread->set_margin_end(12);
    newThread->set_margin_top(12);
    newThread->set_margin_bottom(12);
    newThread->signal_clicked().connect([this] {
        // A page with the project but no thread id stands for a thread yet to be started.
        if (context_.workspace)
            context_.workspace->threadsNavigator().fullThread.set(
                ThreadsNavigator::FullThread{projectID_, std::nullopt});
    });
    append(*newThread);

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    // No sideways scrolling: rows have to fit the column's width, and only the list scrolls while
    // the button and footer stay put.
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller->set_vexpand(true);
    list_.set_margin_start(8);
    list_.set_margin_end(8);
    list_.set_margin_bottom(12);
    scroller->set_child(list_);
    append(*scroller);

    footer_.add_css_class("hairline-top");
    footer_.set_margin_start(0);
    append(footer_);

    if (context_.workspace) {
        AgentHub& hub = context_.workspace->hub();
        // Threads, busy ids and projects can each move a row to another section or change the
        // footer, so all three lead to a full rebuild.
        for (auto* signal : {&hub.threads.changed(), &hub.busyThreadIDs.changed(),
                             &context_.workspace->projectLibrary().projects.changed()}) {
            observations_ += signal->connect([this] { rebuild(); });
        }
    }
    if (tray_) observations_ += tray_->rows.observe([this] { rebuild(); });
    rebuild();
}

void ThreadListColumn::stopObserving() {
    // Both must go before the widgets do: the observations call rebuild() on this column and the
    // timers write to its labels.
    observations_.cut();
    timers_.cut();
}

void ThreadListColumn::setSelected(std::optional<std::string> selected) {
    // Setting the same selection again returns early, so the rows and their timers aren't remade
    // for nothing.
    if (selected == selected_) return;
    selected_ = std::move(selected);
    rebuild();
}

// The button is valid until the next rebuild; null when no row has that id.
Gtk::Button* ThreadListColumn::row(const std::string& entryID) const {
    for (const auto& [id, button] : rows_) {
        if (id == entryID) return button;
    }
    return nullptr;
}

void ThreadListColumn::rebuild() {
    // The timers hold bare pointers to labels in list_, so they stop before the clear below
    // destroys those labels. rows_ is emptied first for the same reason.
    timers_.cut();
    rows_.clear();
    tw::clear(list_);
    tw::clear(footer_);
    if (!context_.workspace) return;
    ThreadsWorkspace& workspace = *context_.workspace;
    AgentHub& hub = workspace.hub();
    const AgentProject* project = findProject(workspace, projectID_);
    // projectOf keeps a reference to the workspace, which is fine only because the sources are
    // used within this call.
    ThreadList::Sources sources{
        hub.threads.get(), hub.busyThreadIDs.get(), {}, [&workspace](const std::string& folder) {
            return workspace.projectLibrary().projectID(folder);
        }};
    // Stands in when there is no tray, so both arms of the choice below have the same type.
    static const std::vector<AtWorkRow> noTray;
    ThreadList::Sources withTray{sources.threads, sources.busy, tray_ ? tray_->rows.get() : noTray, sources.projectOf};
    sections_ = ThreadList::sections(projectID_, project, withTray);
    for (const auto& section : sections_) {
        auto* heading = tw::label(section.title, {"heading", "ink3"});
        heading->set_margin_start(10);
        heading->set_margin_end(10);
        heading->set_margin_top(10);
        heading->set_margin_bottom(4);
        list_.append(*heading);
        for (const auto& entry : section.entries) list_.append(*rowView(entry));
    }

    auto* path = tw::label(PathFormat::shortened(projectID_, g_get_home_dir()), {"footer-path", "ink3"});
    path->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    // The number comes from ThreadList::threads() and not from the rows built above, which can
    // also be sessions without a thread.
    counts_ = ThreadList::countsLine(static_cast<int>(ThreadList::threads(projectID_, withTray).size()), project,
                                     Calendar::current());
    footer_.append(*path);
    footer_.append(*tw::label(counts_, {"counts", "ink3"}));
    footer_.set_margin_start(14);
    footer_.set_margin_end(14);
    footer_.set_margin_top(10);
    footer_.set_margin_bottom(10);
}

Gtk::Widget* ThreadListColumn::rowView(const ThreadList::Entry& entry) {
    // A row for a session has no thread yet, so it is never marked as selected.
    bool selected = entry.thread && selected_ && entry.thread->id == *selected_;
    auto* column = tw::box(Gtk::Orientation::VERTICAL, 3);
    auto* title = tw::label(entry.title(), {"title", "ink"}, 2);
    if (selected) title->add_css_class("strong");
    column->append(*title);
    auto line = ThreadList::statusLine(entry, now(), Calendar::current());
    // Needing the user outranks running when both are set, so such a row is coloured "needs-you"
    // and not "brass".
    auto* status = tw::box(Gtk::Orientation::HORIZONTAL, 5, {"status", line.needsYou ? "needs-you" : line.running ? "brass" : "ink3"});
    if (Gtk::Widget* mark = markView(line.mark)) status->append(*mark);
    auto* text = tw::label(line.text, {"tnum"});
    status->append(*text);
    column->append(*status);
    if (line.running) {
        // The start is captured and the time worked out from now() on each tick, so a late tick
        // shows the right duration instead of falling behind. The timer lasts until the next
        // rebuild cuts it.
        Date since = entry.status.since;
        timers_ += main_loop::every(std::chrono::seconds(1),
                                    [text, since] { text->set_text(ThreadList::runningText(since, now())); });
    }
    auto* button = tw::plainButton(*column);
    button->add_css_class("vesk-thread-row");
    if (selected) {
        button->add_css_class("selected");
        button->add_css_class("vesk-elevation-e1");
        gtk_accessible_update_state(GTK_ACCESSIBLE(button->gobj()), GTK_ACCESSIBLE_STATE_SELECTED, TRUE, -1);
    }
    // Acts after the click: the rebuild it causes replaces this button.
    button->signal_clicked().connect([workspace = context_.workspace, projectID = projectID_, entry] {
        // Everything is captured by value and nothing through `this`, because the column or the
        // row may be gone when this runs.
        tw::afterClick([workspace, projectID, entry] {
            if (workspace) activate(*workspace, projectID, entry);
        });
    });
    rows_.push_back({entry.id(), button});
    return button;
}

// Static so that it doesn't depend on the column that was clicked. An entry without a thread must
// carry a session, which is read unchecked below.
void ThreadListColumn::activate(ThreadsWorkspace& workspace, const std::string& projectID,
                                const ThreadList::Entry& entry) {
    std::string threadID;
    if (entry.thread) {
        threadID = entry.thread->id;
    } else {
        const AgentProject* project = findProject(workspace, projectID);
        // Opening the session gives the thread id the page needs, so it comes before the navigator
        // is set. The hub's change may rebuild the list meanwhile, and `entry` outlasts that
        // because the click's handler holds its own copy.
        threadID = workspace.hub().open(*entry.session, project ? project->path : projectID);
    }
    workspace.threadsNavigator().fullThread.set(ThreadsNavigator::FullThread{projectID, threadID});
}

}  // namespace vesk
