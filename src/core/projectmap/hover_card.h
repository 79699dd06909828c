#pragma once
// When a project's card opens on the map and when it closes: after the pointer rests on a card or
// lit node (dwell), a grace period after it leaves, Space on the focused project, and the key
// that just closed a card kept from acting again.

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "core/base/geometry.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/timer.h"

namespace vesk {

struct HoverCardState {
    enum class Source { hover, keyboard };
    enum class Block { drag, menu, rename, covered, inactive, hidden };
    struct Card {
        std::string id;
        Source source = Source::hover;
        bool operator==(const Card&) const = default;
    };
    struct Timer {
        std::string id;
        int ticket = 0;
        bool operator==(const Timer&) const = default;
    };
    struct Event {
        enum class Kind { pointer, cardHover, dwellFired, graceFired, toggle, focus, used, dismissed, block, escape,
                          reset, pointerLeft, clear };
        Kind kind;
        std::optional<std::string> id;
        bool flag = false;  // cardHover: inside; block: on
        int ticket = 0;
        Block block = Block::drag;
    };

    std::optional<Card> card;
    std::optional<std::string> pointer;
    bool inCard = false;
    std::optional<Timer> dwell;
    std::optional<Timer> grace;
    std::optional<std::string> spent;
    std::set<Block> blocks;
    int tickets = 0;

    // Applies one event; whether anything happened.
    bool handle(const Event& event);

private:
    Timer timer(const std::string& id) { return {id, ++tickets}; }
    void close();
    bool pointerAt(const std::optional<std::string>& id);
    bool cardHovered(const std::optional<std::string>& id, bool inside);
    bool dwellFired(int ticket);
    bool graceFired(int ticket);
    bool toggled(const std::optional<std::string>& id);
};

class HoverCardController {
public:
    using Event = HoverCardState::Event;
    using Kind = Event::Kind;
    // A key press as the toolkit reports it.
    struct KeyPress {
        std::uint32_t time = 0;
        unsigned keyval = 0;
        bool operator==(const KeyPress&) const = default;
    };
    static constexpr auto kDwell = std::chrono::milliseconds(600);
    static constexpr auto kGrace = std::chrono::milliseconds(250);

    HoverCardController();
    ~HoverCardController();

    Published<std::optional<HoverCardState::Card>> card;
    // The project under a map point; none until the screen installs it.
    std::function<std::optional<std::string>(Point)> projectAt = [](Point) { return std::nullopt; };
    // The key press being handled now, if any.
    std::function<std::optional<KeyPress>()> currentEvent = [] { return std::nullopt; };

    bool send(const Event& event);
    void pointerMoved(std::optional<Point> point);
    void layoutChanged();
    const HoverCardState& state() const { return state_; }

private:
    void sync();
    void forgetPointer();
    void dwellAction(int ticket);
    void graceAction(int ticket);

    HoverCardState state_;
    std::optional<Point> lastPointer_;
    std::optional<std::pair<std::string, std::optional<KeyPress>>> dismissal_;
    OwnedTimer dwellTimer_, graceTimer_;
    std::optional<int> scheduledDwell_, scheduledGrace_;
    Lifetime life_;
};

}  // namespace vesk
