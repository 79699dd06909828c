/*
 * Shows a searchable list of projects and hands the chosen one to the model. Each edit of the
 * search text resets the highlight and rebuilds the rows. rebuild() keeps flat_ and rowWidgets_
 * parallel, so one index names both a project and its row; hover, arrow keys, clicks and Enter all
 * depend on that. Focus stays in the search field, and the highlight is a CSS class rather than a
 * list selection.
 */
#include "ui/composer/project_picker.h"

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/label.h>

#include "core/base/next_turn.h"
#include "core/composer/composer_model.h"
#include "core/composer/composer_workspace.h"
#include "core/wording/path_format.h"
#include "ui/composer/route_views.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/after_frame.h"
#include "ui/design/controls.h"
#include "ui/design/seal_view.h"
#include "ui/design/text_scale.h"

namespace vesk {
namespace {

using namespace composer_views;

}  // namespace

ProjectPicker::ProjectPicker(ComposerModel& model, ComposerWorkspace& workspace)
    : Gtk::Box(Gtk::Orientation::VERTICAL), model_(model), workspace_(workspace) {
    add_css_class("vesk-picker");
    set_size_request(static_cast<int>(width), -1);
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
    accessibility::label(*this, "Choose a project");
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    header->add_css_class("vesk-picker-header");
    header->append(*symbol("magnifyingglass", 12));
    search_.set_placeholder_text("Find a project");
    search_.set_hexpand(true);
    search_.set_valign(Gtk::Align::CENTER);
    accessibility::label(search_, "Find a project");
    header->append(search_);
    append(*header);
    append(body_);
    auto keys = Gtk::EventControllerKey::create();
    // Capture lets the picker take the arrows, Enter and Escape before the text field handles them
    // itself.
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(sigc::mem_fun(*this, &ProjectPicker::onKey), false);
    search_.add_controller(keys);
    search_.signal_changed().connect([this] {
        highlighted_ = 0;
        rebuild();
    });
    rebuild();
    // The picker is not in a window yet while it is being constructed, so focus can only be taken
    // later.
    main_loop::soon(life_, [this] { search_.grab_focus(); });
}

// Offers only projects whose path is among the available ids. A project counts as at work when a
// busy thread of the project kind resolves to its id; threads whose path matches no project are
// left out.
std::vector<ProjectPickerSections::Section> ProjectPicker::sections() const {
    std::vector<AgentProject> projects;
    std::set<std::string> atWork;
    const auto& available = workspace_.projectLibrary.availableProjectIDs.get();
    for (const auto& project : workspace_.projectLibrary.projects.get())
        if (available.contains(project.path)) projects.push_back(project);
    for (const auto& thread : workspace_.hub.threads.get()) {
        if (!workspace_.hub.busyThreadIDs.get().contains(thread.id) || thread.kind != AgentThread::Kind::project)
            continue;
        if (auto id = workspace_.projectLibrary.projectID(thread.projectPath)) atWork.insert(*id);
    }
    std::vector<AgentProject> suggested;
    for (const auto& candidate : model_.candidates.get()) suggested.push_back(candidate.project);
    return ProjectPickerSections::make(search_.get_text().raw(), projects, atWork, model_.recentProjects(), suggested,
                                       model_.anywhereProject());
}

void ProjectPicker::rebuild() {
    while (auto* child = body_.get_first_child()) body_.remove(*child);
    rowWidgets_.clear();
    auto made = sections();
    flat_ = ProjectPickerSections::flat(made);
    // Fetched before any row is made, since rowView() takes each seal's pigment and monogram from
    // it.
    book_ = workspace_.actions.projectSeals();
    std::string query = search_.get_text();
    bool onlyAnywhere = query.empty();
    for (const auto& section : made) onlyAnywhere = onlyAnywhere && section.title.empty();
    list_ = Gtk::make_managed<Gtk::ListBox>();
    list_->set_selection_mode(Gtk::SelectionMode::NONE);
    list_->signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        // get_index() also counts section heads, so the row is looked up in rowWidgets_ instead.
        // With the rows head, A, B, head, C, the list index of C is 4, but its place in
        // rowWidgets_ and flat_ is 2.
        int index = row->get_index();
        for (std::size_t i = 0; i < rowWidgets_.size(); ++i)
            if (rowWidgets_[i] == row) index = static_cast<int>(i);
        if (index >= 0 && index < static_cast<int>(flat_.size())) model_.choose(flat_[index]);
    });
    // Taken when a search finds nothing, or when there is no query and no section has a title. In
    // the second case the first project, if there is one, is still listed under the message.
    if (made.empty() || onlyAnywhere) {
        auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
        empty->set_margin(20);
        std::vector<std::string> leftOut;
        if (workspace_.projectLibrary.lastDiscovery.get())
            leftOut = workspace_.projectLibrary.lastDiscovery.get()->leftOutFolders;
        auto* message = label(ProjectPickerSections::emptyMessage(query, leftOut), {"empty", "ink2"});
        message->set_wrap(true);
        message->set_justify(Gtk::Justification::CENTER);
        message->set_xalign(0.5);
        empty->append(*message);
        if (query.empty()) {
            auto* add = vesk_controls::button({"Add folder"}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
            add->set_halign(Gtk::Align::CENTER);
            add->signal_clicked().connect([this] {
                if (!importProject) return;
                // The chooser may answer after the picker has gone.
                importProject(life_.guard([this](std::optional<AgentProject> project) {
                    if (project) model_.choose(*project);
                }));
            });
            empty->append(*add);
        }
        body_.append(*empty);
        if (!made.empty() && !made.front().projects.empty()) {
            auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
            row->set_child(*rowView(made.front().projects.front(), 0));
            rowWidgets_.push_back(row);
            list_->append(*row);
            list_->set_margin_bottom(6);
            body_.append(*list_);
        }
        // Cuts flat_ to the rows really shown, so the keys cannot choose a project that has no
        // row. With no rows it becomes empty, and move() and chooseHighlighted() do nothing.
        flat_.resize(rowWidgets_.size());
        highlight(highlighted_);
        return;
    }
    // Runs on across sections and skips the heads, which gives each row the same index as its
    // project in flat_.
    int index = 0;
    for (const auto& section : made) {
        auto* head = Gtk::make_managed<Gtk::ListBoxRow>();
        head->set_activatable(false);
        head->set_selectable(false);
        head->set_can_focus(false);
        if (section.title.empty()) {
            auto* rule = hairline();
            rule->set_margin_start(12);
            rule->set_margin_end(12);
            rule->set_margin_top(6);
            rule->set_margin_bottom(6);
            head->set_child(*rule);
        } else {
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
            line->add_css_class("section-title");
            // The glyph depends on the exact title text, so a change of that wording where the
            // sections are made has to be repeated here.
            if (section.title == "Suggested") line->append(*Gtk::make_managed<ActivityGlyph>(11, false, "Written by Vesk"));
            line->append(*label(section.title));
            head->set_child(*line);
        }
        list_->append(*head);
        for (const auto& project : section.projects) {
            auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
            row->set_child(*rowView(project, index++));
            rowWidgets_.push_back(row);
            list_->append(*row);
        }
    }
    list_->set_margin_bottom(6);
    scroller_.unset_child();
    scroller_.set_child(*list_);
    // The list never scrolls sideways. It grows with its rows up to maxHeight - 40 and scrolls
    // beyond that.
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_propagate_natural_height(true);
    scroller_.set_max_content_height(static_cast<int>(maxHeight - 40));
    body_.append(scroller_);
    highlight(highlighted_);
}

Gtk::Widget* ProjectPicker::rowView(const AgentProject& project, int index) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    row->add_css_class("pick");
    row->append(*Gtk::make_managed<Seal>(book_.pigment(project.path), seal_view::Options{book_.monogram(project.name), 18}));
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    texts->set_hexpand(true);
    auto* name = label(project.name, {"name", "ink"});
    name->set_ellipsize(Pango::EllipsizeMode::END);
    texts->append(*name);
    std::string detail = PickerRow::detail(project, model_.anywhereProject().path, g_get_home_dir());
    // The detail line is either these exact words or a path, and the comparison decides both the
    // path styling and the accessible name. The wording has to stay the same as in
    // PickerRow::detail.
    bool anywhere = detail == "not in a project";
    auto* second = label(detail, {"detail"});
    if (!anywhere) second->add_css_class("path");
    second->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    texts->append(*second);
    row->append(*texts);
    // distantPast() marks a project without a known time, which gets no time label.
    if (project.modifiedAt != distantPast()) {
        GTimeZone* zone = g_time_zone_new_local();
        auto* time = label(RelativeTime::shortText(project.modifiedAt, now(), zone), {"time"});
        g_time_zone_unref(zone);
        time->set_tooltip_text(iso8601(project.modifiedAt));
        row->append(*time);
    }
    accessibility::label(*row, project.name + ", " + (anywhere ? detail : PathFormat::shortened(project.path, g_get_home_dir())));
    auto motion = Gtk::EventControllerMotion::create();
    motion->signal_enter().connect([this, index](double, double) { highlight(index); });
    row->add_controller(motion);
    return row;
}

// Rows are matched by index, so a value outside the range clears the highlight from all of them.
// rebuild() calls this again because new rows start without the class.
void ProjectPicker::highlight(int index) {
    highlighted_ = index;
    for (std::size_t i = 0; i < rowWidgets_.size(); ++i) {
        if (static_cast<int>(i) == index) {
            rowWidgets_[i]->add_css_class("highlighted");
        } else {
            rowWidgets_[i]->remove_css_class("highlighted");
        }
    }
    if (index >= 0 && index < static_cast<int>(rowWidgets_.size())) {
        // The row is looked up once laid out: typing rebuilds the rows in between.
        after_frame::once(*this, life_.guard([this, index] {
            // The highlight may have moved or the rows may have been rebuilt since this was
            // queued. If it went from 2 to 3 in the meantime, the call for 2 stops here and only
            // the one for 3 scrolls.
            if (index != highlighted_ || index >= static_cast<int>(rowWidgets_.size())) return;
            auto* row = rowWidgets_[index];
            double x = 0, y = 0;
            if (!row->get_mapped() || !row->translate_coordinates(*list_, 0, 0, x, y)) return;
            auto adjustment = scroller_.get_vadjustment();
            double top = adjustment->get_value(), page = adjustment->get_page_size();
            // Scrolls just far enough to show the whole row. A row at y 300 with height 40, in a
            // page of 320 scrolled to 0, ends at 340, so the value becomes 20 and the row sits at
            // the bottom edge.
            if (y < top) adjustment->set_value(y);
            else if (y + row->get_height() > top + page) adjustment->set_value(y + row->get_height() - page);
        }));
    }
}

void ProjectPicker::move(int delta) {
    // Needed before the clamp, whose upper bound would be -1 for an empty list. Otherwise the
    // highlight stops at the ends without wrapping: with 5 projects, Down on index 4 stays at 4.
    if (flat_.empty()) return;
    highlight(std::clamp(highlighted_ + delta, 0, static_cast<int>(flat_.size()) - 1));
}

void ProjectPicker::chooseHighlighted() {
    // highlighted_ is 0 even when a search finds nothing, so the range check keeps Enter from
    // reading an empty list.
    if (highlighted_ >= 0 && highlighted_ < static_cast<int>(flat_.size())) model_.choose(flat_[highlighted_]);
}

bool ProjectPicker::onKey(guint key, guint, Gdk::ModifierType) {
    switch (key) {
    case GDK_KEY_Up: move(-1); return true;
    case GDK_KEY_Down: move(1); return true;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: chooseHighlighted(); return true;
    case GDK_KEY_Escape:
        model_.pickerOpen.set(false);
        // A counter rather than a flag, so every Escape gives a new value and repeated requests
        // can be told apart.
        model_.focusRequest.set(model_.focusRequest.get() + 1);
        return true;
    // Other keys are passed on, so typing still reaches the search field.
    default: return false;
    }
}

}  // namespace vesk
