#pragma once
// The send animation's one state: the paper slip flying from the composer note to its tray row
// or project card, the "Sent to" acknowledgment where no slip can fly, the landing the tray marks,
// and the flight back into the note after an undo. The composer drives it; the window root feeds
// it geometry; the flight layer draws it. Main loop only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/dates.h"
#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/seals/seal_pigment.h"
#include "core/wallscreen/window_layout.h"

namespace vesk {

// A rectangle in the window's content coordinates (origin top left).
using NoteFrame = Rect;

class SendFlightCenter {
public:
    struct Flight {
        std::string id;
        Rect from;
        Rect to;
        std::string text;
        std::string projectName;
        SealPigment pigment = SealPigment::ultramarine;
        std::string monogram;
        bool reverse = false;
        bool landsOnCard = false;
        bool operator==(const Flight&) const = default;
    };
    struct Landing {
        std::string id;
        Date since;
        bool reduceMotion = false;
        bool operator==(const Landing&) const = default;
    };
    struct Acknowledgment {
        std::string id;
        std::string projectName;
        bool reduceMotion = false;
        bool operator==(const Acknowledgment&) const = default;
    };
    // Where the slip is at one moment of its path.
    struct Frame {
        Rect rect;
        double cornerRadius = 0;
        double contentOpacity = 0;
        double opacity = 1;
    };
    struct Launch {
        std::string text;
        std::string projectName;
        std::string projectKey;
        bool docked = false;
        bool newRow = false;
        bool reduceMotion = false;
        Date now;
        std::optional<Rect> from;
        bool acknowledge = false;
        std::optional<int> rowIndex;
        // The project's seal as the other views show it; none: the key's pigment and the name's monogram.
        std::optional<SealPigment> pigment;
        std::optional<std::string> monogram;
    };

    static constexpr Size slipSize{240, 32};
    static constexpr double liftOff = 0.12, arrival = 0.54, gone = 0.66;

    SendFlightCenter();
    ~SendFlightCenter();
    SendFlightCenter(const SendFlightCenter&) = delete;
    SendFlightCenter& operator=(const SendFlightCenter&) = delete;

    Published<std::optional<Acknowledgment>> acknowledgment;
    Published<std::optional<Flight>> flight;
    Published<std::optional<Date>> holdingRowsSince;
    Published<std::optional<Landing>> landing;
    Published<std::optional<std::string>> undoableThreadID;  // written by the composer only
    NoteFrame noteFrame, heroNoteFrame;
    // Measured when asked: where the docked note's slip sets off, and the project cards it lands on.
    std::function<std::optional<Rect>()> dockedNote;
    const void* dockedNoteOwner = nullptr;
    std::function<std::optional<Rect>(const std::string& projectKey)> projectCard;
    const void* projectCardOwner = nullptr;
    std::optional<WindowLayout> layout;
    std::function<int()> trayRows = [] { return 0; };
    std::function<int()> trayLeadingRows = [] { return 0; };
    // The landing's feel; nothing on this desktop.
    std::function<void()> haptic = [] {};

    NoteFrame dockedNoteFrame() const;
    void launch(const Launch& request);
    // The send was undone: clears the notice and flies the last slip back into the note.
    void returnToNote(bool docked, bool reduceMotion);

    static std::optional<Rect> newRowFrame(const WindowLayout& layout, int rows, int index, bool newRow);
    static Frame frame(double t, const Rect& from, const Rect& to);
    static std::string firstWords(std::string_view text, int limit);

private:
    void acknowledge(const std::string& projectName, bool reduceMotion);
    void land(Date since, bool onCard);

    OwnedTimer landingTimer_;
    OwnedTimer acknowledgmentTimer_;
    std::optional<Flight> lastFlight_;
};

}  // namespace vesk
