#pragma once
// The gallery's menu entries over actions of an action map (the application): choose a painting,
// change daily, hide or show, and the museum page. Callers put `menu()` into their context menus.

#include <functional>
#include <string>
#include <vector>

#include <giomm/actionmap.h>
#include <giomm/menu.h>
#include <giomm/simpleaction.h>

#include "core/base/lifetime.h"
#include "core/gallery/gallery_model.h"

namespace vesk {

class GalleryMenuItems {
public:
    using OpenSource = std::function<void(const std::string&)>;

    // Adds the actions "galleryChoose", "galleryChangesDaily", "galleryHidden" and "gallerySource"
    // to `actions`; `prefix` is how menus name that map ("app").
    GalleryMenuItems(GalleryModel& gallery, Gio::ActionMap& actions, OpenSource openSource,
                     const std::string& prefix = "app");
    ~GalleryMenuItems();

    const Glib::RefPtr<Gio::Menu>& menu() const { return menu_; }

private:
    void rebuild();

    GalleryModel& gallery_;
    std::string prefix_;
    Glib::RefPtr<Gio::Menu> menu_ = Gio::Menu::create();
    Glib::RefPtr<Gio::SimpleAction> choose_, daily_, hidden_;
    Subscriptions observations_;
};

}  // namespace vesk
