#pragma once
// The Appearance pane's sections for pages: the default zoom, the page fonts, the user's style
// sheet and hardware acceleration.

#include <string>
#include <vector>

namespace vesk {

class Preferences;
class SettingsForm;

namespace reading_sections {

// The installed font families, sorted, without duplicates.
std::vector<std::string> installedFamilies();
// The choices of a font size: the default, then every size from the smallest to the largest.
std::vector<int> fontSizes();

// "Chosen: NAME" for the style sheet file, or that none is; with the reason when it cannot be read.
std::string styleSheetNote(const Preferences& preferences);

void add(SettingsForm& form, Preferences& preferences);

}  // namespace reading_sections
}  // namespace vesk
