#pragma once
// The launch, from start-up until after the first window's first frame. The delegate's steps are
// in launch_sequence.cpp, in the order they run:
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

#include <functional>

#include "app/shell/browser_windows.h"

namespace vesk::launch_sequence {

inline constexpr const char* kUnexpectedExit = "Vesk closed unexpectedly. Your tabs are back.";
// Milliseconds the launch's background work waits at most for the first window's first page.
inline constexpr unsigned kLaunchWorkWait = 5000;

// Makes the page of the front model's selected tab, as its window would when built, so that a
// restored page starts loading before the window does.
void startShownPage(BrowserModel& front);

// Runs `work` from an idle callback once the front window has painted its first frame and its
// selected page has finished loading; without a window, soon.
void afterFirstPage(const BrowserWindows::EntryPointer& front, std::function<void()> work);

}  // namespace vesk::launch_sequence
