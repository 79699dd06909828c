#pragma once
// Hands a project folder to the desktop: shown in the file manager, or a terminal opened in it.
// Folder paths come from agents' logs, so no shell ever sees them: argv and working directory only.

#include <optional>
#include <string>

namespace vesk::desktop_folder {

// Asks the file manager (org.freedesktop.FileManager1.ShowItems) to show `item` selected; when none
// answers, opens `fallback` with its default application. Returns at once; failures are not shown.
void showItem(const std::string& item, const std::string& fallback);

// showItem for a folder, which is also its own fallback.
void showInFiles(const std::string& folder);

// The terminal to run: $TERMINAL when it names a program on the search path, else
// x-terminal-emulator; none when neither is found.
std::optional<std::string> terminal();

// Starts the terminal with the folder as its working directory; false when there is none to start.
bool openTerminal(const std::string& folder);

}  // namespace vesk::desktop_folder
