#pragma once
// The Appearance pane's sections for pages: the default zoom and the page fonts.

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

void add(SettingsForm& form, Preferences& preferences);

}  // namespace reading_sections
}  // namespace vesk
