#pragma once
// The computer's position for pages: GeoClue's answer for Vesk, asked at most once at a time, and
// the positions it reports, fed to the web engine's geolocation manager.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <webkit/webkit.h>

#include "core/base/lifetime.h"
#include "core/privacy/permission_prompt_queue.h"

namespace vesk::web {

struct GeoPosition {
    double latitude = 0;
    double longitude = 0;
    double accuracy = 0;  // metres
};

class LocationAccess {
public:
    using Feed = std::function<void(const GeoPosition&)>;
    // Reaches the location service: `answered` runs once, `feed` with every position after a grant.
    using Connect = std::function<void(std::function<void(SystemLocationAnswer)> answered, Feed feed)>;

    explicit LocationAccess(Connect connect);
    LocationAccess(const LocationAccess&) = delete;
    LocationAccess& operator=(const LocationAccess&) = delete;
    // Over GeoClue, feeding the default web context's geolocation manager.
    static LocationAccess& shared();

    // Answers at once after a grant; otherwise asks the service, and callers meanwhile wait for
    // the same answer. A refusal is not kept: the next request asks again.
    void request(std::function<void(SystemLocationAnswer)> done);
    // Pages of `manager` get the positions from here while they watch; while the service is
    // missing they are told the position is unavailable.
    void attach(WebKitGeolocationManager* manager);

private:
    void answered(SystemLocationAnswer answer);
    void received(const GeoPosition& position);
    void failed(WebKitGeolocationManager* manager) const;

    Connect connect_;
    bool granted_ = false;
    bool unavailable_ = false;
    std::vector<std::function<void(SystemLocationAnswer)>> waiting_;
    std::optional<GeoPosition> last_;
    std::vector<WebKitGeolocationManager*> watching_;
    Lifetime life_;
};

// GeoClue through its simple client, with the desktop id "app.vesk.Vesk".
LocationAccess::Connect geoclueConnect();

// Whether the system bus runs GeoClue or can start it; `done` runs once, on the main thread.
void geocluePresent(std::function<void(bool present)> done);

}  // namespace vesk::web
