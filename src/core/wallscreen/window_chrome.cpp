#include "core/wallscreen/window_chrome.h"

#include "core/gallery/gallery_model.h"
#include "core/threads/agent_hub.h"
#include "core/wallscreen/wall_model.h"

namespace vesk {

namespace {

int pinsWithSlot(const WallModel& wall) {
    const auto& drag = wall.drag.get();
    bool overSlot = drag && drag->target && drag->target->isPin();
    return static_cast<int>(wall.pins.get().size()) + (overSlot ? 1 : 0);
}

}  // namespace

WindowChrome::WindowChrome(BrowserModel& browser, WallModel& wall, GalleryModel* gallery, AgentHub* hub)
    : tabLayout(browser.tabLayout.get()),
      wallVisible(browser.sidebarVisible.get()),
      surface(browser.surface.get()),
      threadsOpen(browser.mode() == BrowsingMode::normal && browser.threadsPanelVisible.get()),
      paintingHidden(gallery && gallery->hidden().get()),
      pinCount(pinsWithSlot(wall)),
      wallWidth(browser.wallWidth.get()) {
    BrowserModel* model = &browser;
    links_ += browser.tabLayout.observe([this, model] { tabLayout.set(model->tabLayout.get()); });
    links_ += browser.sidebarVisible.observe([this, model] { wallVisible.set(model->sidebarVisible.get()); });
    links_ += browser.surface.observe([this, model] { surface.set(model->surface.get()); });
    links_ += browser.wallWidth.observe([this, model] { wallWidth.set(model->wallWidth.get()); });
    if (browser.mode() == BrowsingMode::normal) {
        links_ +=
            browser.threadsPanelVisible.observe([this, model] { threadsOpen.set(model->threadsPanelVisible.get()); });
        if (hub) {
            auto follow = [this, hub] { widePanel.set(isWide(hub->threads.get(), hub->selectedThreadID.get())); };
            follow();
            links_ += hub->threads.observe(follow);
            links_ += hub->selectedThreadID.observe(follow);
        }
    }
    if (gallery) {
        for (auto& link : gallery->observe([this, gallery] { paintingHidden.set(gallery->hidden().get()); })) {
            links_ += link;
        }
    }
    WallModel* walls = &wall;
    auto pins = [this, walls] { pinCount.set(pinsWithSlot(*walls)); };
    links_ += wall.pins.observe(pins);
    links_ += wall.drag.observe(pins);
}

WindowChrome::~WindowChrome() { links_.cut(); }

std::vector<sigc::connection> WindowChrome::observe(const sigc::slot<void()>& slot) {
    return {tabLayout.observe(slot),      wallVisible.observe(slot), surface.observe(slot),   threadsOpen.observe(slot),
            paintingHidden.observe(slot), pinCount.observe(slot),    wallWidth.observe(slot), fullScreen.observe(slot),
            overlayWall.observe(slot),    widePanel.observe(slot)};
}

bool WindowChrome::isWide(const std::vector<AgentThread>& threads, const std::optional<std::string>& selected) {
    const AgentThread* shown = nullptr;
    if (!selected) {
        shown = threads.empty() ? nullptr : &threads.front();
    } else {
        for (const auto& thread : threads) {
            if (thread.id == *selected) {
                shown = &thread;
                break;
            }
        }
    }
    return shown && shown->comparison && shown->comparison->tabs.size() > 2;
}

}  // namespace vesk
