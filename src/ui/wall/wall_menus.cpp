#include "ui/wall/wall_menus.h"

#include <map>

#include <cairo.h>
#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>
#include <gio/gio.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "core/commands/key_combo.h"
#include "core/text/join.h"
#include "core/text/split.h"
#include "ui/design/accessibility.h"
#include "ui/design/cairo_shapes.h"
#include "ui/design/menu_label.h"

namespace vesk::wall_menus {

namespace {

using Ids = std::vector<std::string>;

Ids splitIDs(const std::string& text) {
    auto ids = text::nonEmptyPieces(text, ",");
    return {ids.begin(), ids.end()};
}

// "first:rest" split at the first colon.
std::pair<std::string, std::string> pair(const std::string& text) {
    auto colon = text.find(':');
    if (colon == std::string::npos) return {text, ""};
    return {text.substr(0, colon), text.substr(colon + 1)};
}

Glib::RefPtr<Gio::MenuItem> item(const std::string& title, const std::string& action, const std::string& target) {
    auto made = Gio::MenuItem::create(title, "");
    made->set_action_and_target(std::string(kPrefix) + "." + action, Glib::Variant<Glib::ustring>::create(target));
    return made;
}

// A 12 × 12 point swatch of a pigment, drawn at twice the size; the same object each time.
Glib::RefPtr<Gio::Icon> swatch(SealPigment pigment, bool selected) {
    static std::map<std::pair<SealPigment, bool>, Glib::RefPtr<Gio::Icon>> cache;
    auto key = std::make_pair(pigment, selected);
    if (auto found = cache.find(key); found != cache.end()) return found->second;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 24, 24);
    cairo_t* cairo = cairo_create(surface);
    cairo_scale(cairo, 2, 2);
    cairo_shapes::roundedRect(cairo, 0.5, 0.5, 11, 11, 3);
    cairo_shapes::setSource(cairo, seal_pigment::rgba(pigment));
    cairo_fill_preserve(cairo);
    cairo_set_source_rgba(cairo, 0, 0, 0, 0.18);
    cairo_set_line_width(cairo, 0.5);
    cairo_stroke(cairo);
    cairo_destroy(cairo);
    std::string png;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(surface);
    GBytes* bytes = g_bytes_new(png.data(), png.size());
    auto icon = Glib::wrap(g_bytes_icon_new(bytes));
    g_bytes_unref(bytes);
    cache[key] = icon;
    return icon;
}

std::string swatchID(SealPigment pigment) { return std::string("colour-") + pigmentName(pigment); }

bool comparable(const BrowserTab& tab) { return !tab.url.get().empty() && !tab.agentOwner; }

// "Open in Split View": the tab beside the selected one, or a new tab beside the selected one.
Glib::RefPtr<Gio::Menu> splitSection(const TabPointer& tab, const BrowserModel& browser) {
    auto section = Gio::Menu::create();
    if (browser.canOpenInSplit(tab)) section->append_item(item("Open in Split View", "open-in-split", tab->id()));
    return section;
}

// The tabs Close Other Tabs closes beside `kept`: the window's own, unpinned.
std::vector<TabPointer> othersOf(const BrowserModel& browser, const TabPointer& kept) {
    std::vector<TabPointer> others;
    for (const auto& each : browser.tabs.get())
        if (each != kept && !each->agentOwner && !each->pinned.get()) others.push_back(each);
    return others;
}

}  // namespace

std::string pigmentTitle(SealPigment pigment) {
    switch (pigment) {
        case SealPigment::ultramarine: return "Ultramarine";
        case SealPigment::cerulean: return "Cerulean";
        case SealPigment::cobaltTeal: return "Cobalt teal";
        case SealPigment::madder: return "Madder";
        case SealPigment::caputMortuum: return "Caput mortuum";
        case SealPigment::manganeseViolet: return "Manganese violet";
        case SealPigment::paynesGrey: return "Payne\u2019s grey";
        case SealPigment::rawUmber: return "Raw umber";
    }
    return "";
}

Glib::RefPtr<Gio::Menu> tabRowMenu(const TabPointer& tab, WallModel& wall, const std::optional<std::string>& groupID) {
    BrowserModel& browser = wall.browser();
    const std::string& id = tab->id();
    bool pinned = tab->pinned.get();
    Ids newGroupTabs = wall.tabsForNewGroup(tab);
    Ids compareTabs = wall.tabsForCompare(tab);
    bool hasAddress = !tab->url.get().empty();
    bool hasAudio = tab->isPlayingAudio.get() || tab->audioMuted.get();
    int ownTabs = 0;
    for (const auto& each : browser.tabs.get()) ownTabs += !each->agentOwner;

    auto menu = Gio::Menu::create();
    auto first = Gio::Menu::create();
    first->append_item(item(pinned ? "Unpin Tab" : "Pin Tab", "toggle-pin", id));
    if (!pinned) {
        int count = static_cast<int>(newGroupTabs.size());
        auto newGroup = item(count < 2 ? "Add to New Group" : "New Group from " + std::to_string(count) + " Tabs", "new-group", id);
        newGroup->set_attribute_value("accel", Glib::Variant<Glib::ustring>::create(
                                                   KeyCombo('g', {KeyCombo::Modifier::option, KeyCombo::Modifier::command}).accelerator()));
        first->append_item(newGroup);
        Ids adding = count >= 2 ? newGroupTabs : Ids{id};
        auto others = Gio::Menu::create();
        for (const auto& group : browser.manualGroups.get()) {
            if (groupID && group.id == *groupID) continue;
            others->append_item(
                item(menu_label::verbatim(group.name), "add-to-group", group.id + ":" + text::join(adding, ",")));
        }
        if (others->get_n_items() > 0) first->append_submenu("Add to Group", others);
        if (groupID) first->append_item(item("Remove from Group", "remove-from-group", id));
    }
    if (browser.compareHandler && compareTabs.size() >= 2) {
        if (compareTabs.size() > 6) {
            first->append_item(item("Compare up to 6 tabs", "compare-disabled", ""));
        } else {
            first->append_item(item("Compare " + std::to_string(compareTabs.size()) + " tabs", "compare",
                                    text::join(compareTabs, ",")));
        }
    }
    menu->append_section(first);
    menu->append_section(splitSection(tab, browser));

    auto middle = Gio::Menu::create();
    if (tab->agentOwner) {
        middle->append_item(item("Take Over", "take-over", id));
    } else if (hasAddress) {
        middle->append_item(item("Reload Tab", "reload", id));
        middle->append_item(item("Duplicate Tab", "duplicate", id));
        if (browser.moveToNewWindow && ownTabs >= 2) middle->append_item(item("Move Tab to New Window", "move-to-new-window", id));
    }
    if (hasAddress) middle->append_item(item("Copy Link", "copy-link", id));
    if (hasAudio) middle->append_item(item(tab->audioMuted.get() ? "Unmute Tab" : "Mute Tab", "toggle-mute", id));
    menu->append_section(middle);

    auto last = Gio::Menu::create();
    last->append_item(item("Close Tab", "close", id));
    if (!othersOf(browser, tab).empty()) last->append_item(item("Close Other Tabs", "close-others", id));
    menu->append_section(last);
    return menu;
}

Glib::RefPtr<Gio::Menu> groupMenu(const ManualTabGroup& group, WallModel& wall) {
    BrowserModel& browser = wall.browser();
    auto menu = Gio::Menu::create();
    auto first = Gio::Menu::create();
    first->append_item(item("Rename\u2026", "rename-group", group.id));
    auto colours = Gio::Menu::create();
    for (SealPigment pigment : allSealPigments) {
        auto entry = item(pigmentTitle(pigment), "group-colour", group.id + ":" + pigmentName(pigment));
        entry->set_icon(swatch(pigment, pigment == group.color));
        // A menu shows an icon beside no title: the popover puts in a swatch-and-name item instead.
        entry->set_attribute_value("custom", Glib::Variant<Glib::ustring>::create(swatchID(pigment)));
        colours->append_item(entry);
    }
    first->append_submenu("Colour", colours);
    first->append_item(item("New Tab in Group", "new-tab-in-group", group.id + ":" + std::to_string(group.tabIDs.size())));
    first->append_item(item(group.collapsed ? "Expand Group" : "Collapse Group", "toggle-group", group.id));
    if (browser.compareHandler) {
        Ids comparableTabs;
        for (const auto& id : group.tabIDs) {
            if (TabPointer tab = browser.tab(id); tab && comparable(*tab)) comparableTabs.push_back(id);
        }
        if (comparableTabs.size() >= 2 && comparableTabs.size() <= 6) {
            first->append_item(item("Compare tabs in group", "compare", text::join(comparableTabs, ",")));
        }
    }
    menu->append_section(first);
    auto last = Gio::Menu::create();
    last->append_item(item("Ungroup", "ungroup", group.id));
    last->append_item(item("Close Group", "close-group", group.id));
    menu->append_section(last);
    return menu;
}

void addSwatches(Gtk::PopoverMenu& popover, const ManualTabGroup& group) {
    for (SealPigment pigment : allSealPigments) {
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->add_css_class("flat");
        button->add_css_class("vesk-menu-swatch");
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        auto* image = Gtk::make_managed<Gtk::Image>(swatch(pigment, pigment == group.color));
        image->set_pixel_size(12);
        accessibility::hide(*image);
        auto* title = Gtk::make_managed<Gtk::Label>(pigmentTitle(pigment));
        title->set_xalign(0);
        title->set_hexpand(true);
        row->append(*image);
        row->append(*title);
        button->set_child(*row);
        std::string target = group.id + ":" + pigmentName(pigment);
        button->signal_clicked().connect([&popover, target] {
            std::string colourAction = kPrefix;
            colourAction += ".group-colour";
            popover.activate_action(colourAction, Glib::Variant<Glib::ustring>::create(target));
            popover.popdown();
        });
        popover.add_child(*button, swatchID(pigment));
    }
}

Glib::RefPtr<Gio::SimpleActionGroup> actions(WallModel& wall) {
    auto group = Gio::SimpleActionGroup::create();
    WallModel* model = &wall;
    auto add = [&](const std::string& name, std::function<void(const std::string&)> run) {
        auto action = Gio::SimpleAction::create(name, Glib::VARIANT_TYPE_STRING);
        action->signal_activate().connect([run = std::move(run)](const Glib::VariantBase& parameter) {
            run(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get());
        });
        group->add_action(action);
        return action;
    };
    auto withTab = [model](std::function<void(BrowserModel&, const TabPointer&)> run) {
        return [model, run = std::move(run)](const std::string& id) {
            if (TabPointer tab = model->browser().tab(id)) run(model->browser(), tab);
        };
    };
    add("toggle-pin", withTab([](BrowserModel& b, const TabPointer& t) { b.togglePin(t); }));
    // A tab gone since the menu opened makes no group of whatever else is selected.
    add("new-group", [model](const std::string& id) {
        if (TabPointer tab = model->browser().tab(id)) model->newGroup(tab);
    });
    add("add-to-group", [model](const std::string& target) {
        auto [groupID, ids] = pair(target);
        model->browser().addTabs(splitIDs(ids), groupID);
    });
    add("remove-from-group", [model](const std::string& id) { model->browser().removeFromGroup(id); });
    // The picked rows leave the multiple selection once they are compared.
    add("compare", [model](const std::string& ids) {
        if (!model->browser().compareHandler) return;
        model->browser().compareHandler(splitIDs(ids));
        model->clearMultiSelection();
    });
    add("compare-disabled", [](const std::string&) {})->set_enabled(false);
    add("open-in-split", withTab([](BrowserModel& b, const TabPointer& t) { b.openInSplit(t); }));
    add("take-over", withTab([](BrowserModel& b, const TabPointer& t) { b.takeOver(t); }));
    add("reload", withTab([](BrowserModel&, const TabPointer& t) { t->reload(); }));
    add("duplicate", withTab([](BrowserModel& b, const TabPointer& t) { b.newTab(t->url.get()); }));
    add("move-to-new-window", withTab([](BrowserModel& b, const TabPointer& t) {
            if (b.moveToNewWindow) b.moveToNewWindow(t);
        }));
    add("copy-link", withTab([](BrowserModel&, const TabPointer& t) {
            if (auto display = Gdk::Display::get_default()) display->get_clipboard()->set_text(t->url.get());
        }));
    add("toggle-mute", withTab([](BrowserModel&, const TabPointer& t) { t->toggleAudioMuted(); }));
    add("close", withTab([](BrowserModel& b, const TabPointer& t) { b.close(t, false); }));
    add("close-others", withTab([](BrowserModel& b, const TabPointer& t) {
            b.select(t);
            for (const auto& other : othersOf(b, t)) b.close(other, false);
        }));

    add("rename-group", [model](const std::string& id) { model->renamingGroupID.set(id); });
    add("group-colour", [model](const std::string& target) {
        auto [groupID, name] = pair(target);
        if (auto pigment = pigmentNamed(name)) model->browser().setGroupColor(groupID, *pigment);
    });
    add("new-tab-in-group", [model](const std::string& target) {
        auto [groupID, count] = pair(target);
        BrowserModel& browser = model->browser();
        browser.newTab();
        if (auto selected = browser.selected.get()) browser.move(*selected, TabDestination::group(groupID, std::stoi(count)));
    });
    add("toggle-group", [model](const std::string& id) { model->browser().toggleGroupCollapsed(id); });
    add("ungroup", [model](const std::string& id) { model->browser().ungroup(id); });
    add("close-group", [model](const std::string& id) { model->browser().closeGroup(id); });
    return group;
}

}  // namespace vesk::wall_menus
