#include "app/shell/launch_sequence.h"

#include <thread>

#include "core/base/launch_trace.h"
#include "core/base/main_loop.h"
#include "core/base/next_turn.h"
#include "core/files/private_files.h"
#include "core/toasts/toast_center.h"
#include "ui/design/frame_tick.h"

namespace vesk::launch_sequence {

void startShownPage(BrowserModel& front) {
    // As the window's page host does when it first shows the selected tab.
    auto tab = front.active();
    if (tab && tab->showsPage()) tab->materialize(true);
}

void afterFirstPage(const BrowserWindows::EntryPointer& front, std::function<void()> work) {
    struct Pending {
        std::function<void()> work;
        sigc::connection loading;
    };
    auto pending = std::make_shared<Pending>(Pending{std::move(work), {}});
    auto runOnce = [pending] {
        if (!pending->work) return;
        pending->loading.disconnect();
        main_loop::soon(std::exchange(pending->work, nullptr));
    };
    // A window that never paints or a page that never finishes does not hold the work back for long.
    main_loop::after(std::chrono::milliseconds(kLaunchWorkWait), runOnce);
    if (!front) return runOnce();
    std::weak_ptr<BrowserTab> page = front->model->active();
    // Posted from the tick, the work runs after the paint of the frame this tick starts.
    FrameTick::once(*front->window, [pending, runOnce, page] {
        launch_trace::mark("first frame");
        auto tab = page.lock();
        if (!tab || !tab->loading.get()) {
            runOnce();
        } else if (pending->work) {
            pending->loading = tab->loading.observe([runOnce, page] {
                auto loaded = page.lock();
                if (!loaded || !loaded->loading.get()) {
                    launch_trace::mark("first page loaded");
                    runOnce();
                }
            });
        }
    });
}

void secureSupport(const std::filesystem::path& folder) {
    std::thread([folder] {
        try {
            private_files::secure(folder);
        } catch (const std::exception&) {
            // Permissions are tightened again at the next launch.
        }
    }).detach();
}

bool restoresPage(BrowserSession& session) {
    bool restored = false;
    for (const auto& saved : session.savedWindows()) {
        for (const auto& tab : saved.tabs) restored = restored || !tab.url.empty();
    }
    return restored;
}

void showNotices(const std::vector<BrowserWindows::EntryPointer>& restored, const Notices& notices,
                 FrontWindow& front) {
    if (notices.readError && !restored.empty()) {
        restored.front()->toasts->show(*notices.readError, ToastCenter::Kind::error,
                                       ToastCenter::Icon::symbol("exclamationmark.circle"));
    } else if (notices.endedUnexpectedly) {
        if (notices.restoredPage) {
            front.frontToasts().show(kUnexpectedExit, ToastCenter::Kind::info,
                                     ToastCenter::Icon::symbol("arrow.counterclockwise"));
        }
    }
}

}  // namespace vesk::launch_sequence
