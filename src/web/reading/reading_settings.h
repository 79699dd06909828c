#pragma once
// The user's page fonts, caret browsing and hardware acceleration in a web view's settings, and the
// user's style sheet in its content manager, kept up to date.

#include <sigc++/connection.h>
#include <webkit/webkit.h>

namespace vesk {

class Preferences;

namespace web::reading_settings {

void apply(const Preferences& preferences, WebKitSettings* settings);
// Puts the user's style sheet into `manager` in place of the one put there before; none when there
// is none or its file cannot be read.
void applyStyleSheet(const Preferences& preferences, WebKitUserContentManager* manager);
// Applies the preferences to the view now and whenever they change; disconnect before the view goes.
sigc::connection follow(Preferences& preferences, WebKitWebView* view);

}  // namespace web::reading_settings
}  // namespace vesk
