/*
 * Opens a project's page in the browser window and derives the fixed id for its unsent new thread.
 */
#include "core/threads/threads_navigator.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "core/browser/browser_model.h"
#include "core/seals/seal_pigment.h"

namespace vesk {

void ThreadsNavigator::openFullThread(const std::optional<std::string>& threadID, const std::string& projectID,
                                      BrowserModel& browser) {
    // Set before the surface changes, so whoever reacts to the switch already finds the new page.
    fullThread.set(FullThread{projectID, threadID});
    if (browser.surface.get() != BrowserSurface::projects) browser.toggleSurface(BrowserSurface::projects);
}


std::string ThreadsNavigator::draftID(const std::string& projectID) {
    std::array<std::uint8_t, 16> bytes{};
    std::uint32_t first = seal_pigment::fnv1a(projectID), second = seal_pigment::fnv1a(projectID + "#draft");
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(first >> (8 * i));
        bytes[4 + i] = static_cast<std::uint8_t>(second >> (8 * i));
    }
    // Sets the version and variant bits; bytes 9 to 15 stay zero. Hashes 0x12345678 and
    // 0xAABBCCDD, lowest byte first, give 78563412-DDCC-4BAA-8000-000000000000.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = 0x80;
    std::string text;
    char hex[3];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        text += hex;
    }
    return text;
}

}  // namespace vesk
