/*
 * Shows the library's projects as clickable rows and builds all of them again whenever the
 * library's list changes. The constructor subscribes and then fills the rows once through
 * rebuild(). A click opens the project's full page with no thread chosen.
 */
#include "ui/threads/projects_list.h"

#include <glib.h>
#include <gtkmm/scrolledwindow.h>

#include "core/seals/seal_assignment.h"
#include "core/wording/path_format.h"
#include "core/workspace/workspace_model.h"
#include "ui/design/children.h"
#include "ui/design/seal_view.h"
#include "ui/threads/thread_widgets.h"
#include "ui/threads/threads_styles.h"

namespace vesk {

namespace tw = thread_widgets;

ProjectsList::ProjectsList(ThreadContext context) : Gtk::Box(Gtk::Orientation::VERTICAL, 12), context_(std::move(context)) {
    threads_styles::install();
    add_css_class("vesk-threads");
    add_css_class("vesk-projects-list");
    // The subscription's callback captures this, so it is dropped when the widget is destroyed as
    // well as in the destructor. stopObserving() empties its list, so a second call finds nothing
    // to do.
    children::releaseOnDestroy(*this, [this] { stopObserving(); });
    set_hexpand(true);
    set_vexpand(true);
    append(*tw::label("Projects", {"headline", "ink"}));
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller->set_vexpand(true);
    scroller->set_child(rows_);
    append(*scroller);
    if (context_.workspace) {
        observations_.push_back(context_.workspace->library->projects.observe([this] { rebuild(); }));
    }
    rebuild();
}

ProjectsList::~ProjectsList() { stopObserving(); }

void ProjectsList::stopObserving() {
    for (auto& each : observations_) each.disconnect();
    observations_.clear();
}

// Old rows are cleared before the workspace check, so without a workspace only the headline
// remains.
void ProjectsList::rebuild() {
    tw::clear(rows_);
    if (!context_.workspace) return;
    for (const auto& project : context_.workspace->library->projects.get()) {
        auto* row = tw::box(Gtk::Orientation::HORIZONTAL, 10);
        seal_view::Options seal;
        seal.monogram = seal_assignment::monogram(project.name, {});
        seal.size = 22;
        auto* mark = Gtk::make_managed<Seal>(seal_pigment::hashed(project.path), seal);
        mark->set_valign(Gtk::Align::CENTER);
        row->append(*mark);
        auto* text = tw::box(Gtk::Orientation::VERTICAL, 2);
        text->append(*tw::label(project.name, {"name", "ink"}));
        auto* path = tw::label(PathFormat::shortened(project.path, g_get_home_dir()), {"path", "ink3"});
        // Cutting in the middle keeps both the start of the path and its last folder readable.
        path->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
        text->append(*path);
        row->append(*text);
        auto* button = tw::plainButton(*row, project.name);
        button->add_css_class("vesk-project-row");
        // The handler copies the context and the path, because the loop's project reference does
        // not last until a click and a rebuild may remove the row.
        button->signal_clicked().connect([context = context_, path = project.path] {
            tw::afterClick([context, path] {
                if (context.workspace && context.browser) context.workspace->threadsUI.openFullThread(std::nullopt, path, *context.browser);
            });
        });
        rows_.append(*button);
    }
}

}  // namespace vesk
