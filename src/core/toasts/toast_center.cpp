#include "core/toasts/toast_center.h"

#include <algorithm>

#include "core/base/identifiers.h"
#include "core/toasts/announcement.h"

namespace vesk {

ToastCenter::ToastCenter(double infoDuration, double undoDuration, Clock now)
    : infoDuration_(infoDuration), undoDuration_(undoDuration), now_(std::move(now)) {
    if (!now_) now_ = [] { return std::chrono::steady_clock::now(); };
}

std::string ToastCenter::show(const std::string& text, Kind kind, std::optional<Icon> icon,
                              std::optional<std::string> actionTitle, std::function<void()> action,
                              std::function<void()> undo) {
    if (undo && (kind == Kind::info || kind == Kind::undo)) kind = Kind::undo;
    if (!icon && kind == Kind::error) icon = Icon::symbol("exclamationmark.circle");
    return show(Toast{newUUID(), kind, std::move(icon), text, std::move(actionTitle), std::move(action),
                      std::move(undo)});
}

std::string ToastCenter::spokenText(const Toast& toast) {
    return toast.undo ? toast.text + ", Undo with Ctrl+Z" : toast.text;
}

std::string ToastCenter::show(Toast toast) {
    if (!toast.undo && !toast.action && !toast.otherAction) {
        for (const auto& shown : toasts_.get()) {
            if (shown.kind == toast.kind && shown.text == toast.text && !shown.undo && !shown.action) {
                if (isTimed(shown.kind)) schedule(shown.id, durationOf(shown.kind));
                return shown.id;
            }
        }
    }
    announcement::post(spokenText(toast), toast.kind == Kind::error ? announcement::kHigh : announcement::kMedium);
    std::string id = toast.id;
    Kind kind = toast.kind;
    toasts_.update([&](auto& list) { list.insert(list.begin(), std::move(toast)); });
    while (toasts_.get().size() >= 3) dismiss(toasts_.get().back().id);
    if (isTimed(kind)) schedule(id, durationOf(kind));
    return id;
}

void ToastCenter::schedule(const std::string& id, double seconds) {
    remaining_[id] = seconds;
    started_[id] = now_();
    auto& timer = timers_[id];
    if (!timer) timer = std::make_unique<OwnedTimer>();
    timer->once(std::chrono::milliseconds(static_cast<long>(seconds * 1000)), [this, id] { dismiss(id); });
}

void ToastCenter::dismiss(const std::string& id) {
    if (auto it = timers_.find(id); it != timers_.end()) {
        it->second->cancel();
        timers_.erase(it);
    }
    remaining_.erase(id);
    started_.erase(id);
    auto& list = toasts_.get();
    if (std::none_of(list.begin(), list.end(), [&](const Toast& t) { return t.id == id; })) return;
    toasts_.update([&](auto& toasts) {
        toasts.erase(std::remove_if(toasts.begin(), toasts.end(), [&](const Toast& t) { return t.id == id; }),
                     toasts.end());
    });
}

void ToastCenter::perform(const std::string& id, Choice choice) {
    const auto& list = toasts_.get();
    auto found = std::find_if(list.begin(), list.end(), [&](const Toast& t) { return t.id == id; });
    if (found == list.end()) return;
    auto action = choice == Choice::action ? found->action : found->otherAction;
    dismiss(id);
    if (action) action();
}

void ToastCenter::pause(const std::string& id) {
    auto timer = timers_.find(id);
    if (timer == timers_.end() || !started_.count(id) || !remaining_.count(id)) return;
    timer->second->cancel();
    timers_.erase(timer);
    double elapsed = std::chrono::duration<double>(now_() - started_[id]).count();
    remaining_[id] = std::max(remaining_[id] - elapsed, 0.5);
}

void ToastCenter::resume(const std::string& id) {
    if (timers_.count(id)) return;
    if (auto it = remaining_.find(id); it != remaining_.end()) schedule(id, it->second);
}

bool ToastCenter::undoLatest() {
    const auto& list = toasts_.get();
    auto found = std::find_if(list.begin(), list.end(), [](const Toast& t) { return static_cast<bool>(t.undo); });
    if (found == list.end()) return false;
    auto undo = found->undo;
    dismiss(found->id);
    undo();
    return true;
}

}  // namespace vesk
