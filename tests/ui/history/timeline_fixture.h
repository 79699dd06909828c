/*
 * Tests hand their rows to show(), which stores them by key, swaps the list's items and waits for
 * a drawn frame. The list asks the factory for widgets as rows come near its visible part, and the
 * bind handler looks each row up by key. Tests read the result through control() and rowTop(),
 * which answer null or nothing for a row without content and so can be polled.
 */
#pragma once
// A list of lazy rows in a scroller in a window, as the day column holds them, for the parts that
// scroll the list and walk its focus. Each row has a height and a number of buttons (none: a label).

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/listview.h>
#include <gtkmm/noselection.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/stringobject.h>
#include <gtkmm/window.h>

#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"
#include "ui/history/lazy_row.h"
#include "ui/history/timeline.h"

namespace vesk::testing {

class TimelineFixture : public ::testing::Test {
protected:
    struct Row {
        std::string key;
        int buttons = 1;
        int height = 60;
    };

    Gtk::Window window;
    Gtk::Box box{Gtk::Orientation::VERTICAL, 0};
    Gtk::Button before{"Before"};  // what stands before the list
    Gtk::ScrolledWindow scroller;
    Glib::RefPtr<Gtk::StringList> items = Gtk::StringList::create({});
    // rowFactory() runs before rows_ is constructed. That works because the factory only captures
    // this, and the list has no items to bind until show().
    Gtk::ListView list{Gtk::NoSelection::create(items), rowFactory()};
    std::vector<std::string> keys;
    Timeline timeline{scroller, list, keys};

    TimelineFixture() {
        DesignSystem::shared();
        scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
        scroller.set_child(list);
        scroller.set_vexpand(true);
        box.append(before);
        box.append(scroller);
        // At most five rows of 60 fit in a height of 300, so a long list leaves its far rows
        // unbuilt.
        window.set_default_size(400, 300);
        window.set_child(box);
    }
    ~TimelineFixture() override {
        // The window, box and button are members, not managed widgets, so they are taken apart
        // before the members are destroyed.
        window.unset_child();
        box.remove(scroller);
        box.remove(before);
        window.close();
        // The override is shared by the whole process; left set, it would carry over into the next
        // test.
        AppearanceSettings::shared().setOverride(std::nullopt);
    }

    // Shows the rows and waits for the window to draw them.
    void show(std::vector<Row> shown) {
        // The map is filled before the splice, because new items make the list bind, and at() in
        // the bind handler throws on a key the map lacks. Of rows with the same key the map keeps
        // the last. A failed assertion leaves only show(), not the calling test.
        keys.clear();
        rows_.clear();
        std::vector<Glib::ustring> names;
        for (auto& row : shown) {
            keys.push_back(row.key);
            names.push_back(row.key);
            rows_[row.key] = row;
        }
        items->splice(0, items->get_n_items(), names);
        window.present();
        ASSERT_TRUE(runUntil([&] { return scroller.get_mapped() && scroller.get_height() > 0; }));
        ASSERT_TRUE(laidOutAndDrawn(scroller));
    }

    // `count` rows "r0", "r1", … of `buttons` controls each.
    static std::vector<Row> numbered(int count, int buttons = 1) {
        std::vector<Row> made;
        // The height stays at its default of 60, which the tests use to work out positions.
        for (int i = 0; i < count; ++i) made.push_back({"r" + std::to_string(i), buttons});
        return made;
    }

    // The `index`th button of a row the list built.
    Gtk::Button* control(const std::string& key, std::size_t index = 0) const {
        Gtk::Widget* content = timeline.content(key);
        if (!content) return nullptr;
        auto buttons = all<Gtk::Button>(*content);
        return index < buttons.size() ? buttons[index] : nullptr;
    }

    Gtk::Widget* focus() { return window.get_focus(); }

    // Where a built row's top stands in the scroller.
    std::optional<double> rowTop(const std::string& key) {
        Gtk::Widget* content = timeline.content(key);
        double x = 0, y = 0;
        // Measured from the scroller's top edge: 0 is flush with it, and a negative value is
        // scrolled off above.
        if (!content || !content->get_mapped() || !content->translate_coordinates(scroller, 0, 0, x, y))
            return std::nullopt;
        return y;
    }

private:
    Glib::RefPtr<Gtk::ListItemFactory> rowFactory() {
        auto factory = Gtk::SignalListItemFactory::create();
        factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
            item->set_child(*Gtk::make_managed<LazyRow>());
            item->set_activatable(false);
            item->set_selectable(false);
        });
        factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
            auto* row = dynamic_cast<LazyRow*>(item->get_child());
            auto key = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
            if (!row || !key) return;
            const Row& made = rows_.at(key->get_string());
            // The builder holds its own copy of the row, so it stays valid after a later show()
            // clears the map.
            row->bind(
                made.key, [made] { return build(made); }, made.height, [](const std::string&, int) {});
        });
        factory->signal_unbind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
            if (auto* row = dynamic_cast<LazyRow*>(item->get_child())) row->unbind();
        });
        return factory;
    }

    static Gtk::Widget* build(const Row& row) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
        box->set_size_request(-1, row.height);
        if (row.buttons == 0) box->append(*Gtk::make_managed<Gtk::Label>(row.key));
        for (int i = 0; i < row.buttons; ++i)
            box->append(*Gtk::make_managed<Gtk::Button>(row.key + "/" + std::to_string(i)));
        return box;
    }

    std::map<std::string, Row> rows_;
};

}  // namespace vesk::testing
