/*
 * Holds the projects screen's body: a notice slot above, and below it one of four contents, which
 * are a skeleton, an empty text, the map or the list. refresh works out which kind is due, swaps
 * the content when the kind changes, and feeds the list when that is what is shown. refreshNotice
 * rebuilds the slot separately. A swap between map and list is a cross-fade in which the old
 * widget stays as an overlay until the fade ends. The raw pointers to the map, the list and the
 * leaving widget are valid only while those widgets are in the overlay, so they are cleared along
 * with them.
 */
#include "ui/projects/projects_content.h"

#include <algorithm>
#include <utility>

#include "core/areas/project_areas_model.h"
#include "core/composer/composer_services.h"
#include "core/files/preferences.h"
#include "core/projectmap/projects_workspace.h"
#include "core/projects/project_library.h"
#include "core/projectsscreen/screen_text.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/design/live_view.h"
#include "ui/projects/edge_fades.h"
#include "ui/projects/project_list.h"
#include "ui/threads/thread_widgets.h"

namespace vesk {

namespace tw = thread_widgets;
namespace ps = projects_screen;
using Mode = ProjectsScreenState::Mode;
using Kind = VeskButtonStyle::Kind;
using ButtonSize = VeskButtonStyle::Size;

namespace {

// The click hands the action to tw::afterClick instead of calling it directly. Actions here can
// change what the notice depends on, and refreshNotice removes the row that holds the button.
Gtk::Button* textButton(const std::string& title, Kind kind, ButtonSize size, std::function<void()> act) {
    auto* button = vesk_controls::button({title}, {kind, size});
    button->signal_clicked().connect([act = std::move(act)] { tw::afterClick(act); });
    return button;
}

Gtk::Widget* skeleton() {
    auto* field = tw::box(Gtk::Orientation::VERTICAL, 14);
    for (int row = 0; row < ps::kSkeletonRows; ++row) {
        auto* bars = tw::box(Gtk::Orientation::HORIZONTAL, 26);
        bars->set_halign(Gtk::Align::CENTER);
        // The spare 24 points lie on opposite sides in alternate rows. As the rows are centred,
        // even ones shift 12 to the left and odd ones 12 to the right, which staggers the bars
        // like bricks.
        bars->set_margin_start(row % 2 == 0 ? 0 : 24);
        bars->set_margin_end(row % 2 == 0 ? 24 : 0);
        for (int bar = 0; bar < ps::skeletonBars(row); ++bar) {
            auto* shape = Gtk::make_managed<Gtk::Box>();
            shape->add_css_class("vesk-skeleton-bar");
            shape->set_size_request(static_cast<int>(ps::skeletonBarWidth(row, bar)), 8);
            shape->set_valign(Gtk::Align::CENTER);
            bars->append(*shape);
        }
        field->append(*bars);
    }
    accessibility::label(*field, ps::kFindingLabel);
    return field;
}

// The arranging notice stands on a moving brass sheen, clipped to its rounded rectangle.
Gtk::Widget* behindSweep(Gtk::Widget& notice) {
    auto* stack = Gtk::make_managed<Gtk::Overlay>();
    stack->set_child(notice);
    // Added as an overlay, the sheen takes its size from the notice, which is the stack's main
    // child, and has no say in the height of the row. It takes no pointer events, so "Cancel"
    // stays clickable.
    auto* sweep = Gtk::make_managed<BrassSweep>();
    sweep->set_opacity(0.6);
    sweep->set_can_target(false);
    stack->add_overlay(*sweep);
    // Drawn first: under the notice's content, over its plain fill.
    sweep->insert_before(*stack, notice);
    notice.add_css_class("on-sweep");
    stack->add_css_class("vesk-notice-sweep");
    stack->set_overflow(Gtk::Overflow::HIDDEN);
    // The margins move from the notice to the stack. Left on the notice they would lie inside the
    // clipped area, and the sheen would show above and below the row: 8 points each way with the
    // margins refreshNotice sets.
    stack->set_margin_top(notice.get_margin_top());
    stack->set_margin_bottom(notice.get_margin_bottom());
    notice.set_margin_top(0);
    notice.set_margin_bottom(0);
    return stack;
}

}  // namespace

// The slot has no height of its own to claim when empty, while the content expands into the rest.
ProjectsContent::ProjectsContent(ProjectsMap::Parts parts, Host& host)
    : Gtk::Box(Gtk::Orientation::VERTICAL), parts_(parts), host_(host) {
    set_vexpand(true);
    noticeSlot_.set_margin_start(28);
    noticeSlot_.set_margin_end(28);
    append(noticeSlot_);
    content_.set_vexpand(true);
    append(content_);
}

void ProjectsContent::release() {
    // Ends the guarded callbacks' life before the widgets go, so the buttons' actions are cut off
    // from this object first.
    life_.end();
    drop();
}

void ProjectsContent::drop() {
    // The map is retired while it is still in place, then any fade is finished, so that the
    // leaving widget is removed along with the main child. The pointers are cleared last.
    if (map_) map_->retire();
    endMorph();
    content_.unset_child();
    map_ = nullptr;
    list_ = nullptr;
}

// Only gathers the facts; which notice wins when several apply is decided by ps::noticeKind. No
// value means there is nothing to say.
std::optional<ps::NoticeKind> ProjectsContent::notice() const {
    const auto& areas = parts_.services.map.areas;
    return ps::noticeKind({!areas.file.get().areas.empty(), areas.mapProjectCount(), areas.activity.get(),
                           areas.failure.get(), parts_.services.map.library.blockedProjectIDs.get().size()});
}

void ProjectsContent::setArranging(bool arranging) {
    // Stored even without a map, because swapContent passes it to the next map it makes.
    arranging_ = arranging;
    if (map_) map_->setArranging(arranging);
}

// With `VeskMotion::mapMorph`, or an ease in and out of 0.2 s under reduced motion.
void ProjectsContent::showContent(Gtk::Widget* made, bool morph) {
    // Called in pairs by swapContent: first with null to take the old content out, then with the
    // new widget. The first call finishes a fade still running, so at most one widget is leaving
    // at a time.
    if (!made) {
        endMorph();
        Gtk::Widget* before = content_.get_child();
        if (!before) return;
        if (!morph) {
            content_.unset_child();
            return;
        }
        // Kept while it fades out over what comes, taking no input.
        g_object_ref(before->gobj());
        // Unsetting the child drops the overlay's reference to it, which may be the last. The
        // extra one taken above keeps the widget alive until add_overlay holds it again.
        content_.unset_child();
        content_.add_overlay(*before);
        g_object_unref(before->gobj());
        before->set_can_target(false);
        leaving_ = before;
        return;
    }
    content_.set_child(*made);
    // Without a widget on its way out there is nothing to fade against, so the new content shows
    // at full opacity at once, even when a morph was asked for.
    if (!leaving_ || !morph) {
        endMorph();
        return;
    }
    bool reduce = DesignSystem::shared().reduceMotion();
    morph_ = VeskFade(0);
    morph_.set(1, reduce ? VeskAnimation{VeskAnimation::Curve::easeInOut, 0.2} : VeskMotion::mapMorph, VeskFade::now());
    // Draws the first step now. Otherwise the new content could be seen at full opacity for a
    // frame before the fade begins.
    morphFrame();
    whileMoving(content_, morphTick_, morph_, [this] { morphFrame(); });
}

void ProjectsContent::morphFrame() {
    // One level drives both widgets: at 0.3 the new content has opacity 0.3 and the old one 0.7.
    // The clamp keeps both within 0 to 1 if the curve overshoots.
    double level = std::clamp(morph_.level(VeskFade::now()), 0.0, 1.0);
    if (auto* shown = content_.get_child()) shown->set_opacity(level);
    if (leaving_) leaving_->set_opacity(1 - level);
    if (morph_.moving(VeskFade::now())) return;
    morphTick_.stop();  // the frame callback ends as this returns
    endMorph();
}

// Jumps to the end of the fade: new content fully visible, old one removed. It can be called with
// no fade running, and then just leaves the shown child at full opacity.
void ProjectsContent::endMorph() {
    morphTick_.stop();
    morph_ = VeskFade(1);
    if (auto* shown = content_.get_child()) shown->set_opacity(1);
    if (!leaving_) return;
    // The pointer is cleared before the widget is removed, since removal may destroy it.
    Gtk::Widget* gone = std::exchange(leaving_, nullptr);
    content_.remove_overlay(*gone);
}

void ProjectsContent::refreshNotice() {
    // The slot is rebuilt from nothing, so the early returns below leave it empty rather than with
    // an old notice.
    tw::clear(noticeSlot_);
    auto& screen = parts_.services.screen;
    // The list shows no notices, not even the one for a search without matches.
    if (screen.mode.get() == Mode::list) return;
    auto& areas = parts_.services.map.areas;
    // A notice about the areas takes precedence: the text for a search without matches is reached
    // only when there is none.
    if (auto kind = notice()) {
        using NK = ps::NoticeKind::Kind;
        auto* row = tw::box(Gtk::Orientation::HORIZONTAL, 10, {"vesk-notice"});
        row->set_margin_top(8);
        row->set_margin_bottom(8);
        switch (kind->kind) {
            case NK::arranging:
                row->append(*Gtk::make_managed<ActivityGlyph>(15, false));
                row->append(*tw::label(ps::arrangingText(kind->count), {"text", "strong", "ink"}));
                row->append(*tw::label("Send tasks and open projects while this runs.", {"secondary", "ink3"}));
                row->append(*tw::spacer(8));
                row->append(*textButton("Cancel", Kind::quiet, ButtonSize::regular, [&areas] { areas.cancel(); }));
                break;
            case NK::blocked: {
                row->append(*tw::symbol("lock", 13, {"ink3"}));
                row->append(*tw::label(ps::blockedText(kind->count), {"text", "ink"}, 2));
                break;
            }
            case NK::signIn:
                row->append(*tw::symbol("key", 13, {"ink3"}));
                row->append(*tw::label(ProjectAreasModel::kSignIn, {"text", "ink"}));
                row->append(*tw::spacer(8));
                // Actions that use this object go through life_.guard, tied to the life that
                // release ends. Those that capture just the areas or the screen do not need it.
                row->append(*textButton("Open Settings", Kind::secondary, ButtonSize::small, life_.guard([this] {
                    projects_surface::openAgentSettings(parts_.services, *this);
                })));
                break;
            case NK::failed: {
                row->append(*tw::symbol("exclamationmark.circle", 14, {"bad"}));
                // The failure's own sentence, across the room the row has.
                auto* message =
                    tw::label(areas.failure.get() ? areas.failure.get()->message : ProjectAreasModel::kCouldNotArrange,
                              {"text", "ink"}, 2);
                message->set_hexpand(true);
                row->append(*message);
                row->append(*tw::spacer(8));
                row->append(*textButton("Try again", Kind::secondary, ButtonSize::small, [&areas] { areas.retry(); }));
                break;
            }
        }
        // The arranging row alone gets the moving sheen, and it is wrapped after its margins are
        // set, since behindSweep takes them over.
        if (kind->kind == NK::arranging) {
            noticeSlot_.append(*behindSweep(*row));
            return;
        }
        noticeSlot_.append(*row);
        return;
    }
    const auto& found = parts_.find.matches();
    // No value means no query is active; a value that is empty means the query matched nothing.
    // Only the second shows the row.
    if (found && found->empty()) {
        auto* row = tw::box(Gtk::Orientation::HORIZONTAL, 10, {"vesk-no-match"});
        row->set_margin_top(4);
        row->set_margin_bottom(4);
        row->append(*tw::label(ps::noMatchText(screen.query.get()), {"text", "ink"}));
        row->append(*tw::spacer(8));
        row->append(
            *textButton("Clear search", Kind::secondary, ButtonSize::small, [&screen] { screen.query.set(""); }));
        row->append(
            *textButton("Add folder", Kind::quiet, ButtonSize::small, life_.guard([this] { host_.addFolder(); })));
        noticeSlot_.append(*row);
    }
}

void ProjectsContent::refresh() {
    auto& screen = parts_.services.screen;
    const auto& found = parts_.find.matches();
    // The short path needs a list already fed with the present generation of projects and a mode
    // that is still list. If any of these fails, the projects are read again and the content may
    // be swapped.
    if (list_ && shownListGeneration_ == parts_.find.projectsGeneration() && screen.mode.get() == Mode::list) {
        // Only the route or the query changed: the cards stay, their marks follow.
        std::optional<std::set<std::string>> matched;
        if (found) {
            matched.emplace();
            for (const auto& [id, match] : *found) matched->insert(id);
        }
        list_->mark(screen.routePreview.get(), std::move(matched));
        return;
    }
    auto listed = projects_surface::nodes(parts_.services);
    std::string kind;
    if (listed.empty()) {
        const auto& library = parts_.services.map.library;
        // An empty result counts as final only after an index has completed and no refresh is
        // running. Until then the skeleton stands, so the "Add folder" text does not flash up at
        // the start.
        kind = library.isRefreshing.get() || !library.lastIndexed.get() ? "finding" : "empty";
    } else {
        kind = screen.mode.get() == Mode::map ? "map" : "list";
    }
    // The content is left alone when the kind is the same, so a refresh in map mode does not make
    // a new map.
    if (kind != shownContent_) swapContent(kind);
    if (list_) feedList(listed, found);
}

// The content for a new kind: "finding", "empty", "map" or "list".
void ProjectsContent::swapContent(const std::string& kind) {
    // Only a change of mode swaps the map and the list.
    bool morph = (shownContent_ == "map" && kind == "list") || (shownContent_ == "list" && kind == "map");
    shownContent_ = kind;
    // The map goes out of use first: without a morph it goes at once.
    if (map_) map_->retire();
    // The old content leaves before the pointers are cleared and the new is made. On a morph it
    // stays visible as the leaving widget, though list_ and map_ no longer refer to it.
    showContent(nullptr, morph);
    list_ = nullptr;
    map_ = nullptr;
    if (kind == "finding" || kind == "empty") {
        showContent(emptyContent(kind == "finding"), false);
    } else if (kind == "map") {
        map_ = Gtk::make_managed<ProjectsMap>(parts_, arranging_);
        // Asks for a morph even when coming from the skeleton or the empty text. In that case
        // nothing was kept to leave, so showContent puts the map up at once; coming from the list,
        // it fades.
        showContent(map_, true);
    } else {
        showList();
    }
}

// While the projects are being found, their skeleton; when there are none, the way to add a folder.
Gtk::Widget* ProjectsContent::emptyContent(bool finding) {
    // Centred in the space left, with the bottom margin lifting it a little above the true middle.
    auto* empty = tw::box(Gtk::Orientation::VERTICAL, 14, {"vesk-empty-projects"});
    empty->set_valign(Gtk::Align::CENTER);
    empty->set_halign(Gtk::Align::CENTER);
    empty->set_vexpand(true);
    empty->set_margin_bottom(60);
    if (finding) {
        empty->append(*skeleton());
    } else {
        auto* text = tw::label(ps::kEmptyText, {"text", "ink2"}, 0);
        text->set_justify(Gtk::Justification::CENTER);
        text->set_max_width_chars(60);
        empty->append(*text);
        auto* add =
            textButton("Add folder", Kind::secondary, ButtonSize::regular, life_.guard([this] { host_.addFolder(); }));
        add->set_halign(Gtk::Align::CENTER);
        empty->append(*add);
    }
    return empty;
}

void ProjectsContent::showList() {
    ProjectList::Actions actions;
    // The project is looked up by id at the click. If it is no longer known, nothing happens;
    // newTask below does the same.
    actions.open = [this](const std::string& id) {
        if (auto* clicked = projects_surface::project(parts_.services.map, id))
            parts_.services.map.workspace.clickProject(*clicked);
    };
    actions.openAtWork = [this](const ProjectNode& node) {
        // A live thread goes before the project itself. The flag passed with it is true when the
        // agent needs the user, so a card that is merely running opens its thread without it.
        if (node.liveThread) {
            parts_.services.map.workspace.showThread(*node.liveThread,
                                                     node.live && node.live->kind == ProjectLive::Kind::needsYou);
        } else if (auto* opened = projects_surface::project(parts_.services.map, node.id)) {
            parts_.services.map.workspace.openProject(*opened);
        }
    };
    actions.newTask = [this](const std::string& id) {
        if (auto* target = projects_surface::project(parts_.services.map, id))
            parts_.services.map.workspace.newTask(*target);
    };
    actions.changeOrder = [this](ps::EarlierOrder next) {
        // The order is only stored here. It reaches the list when feedList next reads the
        // preference.
        parts_.services.preferences.set(ps::kEarlierOrderKey, ps::storedValue(next));
    };
    actions.menu = [this](const std::string& id) { return parts_.menus.projectMenu(id); };
    list_ = Gtk::make_managed<ProjectList>(std::move(actions));
    // A new list has been fed nothing, so the generation noted for the last one must not let
    // refresh take the short path.
    shownListGeneration_.reset();
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->set_vexpand(true);
    overlay->set_child(*list_);
    // The list fades out over its last 40 points.
    auto* fade = Gtk::make_managed<EdgeFades>();
    // The side is fixed, not worked out from the scroll position, so the fade stays even at the
    // end of the list. The list's last section leaves 40 points below its pills, which lets them
    // scroll clear of it.
    fade->setSides({.bottom = true});
    overlay->add_overlay(*fade);
    showContent(overlay, true);
}

// The list fed with the projects shown, the route and the matches.
void ProjectsContent::feedList(const std::vector<ps::ListNode>& listed, const ProjectsFind::Matches& found) {
    shownListGeneration_ = parts_.find.projectsGeneration();
    ProjectList::Input input;
    // The map model's nodes, in the workspace's project order.
    const auto& built = parts_.model.nodes.get();
    for (const auto& each : listed) {
        // A project the map model has no node for yet is left out, so the list can be shorter than
        // the projects it was made from.
        if (auto node = built.find(each.id); node != built.end()) input.nodes.push_back(node->second);
    }
    input.route = parts_.services.screen.routePreview.get();
    if (found) {
        // The set is created even when it stays empty, so that the list can tell a query without
        // matches from no query.
        input.matches.emplace();
        for (const auto& [id, match] : *found) input.matches->insert(id);
    }
    input.areas = parts_.services.map.areas.file.get().areas;
    // With nothing stored, the order falls back to newest first.
    input.order = ps::earlierOrder(parts_.services.preferences.get<std::string>(ps::kEarlierOrderKey, "newest"));
    list_->update(std::move(input));
}

}  // namespace vesk
