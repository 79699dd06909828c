// The card of a project beside its node on the map.

#include "ui/projectmap/map_card.h"

#include <algorithm>

#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/popover.h>

#include "core/projectmap/project_card.h"
#include "core/projectmap/projects_workspace.h"
#include "core/projects/project_library.h"
#include "core/wording/path_format.h"
#include "ui/design/controls.h"
#include "ui/design/seal_view.h"
#include "ui/design/vesk_color.h"
#include "ui/projectmap/project_map_view.h"

namespace vesk {

// Puts a popover on a node's button, fills it from the node and from the library's project, and
// reports what happens to it through the callbacks in `actions_`. `show()` tears down any open
// card first, so at most one popover exists, and it sets `id_` before the popover opens.
// `popover_` is a plain pointer owned here: `hide()` has to detach and delete it. The signal
// handlers keep their own copy of the project's id, and the close handler compares that copy with
// `id_` to tell a close made by `hide()` from one that came another way.
void MapCard::show(const ProjectNode& node, Gtk::Widget& button) {
    hide();
    id_ = node.id;
    popover_ = new Gtk::Popover();
    popover_->set_autohide(false);
    popover_->set_can_focus(false);
    popover_->set_position(Gtk::PositionType::BOTTOM);
    popover_->add_css_class("vesk-map-popover");
    popover_->set_child(*content(node));
    popover_->set_parent(button);
    auto hover = Gtk::EventControllerMotion::create();
    std::string project = node.id;
    hover->signal_enter().connect(life_.guard([this, project](double, double) {
        // Callbacks in `actions_` may be empty, so each is tested before the call.
        if (actions_.cardHover) actions_.cardHover(project, true);
    }));
    hover->signal_leave().connect(life_.guard([this, project] {
        if (actions_.cardHover) actions_.cardHover(project, false);
    }));
    popover_->add_controller(hover);
    popover_->signal_closed().connect(life_.guard([this, project] {
        // After `hide()` has cleared `id_` this test fails, so replacing or closing a card from
        // code is not reported as a dismissal.
        if (id_ == project && actions_.cardDismissed) actions_.cardDismissed(project);
    }));
    popover_->popup();
}

// Does nothing when no card is open, so it can be called repeatedly, as `show()` and the
// destructor do.
void MapCard::hide() {
    if (!popover_) return;
    // Both members are cleared before `popdown()`, because that call can emit the closed signal
    // while this method is still running.
    Gtk::Popover* closing = popover_;
    popover_ = nullptr;
    id_.reset();
    closing->popdown();
    // The popover was attached with `set_parent()`, so it must leave the button before it is
    // deleted.
    closing->unparent();
    delete closing;
}

// Returns a managed column that the popover takes over as its child. The header comes from the
// node alone; everything below it needs the project from the library.
Gtk::Widget* MapCard::content(const ProjectNode& node) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    column->add_css_class("vesk-map-card");
    // The width is a minimum of 280 and the height stays natural.
    column->set_size_request(280, -1);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    seal_view::Options options;
    options.monogram = node.monogram;
    options.size = 22;
    options.state = sealState(node.live);
    options.surface = VeskColor{VeskColor::Token::paperRaised};
    auto* seal = Gtk::make_managed<Seal>(node.pigment, options);
    seal->set_valign(Gtk::Align::CENTER);
    header->append(*seal);
    auto* names = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    auto* name = Gtk::make_managed<Gtk::Label>(node.name);
    name->add_css_class("name");
    name->set_xalign(0);
    name->set_ellipsize(Pango::EllipsizeMode::END);
    auto* folder =
        Gtk::make_managed<Gtk::Label>(PathFormat::middle(PathFormat::shortened(node.path, g_get_home_dir()), 40));
    folder->add_css_class("folder");
    folder->set_xalign(0);
    names->append(*name);
    names->append(*folder);
    header->append(*names);
    column->append(*header);
    ProjectsWorkspace& workspace = services_.workspace;
    const auto& projects = services_.library.projects.get();
    auto project =
        std::find_if(projects.begin(), projects.end(), [&](const AgentProject& p) { return p.path == node.id; });
    // A node's id is compared with the project's path. Without a match the card ends after its
    // header, with no recent work and no buttons.
    if (project == projects.end()) return column;
    auto threads = workspace.threads(*project);
    auto items = ProjectCard::recentItems(threads, *project, vesk::now());
    if (!items.empty()) {
        auto* recent = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
        for (const auto& item : items) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
            auto* dot = Gtk::make_managed<Gtk::Box>();
            dot->add_css_class("dot");
            using Tone = ProjectCard::Item::Tone;
            // Tones other than the three named fall to "quiet".
            dot->add_css_class(item.tone == Tone::working ? "working"
                               : item.tone == Tone::ok    ? "ok"
                               : item.tone == Tone::bad   ? "bad"
                                                          : "quiet");
            dot->set_valign(Gtk::Align::CENTER);
            auto* title = Gtk::make_managed<Gtk::Label>(item.title);
            title->add_css_class("title");
            title->set_xalign(0);
            // The title takes the spare width, which pushes the age to the row's end, and it is
            // the title that shortens when space runs out.
            title->set_hexpand(true);
            title->set_ellipsize(Pango::EllipsizeMode::END);
            auto* age = Gtk::make_managed<Gtk::Label>(item.age);
            age->add_css_class("age");
            age->set_margin_start(6);
            row->append(*dot);
            row->append(*title);
            row->append(*age);
            recent->append(*row);
        }
        column->append(*recent);
    }
    if (auto agents = ProjectCard::agentsLine(threads, *project); !agents.empty()) {
        auto* line = Gtk::make_managed<Gtk::Label>(agents);
        line->add_css_class("agents");
        line->set_xalign(0);
        column->append(*line);
    }
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    // Copied because the click comes later, when the library's list may have changed and the
    // iterator no longer holds.
    AgentProject chosen = *project;
    auto action = [this, chosen, &workspace](const char* title, const char* hint, VeskButtonStyle::Kind kind,
                                             bool open) {
        auto* button = vesk_controls::button({title, std::nullopt, hint}, {kind, VeskButtonStyle::Size::small});
        button->set_focusable(false);
        button->signal_clicked().connect(life_.guard([this, chosen, &workspace, open] {
            // The host hears of the use before the workspace acts, and is given the path, which is
            // also the node's id.
            if (actions_.cardUsed) actions_.cardUsed(chosen.path);
            if (open) workspace.openProject(chosen);
            else workspace.newTask(chosen);
        }));
        return button;
    };
    buttons->append(*action("New task here", "N", VeskButtonStyle::Kind::secondary, false));
    buttons->append(*action("Open", "\u21A9", VeskButtonStyle::Kind::primary, true));
    column->append(*buttons);
    return column;
}

}  // namespace vesk
