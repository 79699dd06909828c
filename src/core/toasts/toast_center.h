#pragma once
// The toasts of one window: at most two shown, newest first; info and undo toasts time out,
// error and sticky toasts stay until dismissed.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/published.h"
#include "core/base/timer.h"

namespace vesk {

class ToastCenter {
public:
    enum class Kind { info, undo, error, sticky };

    struct Icon {
        enum class Type { symbol, activity };
        Type type = Type::symbol;
        std::string name;  // symbol name for Type::symbol
        bool operator==(const Icon&) const = default;
        static Icon symbol(std::string name) { return {Type::symbol, std::move(name)}; }
        static Icon activity() { return {Type::activity, {}}; }
    };

    struct Toast {
        std::string id;
        Kind kind = Kind::info;
        std::optional<Icon> icon;
        std::string text;
        std::optional<std::string> actionTitle;
        std::function<void()> action;
        std::function<void()> undo;
        // A second action, shown before the first.
        std::optional<std::string> otherActionTitle;
        std::function<void()> otherAction;
    };

    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit ToastCenter(double infoDuration = 5, double undoDuration = 8, Clock now = {});

    // Shows a record built by the caller; an equal plain toast already shown keeps its own id.
    std::string show(Toast toast);
    // What screen readers say for the toast.
    static std::string spokenText(const Toast& toast);
    std::string show(const std::string& text, Kind kind = Kind::info, std::optional<Icon> icon = std::nullopt,
                     std::optional<std::string> actionTitle = std::nullopt, std::function<void()> action = {},
                     std::function<void()> undo = {});

    void dismiss(const std::string& id);
    enum class Choice { action, other };
    // Dismisses the toast, then runs the chosen action.
    void perform(const std::string& id, Choice choice = Choice::action);
    void pause(const std::string& id);
    void resume(const std::string& id);
    bool undoLatest();

    // Newest first.
    Published<std::vector<Toast>>& toasts() { return toasts_; }
    double infoDuration() const { return infoDuration_; }
    double undoDuration() const { return undoDuration_; }

private:
    void schedule(const std::string& id, double seconds);
    double durationOf(Kind kind) const { return kind == Kind::undo ? undoDuration_ : infoDuration_; }
    static bool isTimed(Kind kind) { return kind == Kind::info || kind == Kind::undo; }

    double infoDuration_;
    double undoDuration_;
    Clock now_;
    Published<std::vector<Toast>> toasts_;
    std::map<std::string, std::unique_ptr<OwnedTimer>> timers_;
    std::map<std::string, double> remaining_;
    std::map<std::string, std::chrono::steady_clock::time_point> started_;
};

}  // namespace vesk
