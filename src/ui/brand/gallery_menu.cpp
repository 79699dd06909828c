/*
 * Actions and menu entries are tied to the gallery model in a loop: activating an action only
 * changes the model, and the model's observer then updates the action states and rebuilds the
 * menu. Check marks and labels thus follow the model, whoever changed it.
 */
#include "ui/brand/gallery_menu.h"

#include "ui/design/menu_label.h"

namespace vesk {

GalleryMenuItems::GalleryMenuItems(GalleryModel& gallery, Gio::ActionMap& actions, OpenSource openSource,
                                   const std::string& prefix)
    : gallery_(gallery), prefix_(prefix) {
    // The state is the index of the current painting, and GTK marks the menu item whose target
    // equals it.
    choose_ = Gio::SimpleAction::create_radio_integer("galleryChoose", gallery_.index.get());
    choose_->signal_activate().connect([this](const Glib::VariantBase& value) {
        gallery_.select(Glib::VariantBase::cast_dynamic<Glib::Variant<int>>(value).get());
    });
    daily_ = Gio::SimpleAction::create_bool("galleryChangesDaily", gallery_.changesDaily().get());
    daily_->signal_activate().connect([this](const Glib::VariantBase&) { gallery_.setChangesDaily(!gallery_.changesDaily().get()); });
    hidden_ = Gio::SimpleAction::create("galleryHidden");
    hidden_->signal_activate().connect([this](const Glib::VariantBase&) { gallery_.setHidden(!gallery_.hidden().get()); });
    auto source = Gio::SimpleAction::create("gallerySource");
    source->signal_activate().connect([this, openSource = std::move(openSource)](const Glib::VariantBase&) {
        if (openSource) openSource(gallery_.painting().source);
    });
    // The map keeps its own reference to each action, so the local source action outlives the
    // constructor.
    for (const auto& action : {choose_, daily_, hidden_, source}) actions.add_action(action);

    observations_ += gallery_.observe([this] {
        choose_->change_state(gallery_.index.get());
        daily_->change_state(gallery_.changesDaily().get());
        rebuild();
    });
    rebuild();
}

GalleryMenuItems::~GalleryMenuItems() {
    // The observer captures this, so it is cut before the members it uses are destroyed.
    observations_.cut();
}

void GalleryMenuItems::rebuild() {
    // The same menu object is emptied and refilled, so context menus that already include it show
    // the new entries.
    menu_->remove_all();
    auto paintings = Gio::Menu::create();
    const auto& collection = GalleryPainting::collection();
    for (std::size_t i = 0; i < collection.size(); ++i) {
        auto item = Gio::MenuItem::create(menu_label::verbatim(collection[i].title), "");
        // The third painting, for example, activates galleryChoose with target 2, which select()
        // receives.
        item->set_action_and_target(prefix_ + ".galleryChoose", Glib::Variant<int>::create(static_cast<int>(i)));
        paintings->append_item(item);
    }
    auto choices = Gio::Menu::create();
    choices->append_submenu("Choose painting", paintings);
    choices->append("Change daily", prefix_ + ".galleryChangesDaily");
    // galleryHidden has no state to show, so the label tells the two cases apart and is renewed by
    // each rebuild.
    choices->append(gallery_.hidden().get() ? "Show painting" : "Hide painting", prefix_ + ".galleryHidden");
    menu_->append_section(choices);
    auto museum = Gio::Menu::create();
    museum->append("View at the Art Institute", prefix_ + ".gallerySource");
    menu_->append_section(museum);
}

}  // namespace vesk
