#pragma once
// Whether Vesk is the desktop's default web browser, which browser is otherwise, and the request
// to become the default for "http" and "https".

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/base/published.h"

namespace vesk {

// The desktop's default-application settings.
class DefaultAppRegistry {
public:
    struct Handler {
        std::string identifier;   // desktop file id, e.g. "firefox.desktop"
        std::string displayName;
    };
    virtual ~DefaultAppRegistry() = default;
    virtual std::optional<Handler> handler(const std::string& scheme) = 0;
    // Whether the desktop finds an application with this desktop file id.
    virtual bool knows(const std::string& identifier) = 0;
    // Makes `identifier` the default for the scheme; the error text, or nothing on success.
    virtual std::optional<std::string> makeDefault(const std::string& identifier, const std::string& scheme) = 0;
};

// GIO's registry (x-scheme-handler MIME types).
std::unique_ptr<DefaultAppRegistry> makeDesktopRegistry();

class DefaultBrowser {
public:
    struct Status {
        enum class Kind { vesk, other, none };
        Kind kind = Kind::none;
        std::string name;  // other only
        bool operator==(const Status&) const = default;
    };

    static constexpr const char* kFailure =
        "Vesk is not your default browser yet. Choose Vesk in Settings › Default Applications › Web.";

    // `appIdentifier` is this program's desktop file id when it is installed; nothing from the build tree.
    DefaultBrowser(std::unique_ptr<DefaultAppRegistry> registry, std::optional<std::string> appIdentifier);

    Published<Status>& status() { return status_; }
    Published<bool>& isRequesting() { return isRequesting_; }
    Published<std::optional<std::string>>& failure() { return failure_; }

    void refresh();
    bool canRequest() const { return !unavailable_; }
    // Why this copy cannot ask to become the default, as a sentence naming the remedy; none when it can.
    const std::optional<std::string>& unavailable() const { return unavailable_; }
    void makeDefault();

private:
    std::unique_ptr<DefaultAppRegistry> registry_;
    std::optional<std::string> appIdentifier_;
    Published<Status> status_;
    Published<bool> isRequesting_{false};
    Published<std::optional<std::string>> failure_;
    std::optional<std::string> unavailable_;
};

}  // namespace vesk
