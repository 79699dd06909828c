#include "web/reading/reading_settings.h"

#include <string_view>

#include "core/files/preferences.h"
#include "core/reading/reading_preferences.h"

namespace vesk::web::reading_settings {
namespace {

bool isReadingKey(std::string_view key) {
    for (std::string_view each :
         {PageFonts::kSerifKey, PageFonts::kSansSerifKey, PageFonts::kMonospaceKey, PageFonts::kSizeKey,
          PageFonts::kMonospaceSizeKey, PageFonts::kMinimumSizeKey, caret_browsing::kKey})
        if (each == key) return true;
    return false;
}

}  // namespace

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
}

sigc::connection follow(Preferences& preferences, WebKitWebView* view) {
    apply(preferences, webkit_web_view_get_settings(view));
    return preferences.changed().connect([&preferences, view](const std::string& key) {
        if (isReadingKey(key)) apply(preferences, webkit_web_view_get_settings(view));
    });
}

}  // namespace vesk::web::reading_settings
