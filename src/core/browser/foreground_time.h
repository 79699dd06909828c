#pragma once
// Foreground time of one window: each stretch a page of its tabs is in view while the window is
// in front and the application active, told once it ends. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include <sigc++/signal.h>

#include "core/base/dates.h"
#include "core/base/lifetime.h"

namespace vesk {

// Whether the application is the active one; the application layer emits these.
struct AppActivity {
    sigc::signal<void()> becameActive;
    sigc::signal<void()> resignedActive;
    static AppActivity& shared();
};

class ForegroundTime {
public:
    struct Page {
        std::string tabID;
        std::string url;
    };

    class Host {
    public:
        virtual ~Host() = default;
        // The page the window shows that counts, whether or not the window is in front.
        virtual std::optional<Page> pageInView() const = 0;
    };

    explicit ForegroundTime(Host& host) : host_(host) {}
    ForegroundTime(const ForegroundTime&) = delete;
    ForegroundTime& operator=(const ForegroundTime&) = delete;

    bool isAppActive = true;
    bool isFrontWindow = true;
    std::function<Date()> clock = [] { return now(); };
    std::function<void(const std::string& tabID, const std::string& url, double seconds)> onForeground;

    // Follows `AppActivity::shared()` from now on.
    void followAppActivity();
    // Ends the stretch when what is in view changed, and starts the next.
    void update();

private:
    void setAppActive(bool active);

    struct Stretch {
        std::string tabID;
        std::string url;
        Date since;
    };

    Host& host_;
    std::optional<Stretch> stretch_;
    Subscriptions activity_;
};

}  // namespace vesk
