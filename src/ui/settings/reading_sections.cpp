#include "ui/settings/reading_sections.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <pango/pangocairo.h>

#include "core/files/preferences.h"
#include "core/pagezoom/site_zoom.h"
#include "core/reading/reading_preferences.h"
#include "ui/design/controls.h"
#include "ui/design/file_choosers.h"
#include "ui/settings/setting_form.h"

namespace vesk::reading_sections {
namespace {

int zoomStep(double level) {
    for (std::size_t i = 0; i < std::size(page_zoom::kSteps); ++i)
        if (std::abs(page_zoom::kSteps[i] - level) < 0.001) return static_cast<int>(i);
    return -1;
}

// A family picker: the generic family first (the engine's own choice), then the installed ones.
void familyRow(Gtk::Box& section, const std::string& title, const char* key, const std::string& generic,
               const std::vector<std::string>& families, Preferences& preferences) {
    std::vector<std::string> entries{"Default (" + generic + ")"};
    entries.insert(entries.end(), families.begin(), families.end());
    std::string chosen = preferences.get<std::string>(key, generic);
    auto found = std::find(families.begin(), families.end(), chosen);
    int selected = found == families.end() ? 0 : static_cast<int>(found - families.begin()) + 1;
    SettingsForm::picker(section, title, entries, selected, [&preferences, key, families](int index) {
        if (index == 0) preferences.remove(key);
        else preferences.set(key, families[static_cast<std::size_t>(index) - 1]);
    });
}

void sizeRow(Gtk::Box& section, const std::string& title, const char* key, int fallback, Preferences& preferences,
             const std::string& none = "") {
    auto sizes = fontSizes();
    std::vector<std::string> entries;
    for (int size : sizes) entries.push_back(size == 0 ? none : std::to_string(size) + " px");
    if (none.empty()) {
        sizes.erase(sizes.begin());
        entries.erase(entries.begin());
    }
    int stored = preferences.get<int>(key, fallback);
    auto found = std::find(sizes.begin(), sizes.end(), stored);
    int selected = static_cast<int>((found == sizes.end() ? std::find(sizes.begin(), sizes.end(), fallback) : found) -
                                    sizes.begin());
    SettingsForm::picker(section, title, entries, selected, [&preferences, key, sizes, fallback](int index) {
        int size = sizes[static_cast<std::size_t>(index)];
        if (size == fallback) preferences.remove(key);
        else preferences.set(key, size);
    });
}

void chooseStyleSheet(Gtk::Widget& over, Preferences& preferences) {
    auto* window = dynamic_cast<Gtk::Window*>(over.get_root());
    GtkFileChooserNative* chooser =
        file_choosers::make(window ? window->gobj() : nullptr, "Choose a Style Sheet", GTK_FILE_CHOOSER_ACTION_OPEN,
                            "Choose", file_choosers::Filter{"Style sheets (CSS)", {"text/css"}, {"css"}});
    file_choosers::show(chooser, [&preferences](std::optional<std::filesystem::path> chosen) {
        if (chosen) preferences.set(user_style_sheet::kKey, chosen->string());
    });
}

void styleSheetRow(Gtk::Box& box, Preferences& preferences) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* note = settingNote(styleSheetNote(preferences));
    note->set_hexpand(true);
    note->set_xalign(0);
    row->append(*note);
    auto* choose = vesk_controls::button({"Choose\u2026"}, {});
    choose->signal_clicked().connect([choose, &preferences] { chooseStyleSheet(*choose, preferences); });
    row->append(*choose);
    if (user_style_sheet::path(preferences)) {
        auto* remove = vesk_controls::button({"Remove"}, {});
        remove->signal_clicked().connect([remove, &preferences] {
            setting_form::afterSignal(*remove, [&preferences] { preferences.remove(user_style_sheet::kKey); });
        });
        row->append(*remove);
    }
    box.append(*row);
}

}  // namespace

std::string styleSheetNote(const Preferences& preferences) {
    auto file = user_style_sheet::path(preferences);
    if (!file) return "No style sheet is chosen.";
    auto read = user_style_sheet::read(*file);
    if (!read.ok()) return read.error + " Pages show without it.";
    return "Chosen: " + file->filename().string();
}

std::vector<std::string> installedFamilies() {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(map, &families, &count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.emplace_back(pango_font_family_get_name(families[i]));
    g_free(families);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<int> fontSizes() {
    std::vector<int> sizes{0};
    for (int size = PageFonts::kSmallest; size <= PageFonts::kLargest; size += size < 24 ? 1 : size < 48 ? 4 : 8)
        sizes.push_back(size);
    return sizes;
}

void add(SettingsForm& form, Preferences& preferences) {
    auto& pages = form.section("Pages", "Sites you zoom keep their own zoom. Ctrl+0 returns a site to the default.");
    std::vector<std::string> levels;
    for (double level : page_zoom::kSteps) levels.push_back(page_zoom::percent(level));
    SiteZoom zoom(preferences, true);
    SettingsForm::picker(pages, "Default zoom", levels, zoomStep(zoom.defaultLevel()), [&preferences](int index) {
        SiteZoom(preferences, true).setDefaultLevel(page_zoom::kSteps[index]);
    });

    auto& fonts =
        form.section("Fonts", "Pages that name their own fonts keep them; the minimum size applies to every page.");
    const PageFonts defaults;
    auto families = installedFamilies();
    familyRow(fonts, "Serif font", PageFonts::kSerifKey, defaults.serif, families, preferences);
    familyRow(fonts, "Sans-serif font", PageFonts::kSansSerifKey, defaults.sansSerif, families, preferences);
    familyRow(fonts, "Monospace font", PageFonts::kMonospaceKey, defaults.monospace, families, preferences);
    sizeRow(fonts, "Size", PageFonts::kSizeKey, defaults.size, preferences);
    sizeRow(fonts, "Monospace size", PageFonts::kMonospaceSizeKey, defaults.monospaceSize, preferences);
    sizeRow(fonts, "Minimum size", PageFonts::kMinimumSizeKey, defaults.minimumSize, preferences, "None");

    auto& sheet =
        form.section("Style sheet", "A CSS file of your own, applied to every page after the page\u2019s own styles.");
    auto* sheetRow = Gtk::make_managed<LiveBox>([&preferences](Gtk::Box& box) { styleSheetRow(box, preferences); });
    auto follower = preferences.changed().connect([sheetRow](const std::string& key) {
        if (key == user_style_sheet::kKey) sheetRow->rebuild();
    });
    sheetRow->signal_destroy().connect([follower]() mutable { follower.disconnect(); });
    SettingsForm::add(sheet, *sheetRow);

    auto& drawing = form.section("",
                                 "Drawing pages on the processor alone can help when pages flicker or show wrong "
                                 "colours, at some cost in speed.");
    SettingsForm::picker(drawing, "Hardware acceleration", {"Always", "Never"},
                         hardware_acceleration::read(preferences) == HardwareAcceleration::never ? 1 : 0,
                         [&preferences](int index) {
                             hardware_acceleration::write(
                                 preferences, index == 1 ? HardwareAcceleration::never : HardwareAcceleration::always);
                         });
}

}  // namespace vesk::reading_sections
