#include "ui/wall/tab_list.h"

#include <algorithm>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include <any>
#include <set>

#include "core/base/lifetime.h"
#include "core/base/next_turn.h"
#include "core/commands/vesk_command.h"
#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/design/fade.h"
#include "ui/design/focus_hook.h"
#include "ui/design/frame_tick.h"
#include "ui/design/hover.h"
#include "ui/design/metrics.h"
#include "ui/design/symbols.h"
#include "ui/design/wall_drawing.h"
#include "ui/wall/group_header.h"
#include "ui/wall/tab_row.h"

namespace vesk {

namespace {

constexpr double kOverscan = 240;  // rows built beyond the visible area, in points
constexpr double kRise = 4;        // how far a row rises as it comes or goes
// Rows part, the drop line moves and the label follows on this spring when the landing changes.
constexpr VeskAnimation kLanding{VeskAnimation::Curve::spring, 0, 0.22, 0.9};

std::string keyOf(const WallItem& item) {
    return std::to_string(static_cast<int>(item.kind)) + ":" + item.id + ":" + item.group.value_or("");
}

std::string newTabShortcut() {
    auto combos = vesk_command::shortcuts(VeskCommand::newTab);
    return combos.empty() ? "" : combos.front().description();
}

Gtk::Widget* newTabRow(BrowserModel& browser) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add_css_class("vesk-new-tab-row");
    button->set_has_frame(false);
    button->set_focus_on_click(false);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 9);
    row->set_margin_start(9);
    row->set_margin_end(8);
    auto* plus = Gtk::make_managed<Gtk::Image>();
    plus->set_from_icon_name(symbols::iconName("plus"));
    plus->set_pixel_size(12);
    plus->set_size_request(16, 16);
    accessibility::hide(*plus);
    auto* text = Gtk::make_managed<Gtk::Label>("New tab");
    text->set_hexpand(true);
    text->set_xalign(0);
    row->append(*plus);
    row->append(*text);
    row->append(*vesk_controls::keyhint(newTabShortcut(), 11));
    button->set_child(*row);
    button->set_tooltip_text("New tab  " + newTabShortcut());
    accessibility::label(*button, "New tab");
    BrowserModel* model = &browser;
    button->signal_clicked().connect([model] { model->newTab(); });
    return button;
}

}  // namespace

double TabListView::parting(const WallModel::Drag& drag, std::optional<int> landing, const std::vector<WallItem>& items,
                            int index) {
    if (drag.subject.kind == WallModel::Drag::Subject::Kind::group || !landing) return 0;
    int origin = drag.originIndex;
    int count = static_cast<int>(items.size());
    double height = origin >= 0 && origin < count ? items[static_cast<std::size_t>(origin)].height() : WallListLayout::rowHeight;
    if (index == origin) return 0;
    if (origin < *landing) return index > origin && index < *landing ? -height : 0;
    return index >= *landing && index < origin ? height : 0;
}

double TabListView::dropLineY(int landing, const WallModel::Drag& drag, const std::vector<WallItem>& items) {
    auto offsets = WallListLayout::offsets(items);
    int count = static_cast<int>(items.size());
    double y = landing < count ? offsets[static_cast<std::size_t>(landing)] : WallListLayout::contentHeight(items);
    int origin = drag.originIndex;
    if (drag.subject.kind == WallModel::Drag::Subject::Kind::tab && !drag.fromPlate && origin >= 0 && origin < count &&
        origin < landing) {
        y -= items[static_cast<std::size_t>(origin)].height();
    }
    return y;
}

class TabListView::Rows : public Gtk::Widget {
public:
    Rows(WallModel& wall, Gtk::Widget& wallSpace, TabListView& list)
        : Glib::ObjectBase("VeskTabList"), wall_(wall), wallSpace_(wallSpace), list_(list) {
        g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_TAB_LIST, nullptr);
        focus_hook::install(*this);
        accessibility::label(*this, "Tabs");
        set_overflow(Gtk::Overflow::HIDDEN);
        auto redraw = [this] {
            queue_resize();
            queue_draw();
        };
        // What rows can be built follows the items, the tabs and the groups.
        auto rebuild = [this, redraw] {
            scheduleSync();
            redraw();
        };
        BrowserModel& browser = wall.browser();
        links_ += wall.items.observe([this, redraw] {
            noteItems();
            redraw();
        });
        links_ += wall.drag.observe(redraw);
        links_ += wall.multiSelection.observe(redraw);
        links_ += browser.manualGroups.observe(rebuild);
        links_ += browser.tabs.observe(rebuild);
        // The rows' height does not depend on the selection: its label moves within them.
        links_ += browser.selectionMark.tabID.observe([this] {
            startGlide();
            queue_allocate();
            queue_draw();
        });
        links_ += wall.renamingGroupID.observe([this] {
            revealing_ = wall_.renamingGroupID.get();
            queue_resize();
        });

        // The room below the rows: a double click there opens a tab.
        filler_ = Gtk::make_managed<Gtk::Box>();
        auto twice = Gtk::GestureClick::create();
        twice->signal_pressed().connect([this](int count, double, double) {
            if (count == 2) wall_.browser().newTab();
        });
        filler_->add_controller(twice);
        accessibility::hide(*filler_);
        filler_->set_parent(*this);
        noteItems();
    }

    // Where the selection label was last drawn (content coordinates), none while none shows.
    std::optional<double> labelY() const { return labelY_; }
    double contentHeight() const { return WallListLayout::contentHeight(wall_.items.get()); }
    int leaving() const { return static_cast<int>(leaving_.size()); }
    bool moving() const { return moving(VeskFade::now()); }

    void release() {
        life_.end();
        glideTick_.stop();
        motionTick_.stop();
        syncTick_.stop();
        leaving_.clear();
        links_.cut();
        built_.clear();
        children::unparentAll(*this);
    }

    void follow(const Glib::RefPtr<Gtk::Adjustment>& adjustment) {
        adjustment_ = adjustment;
        links_ += adjustment->signal_value_changed().connect([this] {
            wall_.scrollOffset = adjustment_->get_value();
            scheduleSync();
            list_.queue_draw();  // its edges
        });
    }

    std::vector<Gtk::Widget*> builtRows() const {
        std::vector<std::pair<int, Gtk::Widget*>> ordered;
        const auto& items = wall_.items.get();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (auto found = built_.find(keyOf(items[i])); found != built_.end()) ordered.push_back({static_cast<int>(i), found->second});
        }
        std::vector<Gtk::Widget*> out;
        for (auto& [index, widget] : ordered) out.push_back(widget);
        return out;
    }

protected:
    void on_map() override {
        Gtk::Widget::on_map();
        scheduleSync();
    }

    void measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override {
        minimumBaseline = naturalBaseline = -1;
        if (orientation == Gtk::Orientation::HORIZONTAL) {
            minimum = natural = 0;
            return;
        }
        double content = WallListLayout::contentHeight(wall_.items.get());
        double visible = adjustment_ ? adjustment_->get_page_size() : 0;
        minimum = natural = static_cast<int>(content + std::max(visible - content, 24.0));
    }

    // Places the rows built for the items in and near view; a row the next sync drops stays where
    // it stood until then. Rows are never added or removed here: see syncRows.
    void size_allocate_vfunc(int width, int height, int) override {
        const auto& items = wall_.items.get();
        auto offsets = WallListLayout::offsets(items);
        auto landing = wall_.landingIndex();
        bool landingMoved = landing != shownLanding_;
        shownLanding_ = landing;
        double now = VeskFade::now();
        const auto& drag = wall_.drag.get();

        std::set<Gtk::Widget*> placed;
        bool stale = false;
        for (std::size_t i : inReach(items, offsets)) {
            const WallItem& item = items[i];
            std::string key = keyOf(item);
            auto found = built_.find(key);
            if (found == built_.end()) {
                stale = true;
                continue;
            }
            Gtk::Widget* widget = found->second;
            placed.insert(widget);
            double y = offsets[i];
            // A row new to the list rises 4 points into place as it fades in (fades only under reduced motion).
            double arrived = 1;
            if (auto came = arrivals_.find(key); came != arrivals_.end())
                arrived = arrival().progress(now - came->second);
            bool subject = drag && drag->subject.id == item.id &&
                           (item.kind == WallItem::Kind::tab) == (drag->subject.kind == WallModel::Drag::Subject::Kind::tab);
            widget->set_opacity(subject ? 0 : arrived);
            showDragState(*widget, item);
            double parted = drag ? parting(*drag, landing, items, static_cast<int>(i)) : 0;
            double shift = subject ? unparted(key) : partedShift(key, y, parted, landingMoved, now);
            placeRow(*widget, y + shift - travel() * (1 - arrived), width, item.height());
        }
        placeFocusedRow(items, offsets, width, placed);
        for (auto& [key, widget] : built_) {
            if (placed.contains(widget)) continue;
            stale = true;
            auto stood = widget->get_allocation();
            placeRow(*widget, stood.get_y(), width, stood.get_height());
        }
        if (stale) scheduleSync();
        if (revealing_) reveal(items, offsets);
        std::erase_if(shifts_, [this](const auto& entry) { return !built_.contains(entry.first); });
        double content = WallListLayout::contentHeight(items);
        filler_->size_allocate(Gtk::Allocation(0, static_cast<int>(content), width, std::max(height - static_cast<int>(content), 0)), -1);
        placeLabelAndLine(items, offsets, landingMoved, now);
        placeLeaving(width, now);
        keepMoving();
        reportFrame();
    }

    // The items in and near view that have rows, by index.
    std::vector<std::size_t> inReach(const std::vector<WallItem>& items, const std::vector<double>& offsets) const {
        double top = adjustment_ ? adjustment_->get_value() : 0;
        double bottom = top + visibleHeight();
        // The first item that reaches into the built range.
        auto first = std::upper_bound(offsets.begin(), offsets.end(), top - kOverscan - WallListLayout::rowHeight);
        std::size_t start = first == offsets.begin() ? 0 : static_cast<std::size_t>(first - offsets.begin() - 1);
        std::vector<std::size_t> reached;
        for (std::size_t i = start; i < items.size(); ++i) {
            const WallItem& item = items[i];
            double y = offsets[i];
            if (y > bottom + kOverscan) break;
            if (item.kind == WallItem::Kind::gap || item.kind == WallItem::Kind::sectionEnd) continue;
            if (y + item.height() < top - kOverscan) continue;
            reached.push_back(i);
        }
        return reached;
    }

    // The list's height in view; before its first layout, its window's, which it never exceeds.
    double visibleHeight() const {
        if (adjustment_ && adjustment_->get_page_size() > 0) return adjustment_->get_page_size();
        if (const auto* window = dynamic_cast<const Gtk::Window*>(get_root())) {
            int width = 0, height = window->get_height();
            if (height <= 0) window->get_default_size(width, height);
            if (height > 0) return height;
        }
        return 2000;
    }

    // Builds the rows of the items in and near view and drops the others, and the rows that have
    // faded out. Run on a frame's tick, before its layout: a child added or removed while the list
    // is laid out leaves its scroller drawn without an allocation.
    void syncRows() {
        if (life_.isOver()) return;
        dropFadedRows();
        if (!get_mapped()) return;  // a hidden list builds nothing until shown
        const auto& items = wall_.items.get();
        auto offsets = WallListLayout::offsets(items);
        // The window's tabs by id, made only when a row must be built.
        std::optional<std::map<std::string, TabPointer>> tabs;
        auto lookup = [&]() -> const std::map<std::string, TabPointer>& {
            if (!tabs) {
                tabs.emplace();
                for (const auto& tab : wall_.browser().tabs.get()) tabs->emplace(tab->id(), tab);
            }
            return *tabs;
        };
        std::map<std::string, Gtk::Widget*> kept;
        for (std::size_t i : inReach(items, offsets)) {
            std::string key = keyOf(items[i]);
            if (Gtk::Widget* widget = takeOrMake(key, items[i], lookup)) kept[key] = widget;
        }
        // The row with the focus stays built, however far it is scrolled.
        Gtk::Widget* focused = get_focus_child();
        for (auto found = built_.begin(); focused && found != built_.end(); ++found) {
            if (found->second != focused) continue;
            kept.insert(*found);
            built_.erase(found);
            break;
        }
        for (auto& [key, widget] : built_) widget->unparent();
        built_ = std::move(kept);
        focusPendingRow();
    }

    void dropFadedRows() {
        std::erase_if(leaving_, [now = VeskFade::now()](const Leaving& row) {
            if (departure().progress(now - row.start) < 1) return false;
            row.widget->unparent();
            return true;
        });
    }

    // Syncs the rows on the next frame's tick.
    void scheduleSync() {
        if (syncTick_.running() || life_.isOver()) return;
        syncTick_.start(*this, [this](const Glib::RefPtr<Gdk::FrameClock>&) {
            syncRows();
            return false;
        });
    }

    // The row built for `key` last time, else a new one; none for an item without a row.
    template <typename Lookup>
    Gtk::Widget* takeOrMake(const std::string& key, const WallItem& item, Lookup& lookup) {
        if (auto found = built_.find(key); found != built_.end()) {
            Gtk::Widget* widget = found->second;
            built_.erase(found);
            return widget;
        }
        Gtk::Widget* widget = make(item, lookup());
        if (widget) widget->set_parent(*this);
        return widget;
    }

    static void placeRow(Gtk::Widget& row, double y, int width, double height) {
        int minimum = 0, natural = 0, b1 = 0, b2 = 0;
        row.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, b1, b2);
        row.size_allocate(
            Gtk::Allocation(0, static_cast<int>(std::lround(y)), std::max(width, minimum), static_cast<int>(height)),
            -1);
    }

    // A tab row shows whether it is picked and whether a tab is dropped onto it; a group's
    // header, its group and whether a tab is dropped into it.
    void showDragState(Gtk::Widget& widget, const WallItem& item) {
        const auto& drag = wall_.drag.get();
        if (auto* row = dynamic_cast<TabRowView*>(&widget)) {
            row->setPicked(wall_.multiSelection.get().contains(item.id));
            bool onto = drag && drag->target && std::holds_alternative<WallDropTarget::Onto>(drag->target->value) &&
                        std::get<WallDropTarget::Onto>(drag->target->value).tabID == item.id;
            row->setDropHighlight(onto);
        } else if (auto* header = dynamic_cast<GroupHeaderView*>(&widget)) {
            for (const auto& group : wall_.browser().manualGroups.get()) {
                if (group.id == item.id) {
                    header->setGroup(group);
                    break;
                }
            }
            bool joining = drag && drag->target && std::holds_alternative<WallDropTarget::Join>(drag->target->value) &&
                           std::get<WallDropTarget::Join>(drag->target->value).groupID == item.id;
            header->setDropHighlight(joining);
        }
    }

    // The row with the focus, kept built out of view, stands at its item.
    void placeFocusedRow(const std::vector<WallItem>& items, const std::vector<double>& offsets, int width,
                         std::set<Gtk::Widget*>& placed) {
        Gtk::Widget* focused = get_focus_child();
        if (!focused || placed.contains(focused)) return;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (builtWidget(items[i]) != focused) continue;
            placeRow(*focused, offsets[i], width, items[i].height());
            placed.insert(focused);
            return;
        }
    }

    void focusPendingRow() {
        if (!pendingFocus_) return;
        if (built_.contains(*pendingFocus_)) {
            main_loop::soon(life_, [this, key = *pendingFocus_] {
                if (auto again = built_.find(key); again != built_.end()) again->second->grab_focus();
            });
        }
        pendingFocus_.reset();
    }

    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
        const auto& items = wall_.items.get();
        auto offsets = WallListLayout::offsets(items);
        double width = get_width();
        double now = VeskFade::now();
        // The selection label under the selected row.
        auto labelIndex = selectedIndex(items);
        labelY_.reset();
        if (labelIndex && !draggingSelected()) {
            double y = glidingY(offsets[static_cast<std::size_t>(*labelIndex)] + labelShift_.level(now));
            labelY_ = y;
            wall_drawing::shadow(snapshot, 0, y, width, WallListLayout::rowHeight, 8, 1, 2, {0, 0, 0, 0.14});
            wall_drawing::fill(snapshot, 0, y, width, WallListLayout::rowHeight, 8,
                               wall_drawing::colour(*this, {VeskColor::Token::label}));
        }
        for (Gtk::Widget* child = get_first_child(); child; child = child->get_next_sibling()) snapshot_child(*child, snapshot);
        if (lineY_) {
            wall_drawing::fill(snapshot, 6, lineY_->level(now) - 1, width - 12, 2, 1,
                               wall_drawing::colour(*this, {VeskColor::Token::brassOnWall}));
        }
    }

public:
    // The list is one Tab stop: Tab from outside lands on the selected tab's row (or the first
    // row in view) and Tab from a row leaves the list; the arrow keys move up and down its items.
    bool moveFocus(Gtk::DirectionType direction) {
        Gtk::Widget* focused = get_focus_child();
        // Within a row (its rename field, its menu) the focus moves there first.
        if (focused && !focused->has_focus() && focused->child_focus(direction)) return true;
        switch (direction) {
        case Gtk::DirectionType::TAB_FORWARD:
        case Gtk::DirectionType::TAB_BACKWARD: return focused ? false : enter();
        case Gtk::DirectionType::UP:
        case Gtk::DirectionType::DOWN: return focused ? step(*focused, direction == Gtk::DirectionType::UP ? -1 : 1) : enter();
        default: return focus_hook::standard(gobj(), static_cast<GtkDirectionType>(direction));
        }
    }

private:
    static bool takesFocus(const WallItem& item) {
        return item.kind == WallItem::Kind::tab || item.kind == WallItem::Kind::groupHeader ||
               item.kind == WallItem::Kind::newTab;
    }

    Gtk::Widget* builtWidget(const WallItem& item) const {
        auto found = built_.find(keyOf(item));
        return found == built_.end() ? nullptr : found->second;
    }

    std::optional<std::size_t> indexOf(const Gtk::Widget& widget) const {
        const auto& items = wall_.items.get();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (builtWidget(items[i]) == &widget) return i;
        return std::nullopt;
    }

    bool enter() {
        const auto& items = wall_.items.get();
        if (auto selected = selectedIndex(items)) {
            const WallItem& item = items[static_cast<std::size_t>(*selected)];
            auto* row = builtWidget(item);
            if (row && row->grab_focus()) return true;
            // Scrolled out of the list's sight: brought in, it takes the focus once laid out.
            if (!row && adjustment_) {
                pendingFocus_ = keyOf(item);
                double y = WallListLayout::offsets(items)[static_cast<std::size_t>(*selected)];
                adjustment_->set_value(y + item.height() / 2 - adjustment_->get_page_size() / 2);
                scheduleSync();
                return true;
            }
        }
        auto offsets = WallListLayout::offsets(items);
        double top = adjustment_ ? adjustment_->get_value() : 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!takesFocus(items[i]) || offsets[i] + items[i].height() <= top) continue;
            if (auto* widget = builtWidget(items[i]); widget && widget->grab_focus()) return true;
        }
        return false;
    }

    // To the next item up or down that takes the focus; at either end the focus stays.
    bool step(Gtk::Widget& focused, int delta) {
        const auto& items = wall_.items.get();
        auto from = indexOf(focused);
        if (!from) return false;
        for (auto i = static_cast<std::ptrdiff_t>(*from) + delta; i >= 0 && i < static_cast<std::ptrdiff_t>(items.size()); i += delta) {
            const WallItem& item = items[static_cast<std::size_t>(i)];
            if (!takesFocus(item)) continue;
            if (auto* widget = builtWidget(item)) {
                if (widget->grab_focus()) return true;
                continue;
            }
            // Not built yet: scrolled into view, it takes the focus once laid out.
            pendingFocus_ = keyOf(item);
            if (adjustment_) {
                double y = WallListLayout::offsets(items)[static_cast<std::size_t>(i)];
                double page = adjustment_->get_page_size();
                adjustment_->set_value(delta < 0 ? y : y + item.height() - page);
            }
            scheduleSync();
            return true;
        }
        return true;
    }

    // A group being named scrolls into view once the list holds it, so that its name field shows.
    void reveal(const std::vector<WallItem>& items, const std::vector<double>& offsets) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].kind != WallItem::Kind::groupHeader || items[i].id != *revealing_) continue;
            revealing_.reset();
            if (!adjustment_) return;
            double y = offsets[i], bottom = y + items[i].height();
            main_loop::soon(life_, [this, y, bottom] {
                double top = adjustment_->get_value(), page = adjustment_->get_page_size();
                if (y < top) adjustment_->set_value(y);
                else if (bottom > top + page) adjustment_->set_value(bottom - page);
            });
            return;
        }
    }

    // Items new to the list arrive; built rows whose items are gone stay to fade out where they
    // stood; under reduced motion they only fade.
    void noteItems() {
        std::set<std::string> keys;
        for (const auto& item : wall_.items.get()) {
            if (item.kind != WallItem::Kind::gap && item.kind != WallItem::Kind::sectionEnd) keys.insert(keyOf(item));
        }
        bool animate = seen_;
        seen_ = true;
        double now = VeskFade::now();
        for (const auto& key : keys) {
            if (animate && !keys_.contains(key)) arrivals_[key] = now;
        }
        for (const auto& key : keys_) {
            auto found = built_.find(key);
            if (keys.contains(key) || found == built_.end() || !animate) continue;
            Gtk::Widget* widget = found->second;
            built_.erase(found);
            widget->set_can_target(false);
            widget->set_can_focus(false);
            accessibility::hide(*widget);
            auto placed = widget->get_allocation();
            leaving_.push_back({widget, static_cast<double>(placed.get_y()), static_cast<double>(placed.get_height()), now});
        }
        keys_ = std::move(keys);
        scheduleSync();
        keepMoving();
    }

    // Reallocates every frame while rows arrive, leave or part, or the line or label moves.
    void keepMoving() {
        if (motionTick_.running() || !moving(VeskFade::now())) return;
        motionTick_.start(*this, [this](const Glib::RefPtr<Gdk::FrameClock>&) {
            double time = VeskFade::now();
            double duration = arrival().duration;
            std::erase_if(arrivals_, [time, duration](const auto& arrived) { return time - arrived.second >= duration; });
            if (!leaving_.empty()) dropFadedRows();
            queue_allocate();
            queue_draw();
            if (moving(time)) return true;
            motionTick_.stop();
            return false;
        });
    }

    bool moving(double now) const {
        if (!arrivals_.empty() || !leaving_.empty() || labelShift_.moving(now) || (lineY_ && lineY_->moving(now))) return true;
        return std::any_of(shifts_.begin(), shifts_.end(), [now](const auto& entry) { return entry.second.fade.moving(now); });
    }

    // A row's parting: when the landing changes it springs from where the row stood (so rows that
    // already stand in their new place after a drop do not move); otherwise it is set at once.
    double partedShift(const std::string& key, double base, double parted, bool spring, double now) {
        auto found = shifts_.find(key);
        if (spring && found != shifts_.end()) {
            double standing = found->second.placed - base;
            found->second.fade = VeskFade(standing);
            found->second.fade.set(parted, landingAnimation(), now);
        } else if (found == shifts_.end() || found->second.fade.target() != parted) {
            found = shifts_.insert_or_assign(key, Parting{VeskFade(parted), 0}).first;
        }
        double shift = found->second.fade.level(now);
        found->second.placed = base + shift;
        return shift;
    }

    // The dragged row stands still (hidden); once dropped it shows in its new place at once.
    double unparted(const std::string& key) {
        shifts_.erase(key);
        return 0;
    }

    // The selection label's parting and the drop line follow the same spring.
    void placeLabelAndLine(const std::vector<WallItem>& items, const std::vector<double>& offsets, bool landingMoved,
                           double now) {
        const auto& drag = wall_.drag.get();
        auto landing = wall_.landingIndex();
        auto index = selectedIndex(items);
        double labelTarget = drag && index ? labelParting(*drag, landing, items, *index) : 0;
        double base = index ? offsets[static_cast<std::size_t>(*index)] : 0;
        if (landingMoved && index && index == labelIndex_ && !draggingSelected()) {
            labelShift_ = VeskFade(labelPlaced_ - base);
            labelShift_.set(labelTarget, landingAnimation(), now);
        } else if (labelShift_.target() != labelTarget || index != labelIndex_) {
            labelShift_ = VeskFade(labelTarget);
        }
        labelIndex_ = index;
        labelPlaced_ = base + labelShift_.level(now);

        std::optional<double> line;
        if (drag && landing && *landing <= static_cast<int>(items.size())) line = dropLineY(*landing, *drag, items);
        if (!line) {
            lineY_.reset();
        } else if (lineY_ && landingMoved) {
            lineY_->set(*line, landingAnimation(), now);
        } else if (!lineY_ || lineY_->target() != *line) {
            lineY_ = VeskFade(*line);
        }
    }

    static std::optional<VeskAnimation> landingAnimation() {
        return reduced() ? std::nullopt : std::optional<VeskAnimation>(kLanding);
    }

    // The item of the selected tab, none when the selected tab has no row (a pinned tab).
    std::optional<int> selectedIndex(const std::vector<WallItem>& items) const {
        const auto& selected = wall_.browser().selectionMark.tabID.get();
        for (std::size_t i = 0; selected && i < items.size(); ++i) {
            if (items[i].kind == WallItem::Kind::tab && items[i].id == *selected) return static_cast<int>(i);
        }
        return std::nullopt;
    }

    bool draggingSelected() const {
        const auto& drag = wall_.drag.get();
        const auto& selected = wall_.browser().selectionMark.tabID.get();
        return drag && drag->subject.kind == WallModel::Drag::Subject::Kind::tab && selected && drag->subject.id == *selected;
    }

    // Under reduced motion rows only fade in and out, on the short curve.
    static bool reduced() { return DesignSystem::shared().reduceMotion(); }
    static const VeskAnimation& arrival() { return reduced() ? VeskMotion::reduced : VeskMotion::fadeIn; }
    static const VeskAnimation& departure() { return reduced() ? VeskMotion::reduced : VeskMotion::dismiss; }
    static double travel() { return reduced() ? 0 : kRise; }

    // Leaving rows sink back 4 points as they fade out; the next sync removes them.
    void placeLeaving(int width, double now) {
        for (const Leaving& row : leaving_) {
            double progress = std::min(departure().progress(now - row.start), 1.0);
            row.widget->set_opacity(1 - progress);
            row.widget->size_allocate(Gtk::Allocation(0, static_cast<int>(std::lround(row.y - travel() * progress)), width,
                                                      static_cast<int>(row.height)), -1);
        }
    }

    // A selection change with the mark's animation glides the label from where it stood.
    void startGlide() {
        const auto* animation = std::any_cast<VeskAnimation>(&wall_.browser().selectionMark.animation);
        if (!animation || !labelY_) {
            glide_.reset();
            return;
        }
        glide_ = Glide{*labelY_, g_get_monotonic_time() / 1e6, *animation};
        if (glideTick_.running()) return;
        glideTick_.start(*this, [this](const Glib::RefPtr<Gdk::FrameClock>&) {
            queue_draw();
            if (glide_) return true;
            glideTick_.stop();
            return false;
        });
    }

    // The label's y on its way to `target`; the glide ends once its animation has settled.
    double glidingY(double target) {
        if (!glide_) return target;
        double elapsed = g_get_monotonic_time() / 1e6 - glide_->start;
        if (elapsed >= glide_->animation.settlingTime()) {
            glide_.reset();
            return target;
        }
        return glide_->from + (target - glide_->from) * glide_->animation.progress(elapsed);
    }

    static double labelParting(const WallModel::Drag& drag, std::optional<int> landing, const std::vector<WallItem>& items,
                               int index) {
        int count = static_cast<int>(items.size());
        if ((drag.originIndex < 0 || drag.originIndex >= count) && !drag.fromPlate) return 0;
        if (drag.fromPlate) {
            if (drag.subject.kind == WallModel::Drag::Subject::Kind::group || !landing) return 0;
            return index >= *landing ? WallListLayout::rowHeight : 0;
        }
        return parting(drag, landing, items, index);
    }

    Gtk::Widget* make(const WallItem& item, const std::map<std::string, TabPointer>& tabs) {
        switch (item.kind) {
            case WallItem::Kind::newTab: return newTabRow(wall_.browser());
            case WallItem::Kind::tab: {
                auto found = tabs.find(item.id);
                if (found == tabs.end()) return nullptr;
                return Gtk::make_managed<TabRowView>(found->second, wall_, item.group, wallSpace_);
            }
            case WallItem::Kind::groupHeader:
                for (const auto& group : wall_.browser().manualGroups.get()) {
                    if (group.id == item.id) return Gtk::make_managed<GroupHeaderView>(group, wall_, wallSpace_);
                }
                return nullptr;
            default: return nullptr;
        }
    }

    void reportFrame() {
        double x = 0, y = 0;
        if (!list_.translate_coordinates(wallSpace_, 0, 0, x, y)) return;
        wall_.listFrame = Rect{x, y, static_cast<double>(list_.get_width()), static_cast<double>(list_.get_height())};
    }

    WallModel& wall_;
    Gtk::Widget& wallSpace_;
    TabListView& list_;
    Glib::RefPtr<Gtk::Adjustment> adjustment_;
    std::map<std::string, Gtk::Widget*> built_;
    Subscriptions links_;
    struct Glide {
        double from;
        double start;
        VeskAnimation animation;
    };
    std::optional<Glide> glide_;
    std::optional<double> labelY_;
    FrameTick glideTick_;
    // Rows coming and going: keys of the items last seen, when new ones arrived, rows still leaving.
    std::set<std::string> keys_;
    bool seen_ = false;
    std::map<std::string, double> arrivals_;
    struct Leaving {
        Gtk::Widget* widget;
        double y, height, start;
    };
    std::vector<Leaving> leaving_;
    FrameTick motionTick_;
    FrameTick syncTick_;
    // Parting while a tab is dragged: each built row's shift and where it last stood; the label's
    // shift; the drop line's top.
    struct Parting {
        VeskFade fade;
        double placed;
    };
    std::optional<int> shownLanding_;
    std::map<std::string, Parting> shifts_;
    VeskFade labelShift_;
    std::optional<int> labelIndex_;
    double labelPlaced_ = 0;
    std::optional<VeskFade> lineY_;
    Gtk::Widget* filler_ = nullptr;
    std::optional<std::string> pendingFocus_;  // the item to focus once it is built
    std::optional<std::string> revealing_;     // the group to scroll into view once laid out
    Lifetime life_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

TabListView::TabListView(WallModel& wall, Gtk::Widget& wallSpace) {
    set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::EXTERNAL);
    set_overlay_scrolling(true);
    set_propagate_natural_height(false);
    set_focusable(false);  // the rows take the focus, never the scroller
    rows_ = Gtk::make_managed<Rows>(wall, wallSpace, *this);
    auto* viewport = Gtk::make_managed<Gtk::Viewport>(Glib::RefPtr<Gtk::Adjustment>(), Glib::RefPtr<Gtk::Adjustment>());
    viewport->set_scroll_to_focus(true);
    viewport->set_child(*rows_);
    set_child(*viewport);
    rows_->follow(get_vadjustment());
    WallModel* model = &wall;
    onHover(*this, [model](bool inside) { model->pointerInList(inside); });
}

TabListView::~TabListView() = default;

TabListView::Edges TabListView::edges(double offset, double content, double visible) {
    return {offset > 1, visible + 1 < content - offset};
}

TabListView::Edges TabListView::edges() const {
    auto adjustment = const_cast<TabListView*>(this)->get_vadjustment();
    return edges(adjustment->get_value(), rows_->contentHeight(), get_height());
}

int TabListView::leavingRows() const { return rows_->leaving(); }

bool TabListView::moving() const { return rows_->moving(); }

// The rows fade into the wall over 20 points at an edge while content lies beyond it.
void TabListView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    Gtk::ScrolledWindow::snapshot_vfunc(snapshot);
    Edges clipped = edges();
    if (!clipped.top && !clipped.bottom) return;
    VeskRGBA wall = wall_drawing::colour(*this, {VeskColor::Token::wall});
    GdkRGBA solid{float(wall.red), float(wall.green), float(wall.blue), float(wall.alpha)};
    GdkRGBA clear = solid;
    clear.alpha = 0;
    float w = static_cast<float>(get_width()), h = static_cast<float>(get_height()), fade = static_cast<float>(edgeFade);
    auto band = [&](float top, GdkRGBA from, GdkRGBA to) {
        graphene_rect_t bounds = GRAPHENE_RECT_INIT(0.f, top, w, fade);
        graphene_point_t start = GRAPHENE_POINT_INIT(0.f, top), end = GRAPHENE_POINT_INIT(0.f, top + fade);
        GskColorStop stops[] = {{0.f, from}, {1.f, to}};
        gtk_snapshot_append_linear_gradient(snapshot->gobj(), &bounds, &start, &end, stops, 2);
    };
    if (clipped.top) band(0, solid, clear);
    if (clipped.bottom) band(h - fade, clear, solid);
}

Gtk::Widget& TabListView::rows() { return *rows_; }

std::vector<Gtk::Widget*> TabListView::builtRows() const { return rows_->builtRows(); }

std::optional<double> TabListView::selectionLabelY() const { return rows_->labelY(); }

}  // namespace vesk
