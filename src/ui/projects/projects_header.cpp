/*
 * Builds the header's widgets once, then keeps them in step with the screen state and with the
 * width handed to follow(). Typing, the mode switches and the zoom buttons write to the screen
 * state, and its observers bring the result back to the widgets, so a change made elsewhere shows
 * the same way. Until the first follow() the find field is hidden and a request for its focus
 * waits.
 */
#include "ui/projects/projects_header.h"

#include <algorithm>
#include <utility>

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/text.h>

#include "core/base/next_turn.h"
#include "core/commands/key_combo.h"
#include "core/commands/vesk_command.h"
#include "core/composer/composer_services.h"
#include "core/projectmap/projects_workspace.h"
#include "core/projectsscreen/screen_layout.h"
#include "core/projectsscreen/screen_text.h"
#include "ui/design/accessibility.h"
#include "ui/design/controls.h"
#include "ui/design/layouts.h"
#include "ui/threads/thread_widgets.h"

namespace vesk {

namespace tw = thread_widgets;
namespace ps = projects_screen;
using Mode = ProjectsScreenState::Mode;

namespace {

std::string keys(char32_t key, std::set<KeyCombo::Modifier> modifiers) {
    return KeyCombo(key, std::move(modifiers)).description();
}

}  // namespace

// The build calls append to controls_ in the order shown on screen. They come before refreshZoom()
// and observeScreen(), which use the pointers they set.
ProjectsHeader::ProjectsHeader(ProjectsServices services, const ProjectMapModel& mapModel, const ProjectsFind& find,
                               Host& host)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      services_(services),
      find_(find),
      host_(host),
      statusRow_(services, mapModel) {
    add_css_class("vesk-projects-header");
    auto* titleRow = titleRow_ = tw::box(Gtk::Orientation::HORIZONTAL, 8);
    auto* title = tw::label("Projects", {"title", "ink"});
    accessibility::heading(*title, 1);
    title->set_valign(Gtk::Align::START);
    titleRow->append(*title);
    titleRow->append(*tw::spacer(8));
    controls_.set_margin_top(4);
    controls_.set_valign(Gtk::Align::START);

    buildFindField();
    buildModeSwitches();
    zoom_ = zoomGroup();
    controls_.append(*zoom_);
    auto* add = vesk_controls::iconButton("folder.badge.plus", "Add folder", std::nullopt, 30, 14);
    add->add_css_class("vesk-outlined");
    // The click's work runs later, so it is guarded by life_, which release() ends.
    add->signal_clicked().connect([this] { tw::afterClick(life_.guard([this] { host_.addFolder(); })); });
    controls_.append(*add);
    titleRow->append(controls_);
    append(*titleRow);
    append(statusRow_);
    refreshZoom();
    observeScreen();
}

void ProjectsHeader::release() {
    life_.end();
    observations_.cut();
}

// The mode the switches show, the query the field shows, requests for the field's focus and the zoom.
void ProjectsHeader::observeScreen() {
    auto& screen = services_.screen;
    observations_ += screen.mode.observe([this] {
        // Both switches are set, though one of them is hidden, so that a change of width brings up
        // one that already shows the right mode.
        for (auto* each : {modeSwitch_, modeIcons_})
            each->select(services_.screen.mode.get() == Mode::list ? 1 : 0, true);
        refreshZoom();
    });
    observations_ += screen.query.observe([this] {
        // While the user types, the query comes from the field itself, and writing it back could
        // move the cursor. A query set elsewhere, such as the empty one from Escape, does reach
        // the field.
        if (!updatingQuery_ && findField_->text() != services_.screen.query.get()) {
            findField_->setText(services_.screen.query.get());
        }
    });
    observations_ += screen.findFocus.observe([this] { focusFindField(); });
    observations_ += screen.zoom.observe([this] { refreshZoom(); });
}

// The find field, its match count and its shortcut hint, in a frame shown once the width is known.
void ProjectsHeader::buildFindField() {
    findField_ = Gtk::make_managed<VeskField>("Find a project", VeskField::Role::plain, "magnifyingglass");
    // A natural width of one character lets the field shrink with its frame; expanding then fills
    // whatever width the frame gives it.
    findField_->input().set_width_chars(1);
    findField_->input().set_max_width_chars(1);
    findField_->input().set_hexpand(true);
    accessibility::label(findField_->input(), "Find a project");
    findField_->setText(services_.screen.query.get());
    findField_->input().signal_changed().connect([this] {
        updatingQuery_ = true;
        services_.screen.query.set(findField_->text());
        updatingQuery_ = false;
    });
    auto escape = Gtk::EventControllerKey::create();
    escape->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            // Return is used up when exactly one project matches; otherwise false lets the key go
            // on to the field.
            if (key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter) return openOnlyMatch();
            if (key != GDK_KEY_Escape) return false;
            // Clearing the query also empties the field, through the query observer, before the
            // surface takes the keys back.
            services_.screen.query.set("");
            host_.leaveFind();
            return true;
        },
        false);
    findField_->input().add_controller(escape);
    findField_->set_hexpand(true);
    findField_->set_valign(Gtk::Align::CENTER);
    matchCount_ = tw::label("", {"count", "ink3", "tnum"});
    auto* row = tw::box(Gtk::Orientation::HORIZONTAL, 8);
    row->append(*findField_);
    row->append(*matchCount_);
    // The shortcut shows in the count's place: neither while a query counts, nor while typing.
    findHint_ = vesk_controls::keyhint(keys(U'f', {KeyCombo::Modifier::command}), 11);
    row->append(*findHint_);
    findField_->input().property_has_focus().signal_changed().connect(life_.guard([this] { refreshFindHint(); }));
    findFrame_ = tw::box(Gtk::Orientation::HORIZONTAL, 0, {"vesk-projects-find"});
    findFrame_->append(*row);
    findFrame_->set_hexpand(false);
    findFrame_->set_visible(false);  // until the width is known
    controls_.append(*findFrame_);
}

// The map/list switch twice: with titles, and with icons only for narrow widths.
void ProjectsHeader::buildModeSwitches() {
    auto shortcut = [](VeskCommand command) {
        auto combos = vesk_command::shortcuts(command);
        // A command may have several shortcuts; the tooltip names the first, or nothing when there
        // is none.
        return combos.empty() ? std::string() : combos.front().description();
    };
    std::string help = "Show as Map  " + shortcut(VeskCommand::projectsMap) + " \u00b7 Show as List  " +
                       shortcut(VeskCommand::projectsList);
    // With titles from 861 pt, icons only below.
    auto makeSwitch = [&](bool titled) {
        auto option = [titled](const char* name, const char* symbol) {
            // The icon-only switch gets an empty title but still passes the name, so the option
            // can be told apart without visible text.
            return VeskSegmented::Option{titled ? name : "", symbol, name};
        };
        auto* made = Gtk::make_managed<VeskSegmented>(
            std::vector<VeskSegmented::Option>{option("Map", "circle.grid.2x2"), option("List", "list.bullet")}, "View",
            30);
        made->set_tooltip_text(help);
        // Selected before the handler is connected, so that showing the initial mode does not
        // write it back to the screen state.
        made->select(services_.screen.mode.get() == Mode::list ? 1 : 0);
        made->signalChanged().connect(
            [this](int index) { services_.screen.mode.set(index == 1 ? Mode::list : Mode::map); });
        controls_.append(*made);
        return made;
    };
    modeSwitch_ = makeSwitch(true);
    modeIcons_ = makeSwitch(false);
    modeIcons_->set_visible(false);
}

// The buttons ask the screen state for a zoom and leave the label alone; refreshZoom() fills it
// from the zoom the state then holds. percent_ is set here, so the group must exist before the
// first refresh.
Gtk::Widget* ProjectsHeader::zoomGroup() {
    using Command = ProjectsScreenState::ZoomCommand;
    auto* group = tw::box(Gtk::Orientation::HORIZONTAL, 0, {"vesk-zoom-group"});
    group->set_valign(Gtk::Align::CENTER);
    auto button = [this](const char* symbol, const char* label, std::string shortcut, Command::Kind kind) {
        auto* made = vesk_controls::iconButton(symbol, label, shortcut, 26, 12);
        made->signal_clicked().connect([this, kind] { services_.screen.requestZoom({kind, 1.0}); });
        return made;
    };
    group->append(*button("minus", "Zoom out", keys(U'-', {KeyCombo::Modifier::command}), Command::Kind::zoomOut));
    percent_ = tw::label("100%", {"percent", "ink2", "tnum"});
    group->append(*percent_);
    group->append(*button("plus", "Zoom in", keys(U'+', {KeyCombo::Modifier::command}), Command::Kind::zoomIn));
    auto* divider = Gtk::make_managed<Gtk::Box>();
    divider->add_css_class("divider");
    divider->set_valign(Gtk::Align::CENTER);
    group->append(*divider);
    group->append(*button("arrow.up.left.and.arrow.down.right", "Fit", keys(U'0', {KeyCombo::Modifier::command}),
                          Command::Kind::fit));
    return group;
}

// Runs on a change of mode as well as of zoom: the group is dimmed and takes no clicks in the
// list, while the percentage is kept up to date in both modes.
void ProjectsHeader::refreshZoom() {
    bool list = services_.screen.mode.get() == Mode::list;
    zoom_->set_sensitive(!list);
    list ? zoom_->add_css_class("dimmed") : zoom_->remove_css_class("dimmed");
    percent_->set_text(ps::zoomPercent(services_.screen.zoom.get()));
}

// Goes by the widget's own visible flag, which holds even while the header is not on screen.
// Before the first follow() that means the switch with titles.
VeskSegmented* ProjectsHeader::modeSwitch() const { return modeSwitch_->get_visible() ? modeSwitch_ : modeIcons_; }

// The number of matches beside the find field, or the shortcut hint in its place.
void ProjectsHeader::showMatchCount(const ProjectsFind::Matches& found) {
    // No count and a count of zero differ: without a query the label is hidden and the hint may
    // show, while a query that finds nothing keeps the label visible.
    std::optional<std::size_t> count;
    if (found) count = found->size();
    matchCount_->set_text(ps::matchCountText(count).value_or(""));
    matchCount_->set_visible(count.has_value());
    refreshFindHint();
}

// The result tells the key handler whether Return was used. With no query, no match, two or more
// matches, or a match whose project can no longer be looked up, nothing opens and the result is
// false.
bool ProjectsHeader::openOnlyMatch() {
    const auto& found = find_.matches();
    if (!found || found->size() != 1) return false;
    const AgentProject* only = projects_surface::project(services_.map, found->begin()->first);
    if (!only) return false;
    services_.map.workspace.openProject(*only);
    return true;
}

// Reads the count label's visible flag, so showMatchCount() has to set that first.
void ProjectsHeader::refreshFindHint() {
    findHint_->set_visible(!matchCount_->get_visible() && !findField_->input().has_focus());
}

void ProjectsHeader::focusFindField() {
    // The field shows once the header knows its width; until then the request waits.
    if (!widthClass_) {
        findFocusWaiting_ = true;
        return;
    }
    // Once the width is known to leave no room for the field, a request is dropped instead of kept
    // for a wider header.
    if (!findFrame_->get_visible()) return;
    findField_->input().grab_focus();
    // On the next turn, so that typing replaces the previous query.
    deferred_.cut();
    // Cutting the earlier one first leaves at most one selection pending when requests follow each
    // other quickly.
    deferred_ += main_loop::soon(life_, [this] { findField_->input().select_region(0, -1); });
}

// The title clears leading window buttons over the surface; the controls clear trailing ones.
void ProjectsHeader::follow(int width, Room room) {
    // The title's margin is what the leading buttons take beyond kSideInset: room of kSideInset +
    // 50 gives a margin of 50, and room up to kSideInset gives 0.
    double inset = room.leading > 0 ? std::max(room.leading, ps::kSideInset) : ps::kSideInset;
    titleRow_->set_margin_start(static_cast<int>(inset - ps::kSideInset));
    controls_.set_margin_end(static_cast<int>(std::max(room.trailing, 0.0)));
    auto fieldWidth = ps::findFieldWidth(width);
    // Class 0 has no find field and the icon switch, 1 has the field and the icon switch, 2 has
    // the field and the switch with titles. Without a field width the class is 0, whatever
    // showsModeTitles() says.
    int widthClass = !fieldWidth ? 0 : ps::showsModeTitles(width) ? 2 : 1;
    // The margins above follow each call; what comes below runs when the class changes, and on the
    // first call, when there is no class yet.
    if (widthClass_ == widthClass) return;
    widthClass_ = widthClass;
    findFrame_->set_visible(fieldWidth.has_value());
    modeSwitch_->set_visible(widthClass == 2);
    modeIcons_->set_visible(widthClass != 2);
    if (fieldWidth) {
        // The frame's 10 pt side padding lies outside the content the cap limits.
        findFrame_->set_layout_manager(WidthCap::create(static_cast<int>(*fieldWidth) - 20));
        // The request covers the frame with its padding: for a field width of 220 the frame asks
        // for 220, while the cap leaves 200 for the content.
        findFrame_->set_size_request(static_cast<int>(*fieldWidth), 30);
    }
    // Comes last because focusFindField() needs the width class set and the frame visible. The
    // flag is cleared as it is read, so the waiting request runs once.
    if (std::exchange(findFocusWaiting_, false)) focusFindField();
}

}  // namespace vesk
