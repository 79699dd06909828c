#pragma once
// One window's mirror of everything its layout depends on that lives in other models (tab layout,
// wall visibility and width, surface, threads panel, painting, pins, the hub's selected thread),
// plus what only the window knows (full screen, the overlay wall). The root view lays out from it.

#include <memory>
#include <optional>
#include <vector>

#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/browser/browser_model.h"
#include "core/threads/agent_thread.h"

namespace vesk {

class AgentHub;
class GalleryModel;
class WallModel;

class WindowChrome {
public:
    // `gallery` and `hub` may be absent (tests, or before the workspace exists).
    WindowChrome(BrowserModel& browser, WallModel& wall, GalleryModel* gallery, AgentHub* hub);
    ~WindowChrome();
    WindowChrome(const WindowChrome&) = delete;
    WindowChrome& operator=(const WindowChrome&) = delete;

    Published<TabLayout> tabLayout;
    Published<bool> wallVisible;
    Published<BrowserSurface> surface;
    Published<bool> threadsOpen;
    Published<bool> paintingHidden;
    Published<int> pinCount;
    Published<std::optional<double>> wallWidth;
    Published<bool> fullScreen{false};
    // The pointer shows the wall and the bars in full screen.
    Published<bool> chromeRevealed{false};
    Published<bool> overlayWall{false};
    Published<bool> widePanel{false};

    // Called after any field changed.
    std::vector<sigc::connection> observe(const sigc::slot<void()>& slot);

    // Whether the thread the panel shows is a comparison of more than two tabs.
    static bool isWide(const std::vector<AgentThread>& threads, const std::optional<std::string>& selected);

private:
    Subscriptions links_;
};

}  // namespace vesk
