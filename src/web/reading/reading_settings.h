#pragma once
// The user's page fonts and caret browsing in a web view's settings, kept up to date.

#include <sigc++/connection.h>
#include <webkit/webkit.h>

namespace vesk {

class Preferences;

namespace web::reading_settings {

void apply(const Preferences& preferences, WebKitSettings* settings);
// Applies the preferences to the view now and whenever they change; disconnect before the view goes.
sigc::connection follow(Preferences& preferences, WebKitWebView* view);

}  // namespace web::reading_settings
}  // namespace vesk
