#pragma once
// The launch, from start-up until after the first window's first frame. The delegate runs its
// steps in app_delegate.cpp (startup, open, activate), in the order they run, through these:
// - startup: the run marker begins; the support folder's permissions are tightened on a
//   thread of their own;
// - open: addresses handed in before the windows are restored wait for them;
// - activate: the front window's model is made and its page, the waiting addresses or
//   the restored selected tab, starts loading; the menu states and the composer, page memory and
//   dev server views are bound, the windows restored around the front model and shown, and the
//   restore's notices,
//   the stored files' problems and the update toasts set up; after the first window's first frame
//   the walk-through's checks run, and after its first page the dev server scans (held until then),
//   the workspace and the update checks start.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/browser_windows.h"
#include "app/shell/front_window.h"

namespace vesk::launch_sequence {

inline constexpr const char* kUnexpectedExit = "Vesk closed unexpectedly. Your tabs are back.";
// Milliseconds the launch's background work waits at most for the first window's first page.
inline constexpr unsigned kLaunchWorkWait = 5000;

// Tightens the support folder's permissions on a thread of its own.
void secureSupport(const std::filesystem::path& folder);

// Whether a window of the stored session had a page open.
bool restoresPage(BrowserSession& session);

// What the launch tells about the last run.
struct Notices {
    const std::optional<std::string>& readError;  // the session file's problem
    bool endedUnexpectedly = false;               // the last run did not end cleanly
    bool restoredPage = false;                    // and pages were restored
};

// The session file's problem on the first restored window, else after a run that did not end
// cleanly, that the tabs are back.
void showNotices(const std::vector<BrowserWindows::EntryPointer>& restored, const Notices& notices, FrontWindow& front);

// Makes the page of the front model's selected tab, as its window would when built, so that a
// restored page starts loading before the window does.
void startShownPage(BrowserModel& front);

// Runs `work` from an idle callback once the front window has painted its first frame and its
// selected page has finished loading; without a window, soon.
void afterFirstPage(const BrowserWindows::EntryPointer& front, std::function<void()> work);

}  // namespace vesk::launch_sequence
