#include "web/reading/reading_settings.h"

#include <string_view>

#include "core/files/preferences.h"
#include "core/reading/reading_preferences.h"
#include "web/page/web_configuration.h"

namespace vesk::web::reading_settings {
namespace {

bool isReadingKey(std::string_view key) {
    for (std::string_view each :
         {PageFonts::kSerifKey, PageFonts::kSansSerifKey, PageFonts::kMonospaceKey, PageFonts::kSizeKey,
          PageFonts::kMonospaceSizeKey, PageFonts::kMinimumSizeKey, caret_browsing::kKey, hardware_acceleration::kKey})
        if (each == key) return true;
    return false;
}

constexpr const char* kSheetData = "vesk-user-style-sheet";

WebKitHardwareAccelerationPolicy policyOf(HardwareAcceleration choice) {
    return choice == HardwareAcceleration::never ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                                 : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
}

}  // namespace

void applyStyleSheet(const Preferences& preferences, WebKitUserContentManager* manager) {
    if (auto* shown = static_cast<WebKitUserStyleSheet*>(g_object_get_data(G_OBJECT(manager), kSheetData))) {
        webkit_user_content_manager_remove_style_sheet(manager, shown);
        g_object_set_data(G_OBJECT(manager), kSheetData, nullptr);
    }
    auto file = user_style_sheet::path(preferences);
    if (!file) return;
    auto css = user_style_sheet::read(*file);
    if (!css.ok()) {
        g_warning("%s", css.error.c_str());
        return;
    }
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(css.value->c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                              WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(manager, sheet);
    g_object_set_data_full(G_OBJECT(manager), kSheetData, sheet,
                           reinterpret_cast<GDestroyNotify>(webkit_user_style_sheet_unref));
}

void apply(const Preferences& preferences, WebKitSettings* settings) {
    PageFonts fonts = PageFonts::read(preferences);
    webkit_settings_set_serif_font_family(settings, fonts.serif.c_str());
    webkit_settings_set_default_font_family(settings, fonts.serif.c_str());
    webkit_settings_set_sans_serif_font_family(settings, fonts.sansSerif.c_str());
    webkit_settings_set_monospace_font_family(settings, fonts.monospace.c_str());
    webkit_settings_set_default_font_size(settings, static_cast<guint32>(fonts.size));
    webkit_settings_set_default_monospace_font_size(settings, static_cast<guint32>(fonts.monospaceSize));
    webkit_settings_set_minimum_font_size(settings, static_cast<guint32>(fonts.minimumSize));
    webkit_settings_set_enable_caret_browsing(settings, caret_browsing::isOn(preferences));
    if (!web_configuration::drawsPagesWithoutGL())
        webkit_settings_set_hardware_acceleration_policy(settings, policyOf(hardware_acceleration::read(preferences)));
}

sigc::connection follow(Preferences& preferences, WebKitWebView* view) {
    apply(preferences, webkit_web_view_get_settings(view));
    applyStyleSheet(preferences, webkit_web_view_get_user_content_manager(view));
    return preferences.changed().connect([&preferences, view](const std::string& key) {
        if (isReadingKey(key)) apply(preferences, webkit_web_view_get_settings(view));
        if (key == user_style_sheet::kKey) applyStyleSheet(preferences, webkit_web_view_get_user_content_manager(view));
    });
}

}  // namespace vesk::web::reading_settings
