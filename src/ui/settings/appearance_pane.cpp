#include <cmath>

#include <gtkmm/drawingarea.h>

#include "core/files/preferences.h"
#include "core/gallery/gallery_model.h"
#include "core/grouping/tab_grouping_coordinator.h"
#include "core/settingsscreen/tab_layout_setting.h"
#include "core/tabsleep/tab_sleep_controller.h"
#include "ui/design/accessibility.h"
#include "ui/design/cairo_shapes.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/design/window_root.h"
#include "ui/settings/reading_sections.h"
#include "ui/settings/setting_form.h"
#include "ui/settings/settings_panes.h"

namespace vesk::settings_panes {
namespace {

constexpr const char* kGrainKey = "VeskWallGrain";

// A miniature window in its own wall's colours, ringed when chosen.
Gtk::Widget* wallChoice(VeskWall wall, bool selected, std::function<void()> action) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    vesk_controls::veskPlainButton(*button, {9});
    auto* stack = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    auto* miniature = Gtk::make_managed<Gtk::DrawingArea>();
    miniature->set_content_width(76);
    miniature->set_content_height(50);
    miniature->set_draw_func([miniature, wall, selected](const Cairo::RefPtr<Cairo::Context>& context, int, int) {
        cairo_t* cr = context->cobj();
        auto look = VeskWindowRoot::appearanceOf(*miniature);
        look.wall = wall;
        auto colour = [&](VeskColor::Token token) { return vesk_color::value(token, look); };
        const double x = 2, y = 2, w = 72, h = 46;
        cairo_shapes::roundedRect(cr, x, y, w, h, 7);
        cairo_shapes::setSource(cr, colour(VeskColor::Token::wall));
        cairo_fill(cr);
        cairo_shapes::roundedRect(cr, x + w - 5 - 34, y + 5, 34, 26, 3);
        cairo_shapes::setSource(cr, colour(VeskColor::Token::paper));
        cairo_fill(cr);
        cairo_shapes::roundedRect(cr, x + 6, y + 9, 20, 5, 2.5);
        cairo_shapes::setSource(cr, colour(VeskColor::Token::label));
        cairo_fill(cr);
        double ring = selected ? 2 : 0.5;
        cairo_shapes::roundedRect(cr, ring / 2, ring / 2, w + 4 - ring, h + 4 - ring, 9);
        cairo_shapes::setSource(cr, colour(selected ? VeskColor::Token::focus : VeskColor::Token::line2));
        cairo_set_line_width(cr, ring);
        cairo_stroke(cr);
    });
    stack->append(*miniature);
    std::string caption = wall == VeskWall::linen ? "Linen" : "Gallery";
    auto* label = setting_form::text(caption, {selected ? "vesk-ink" : "vesk-ink2", "vesk-wall-caption"});
    if (selected) label->add_css_class("selected");
    label->set_xalign(0.5);
    stack->append(*label);
    button->set_child(*stack);
    accessibility::label(*button, caption);
    gtk_accessible_update_state(GTK_ACCESSIBLE(button->gobj()), GTK_ACCESSIBLE_STATE_SELECTED, selected, -1);
    button->signal_clicked().connect(std::move(action));
    return button;
}

int scaleStep(double stored) {
    double shown = vesk_text_scale::normalized(stored);
    for (std::size_t i = 0; i < std::size(vesk_text_scale::kSteps); ++i) {
        if (std::abs(vesk_text_scale::kSteps[i] - shown) < 1e-6) return static_cast<int>(i);
    }
    return 1;
}

}  // namespace

Gtk::Widget* appearance(Appearance models) {
    auto* form = Gtk::make_managed<SettingsForm>();
    auto& preferences = models.preferences;

    auto& size = form->section("", "All text in Vesk\u2019s windows, from the tab list to threads and History. The "
                                   "Projects map zooms with Ctrl++ and Ctrl+\u2212.");
    std::vector<std::string> steps;
    for (double step : vesk_text_scale::kSteps) steps.push_back(vesk_text_scale::title(step));
    auto& picker = SettingsForm::picker(size, "Text size", steps, scaleStep(preferences.get<double>(DesignSystem::kTextScaleKey, 1.0)),
                                        [](int) {});
    // The new size rebuilds every window root, this picker's too: store it once its signal returned.
    picker.property_selected().signal_changed().connect([&picker, &preferences] {
        auto chosen = picker.get_selected();
        if (chosen == GTK_INVALID_LIST_POSITION) return;
        double factor = vesk_text_scale::kSteps[chosen];
        setting_form::afterSignal(picker, [&preferences, factor] { preferences.set(DesignSystem::kTextScaleKey, factor); });
    });

    auto& wall = form->section();
    auto* choices = Gtk::make_managed<LiveBox>(
        [&preferences](Gtk::Box& box) {
            auto stored = vesk_color::wallNamed(preferences.get<std::string>(DesignSystem::kWallKey, ""));
            for (VeskWall each : {VeskWall::gallery, VeskWall::linen}) {
                box.append(*wallChoice(each, stored == each, [&preferences, each, &box] {
                    setting_form::afterSignal(box, [&preferences, each] {
                        preferences.set(DesignSystem::kWallKey, std::string(vesk_color::rawValue(each)));
                    });
                }));
            }
        },
        Gtk::Orientation::HORIZONTAL, 10);
    setting_form::follow(*choices, DesignSystem::shared().changed(), [choices] { choices->rebuild(); });
    SettingsForm::row(wall, "Wall", "", choices);
    SettingsForm::toggle(wall, "Plaster grain on the wall", "", preferences.get<bool>(kGrainKey, true),
                         [&preferences](bool on) { preferences.set(kGrainKey, on); });

    auto& gallery = models.gallery;
    auto& painting = form->section("Painting");
    std::vector<std::string> paintings;
    for (const auto& each : GalleryPainting::collection()) paintings.push_back(each.title + ", " + each.artist);
    auto& chooser = SettingsForm::picker(painting, "Painting", paintings, gallery.index.get(),
                                         [&gallery](int chosen) { gallery.select(chosen); });
    setting_form::follow(chooser, gallery.index.changed(),
                         [&chooser, &gallery] { chooser.set_selected(static_cast<guint>(gallery.index.get())); });
    auto& daily = SettingsForm::toggle(painting, "Change daily", "", gallery.changesDaily().get(),
                                       [&gallery](bool on) { gallery.setChangesDaily(on); });
    auto& show = SettingsForm::toggle(painting, "Show painting", "", !gallery.hidden().get(),
                                      [&gallery](bool on) { gallery.setHidden(!on); });
    setting_form::follow(daily, const_cast<Published<bool>&>(gallery.changesDaily()).changed(),
                         [&daily, &gallery] { daily.set_active(gallery.changesDaily().get()); });
    setting_form::follow(show, const_cast<Published<bool>&>(gallery.hidden()).changed(),
                         [&show, &gallery] { show.set_active(!gallery.hidden().get()); });
    reading_sections::add(*form, preferences);
    return form;
}

Gtk::Widget* tabs(Tabs models) {
    auto* form = Gtk::make_managed<SettingsForm>();
    auto& layout = models.layout;
    auto& first = form->section();
    auto buttons = SettingsForm::radios(first, "Tabs", {"Vertical, on the wall", "Horizontal, in one band"},
                                        layout.layout().get() == TabLayout::horizontal ? 1 : 0, [&layout](int chosen) {
                                            layout.setLayout(chosen == 1 ? TabLayout::horizontal : TabLayout::vertical);
                                        });
    setting_form::follow(*buttons.front(), layout.layout().changed(), [buttons, &layout] {
        buttons[layout.layout().get() == TabLayout::horizontal ? 1 : 0]->set_active(true);
    });

    auto& second = form->section();
    if (auto* grouping = models.grouping) {
        auto& toggle = SettingsForm::toggle(
            second, "Group tabs on the start page",
            "Open the start page to see your tabs grouped by what you\u2019re doing. Your tab list stays as you arrange it.",
            grouping->automatic.get(), [grouping](bool on) { grouping->setAutomatic(on); });
        setting_form::follow(toggle, grouping->automatic.changed(),
                             [&toggle, grouping] { toggle.set_active(grouping->automatic.get()); });
    }
    if (auto* sleep = models.sleep) {
        auto& toggle = SettingsForm::toggle(
            second, "Put tabs to sleep after 30 minutes out of sight",
            "Sleeping tabs free memory, keep their place and reload when you select them. Pinned tabs, and tabs playing "
            "sound or video, using the camera or microphone, or holding text you typed, stay awake.",
            sleep->isEnabled.get(), [sleep](bool on) { sleep->isEnabled.set(on); });
        setting_form::follow(toggle, sleep->isEnabled.changed(), [&toggle, sleep] { toggle.set_active(sleep->isEnabled.get()); });
    }
    return form;
}

}  // namespace vesk::settings_panes
