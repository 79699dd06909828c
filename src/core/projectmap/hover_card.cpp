/*
 * Decides when the one card opens and closes, and ties those decisions to real timers. The state
 * part is free of clocks: events enter through handle, which changes the card and the wanted dwell
 * and grace timers. The controller feeds it pointer moves, keys and timer callbacks, then calls
 * sync to publish the card and bring the real timers into line. Each wanted timer carries a fresh
 * ticket, so a late callback for a replaced timer is recognised and ignored. Any change to the
 * state has to be followed by sync, or screen and timers fall behind.
 */
#include "core/projectmap/hover_card.h"

namespace vesk {

using Kind = HoverCardState::Event::Kind;
using Source = HoverCardState::Source;

// Clears what has meaning only while a card is open. Dwell, pointer and spent are left to the
// callers, which treat them differently.
void HoverCardState::close() {
    card.reset();
    grace.reset();
    inCard = false;
}

// The pointer over a node (or none): a rest on a node starts its dwell; leaving the hovered
// card's node starts its grace.
bool HoverCardState::pointerAt(const std::optional<std::string>& id) {
    if (!blocks.empty()) return false;
    bool same = id == pointer;
    pointer = id;
    // Inside the card the position is only recorded; no timer starts until cardHovered reports the
    // exit.
    if (inCard) return true;
    // A spent node is one whose card was just closed or used. It may not reopen until the pointer
    // has been on another node or on none.
    if (!same && spent && spent != id) spent.reset();
    if (card && card->source == Source::hover) {
        // Coming back to the card's node cancels the grace. Moving on across other nodes does not
        // restart a running one, so the card cannot be kept open that way.
        if (id == card->id) grace.reset();
        else if (!grace) grace = timer(card->id);
    }
    // Movement within one node must leave the dwell running, or a slightly moving pointer would
    // postpone the card again and again.
    if (same) return true;
    dwell.reset();
    bool cardForID = card && card->id == id;
    bool keyboardCard = card && card->source == Source::keyboard;
    if (id && spent != id && !cardForID && !keyboardCard) dwell = timer(*id);
    return true;
}

bool HoverCardState::cardHovered(const std::optional<std::string>& id, bool inside) {
    // A report about a card that has since been replaced is ignored.
    if (!card || card->id != id) return false;
    inCard = inside;
    if (inCard) {
        grace.reset();
        dwell.reset();
        return true;
    }
    // A keyboard card does not close because the pointer leaves it, and a pointer on the card's
    // own node still counts as resting on it.
    if (card->source == Source::keyboard || pointer == card->id) return true;
    if (!grace) grace = timer(card->id);
    // The pointer may already be on another node, which gets its dwell now because pointerAt
    // started none while the pointer was inside the card.
    if (pointer && spent != pointer) dwell = timer(*pointer);
    return true;
}

bool HoverCardState::dwellFired(int ticket) {
    // If ticket 3 was replaced by ticket 4 when the pointer changed nodes, a late callback for 3
    // ends here and leaves 4 running.
    if (!dwell || dwell->ticket != ticket) return false;
    Timer fired = *dwell;
    dwell.reset();
    bool keyboardCard = card && card->source == Source::keyboard;
    // The conditions are tested again at firing time, since a block or another card may have come
    // in during the wait.
    if (!blocks.empty() || pointer != fired.id || spent == fired.id || (card && card->id == fired.id) || keyboardCard)
        return false;
    card = Card{fired.id, Source::hover};
    inCard = false;
    grace.reset();
    return true;
}

bool HoverCardState::graceFired(int ticket) {
    if (!grace || grace->ticket != ticket) return false;
    Timer fired = *grace;
    grace.reset();
    if (card && card->source == Source::hover && card->id == fired.id && !inCard && pointer != fired.id) {
        close();
        return true;
    }
    return false;
}

// The keyboard's toggle: closes the node's card, or opens it to stay until focus moves on.
bool HoverCardState::toggled(const std::optional<std::string>& id) {
    if (!id || !blocks.empty()) return false;
    if (card && card->id == *id) {
        close();
        dwell.reset();
        // Without this, a pointer resting on the node could bring back the card that the key just
        // closed.
        spent = pointer;
        return true;
    }
    dwell.reset();
    inCard = false;
    grace.reset();
    card = Card{*id, Source::keyboard};
    return true;
}

// The result says whether the event had an effect. Kinds that close unconditionally report whether
// a card was open beforehand, hence the value taken before the switch.
bool HoverCardState::handle(const Event& event) {
    const auto& id = event.id;
    bool open = card.has_value();
    switch (event.kind) {
        case Kind::pointer:
            return pointerAt(id);
        case Kind::cardHover:
            return cardHovered(id, event.flag);
        case Kind::dwellFired:
            return dwellFired(event.ticket);
        case Kind::graceFired:
            return graceFired(event.ticket);
        case Kind::toggle:
            return toggled(id);
        case Kind::focus:
            // Only a keyboard card follows the focus, and focus on its own project keeps it open.
            if (!card || card->source != Source::keyboard || (id && *id == card->id)) return false;
            close();
            return true;
        case Kind::used:
            close();
            dwell.reset();
            spent = id ? id : pointer;
            return open;
        case Kind::dismissed:
            if (!card || card->id != id) return false;
            close();
            dwell.reset();
            spent = id;
            return true;
        case Kind::block:
            if (event.flag) {
                // Different blocks can overlap, and each must be lifted before cards open again.
                // Setting the same one twice returns false the second time, and one lift removes
                // it.
                bool added = blocks.insert(event.block).second;
                close();
                dwell.reset();
                // With the pointer forgotten, the first move onto a node after the block counts as
                // new and starts a full dwell.
                pointer.reset();
                spent.reset();
                return added;
            }
            return blocks.erase(event.block) > 0;
        case Kind::escape:
            dwell.reset();
            if (!card) return false;
            close();
            spent = pointer;
            return true;
        case Kind::reset:
            close();
            dwell.reset();
            pointer.reset();
            spent.reset();
            return open;
        case Kind::pointerLeft:
            dwell.reset();
            pointer.reset();
            // A hover card stays open when the pointer left the map by entering the card itself.
            if (card && card->source == Source::hover && !inCard) close();
            return true;
        // Unlike reset, this keeps spent, so a node just closed stays barred.
        case Kind::clear:
            close();
            dwell.reset();
            pointer.reset();
            return open;
    }
    return false;
}

HoverCardController::HoverCardController() = default;
HoverCardController::~HoverCardController() = default;

// Filters events before the state sees them. The key press that dismissed a card can arrive again
// as escape or toggle; it is recognised by time and key value and used up once, so one press does
// not act twice.
bool HoverCardController::send(const Event& event) {
    switch (event.kind) {
        case Kind::block:
            if (event.flag) lastPointer_.reset();
            break;
        case Kind::reset:
        case Kind::pointerLeft:
        case Kind::clear: lastPointer_.reset(); break;
        case Kind::escape:
            if (dismissal_ && dismissal_->second && dismissal_->second == currentEvent()) {
                dismissal_.reset();
                return true;
            }
            break;
        case Kind::toggle:
            // Toggle must also name the dismissed project, so Space on a different one still opens
            // its card.
            if (dismissal_ && dismissal_->first == event.id && dismissal_->second && dismissal_->second == currentEvent()) {
                dismissal_.reset();
                return true;
            }
            break;
        case Kind::dismissed:
            // Recorded before handle runs, because handling the dismissal clears the card compared
            // here. Outside a key press the stored event is empty and matches nothing later.
            if (state_.card && state_.card->id == event.id) dismissal_ = std::make_pair(*event.id, currentEvent());
            break;
        default: break;
    }
    bool changed = state_.handle(event);
    sync();
    return changed;
}

void HoverCardController::pointerMoved(std::optional<Point> point) {
    lastPointer_ = point;
    state_.handle({Kind::pointer, point ? projectAt(*point) : std::nullopt});
    sync();
}

void HoverCardController::forgetPointer() {
    lastPointer_.reset();
    state_.dwell.reset();
    state_.pointer.reset();
    if (state_.card && state_.card->source == HoverCardState::Source::hover && !state_.inCard) {
        state_.card.reset();
        state_.grace.reset();
    }
}

// When the map shifts under a still pointer, the old point may lie over another node. The pointer
// is then forgotten rather than moved, so no card opens until a real pointer move.
void HoverCardController::layoutChanged() {
    if (!lastPointer_ || projectAt(*lastPointer_) == state_.pointer) return;
    forgetPointer();
    sync();
}

void HoverCardController::dwellAction(int ticket) {
    // Looks up the node once more when the dwell ends, and drops the dwell if the point no longer
    // lies on the node it was started for.
    if (lastPointer_ && state_.dwell && projectAt(*lastPointer_) != std::optional(state_.dwell->id)) {
        forgetPointer();
        sync();
        return;
    }
    state_.handle({Kind::dwellFired, std::nullopt, false, ticket});
    sync();
}

void HoverCardController::sync() {
    card.set(state_.card);
    // Arms the timer for a new ticket, cancelling the one it replaces.
    auto arm = [&](OwnedTimer& timer, std::optional<int>& scheduled, const std::optional<HoverCardState::Timer>& wanted,
                   std::chrono::milliseconds delay, void (HoverCardController::*action)(int)) {
        std::optional<int> ticket = wanted ? std::optional(wanted->ticket) : std::nullopt;
        // An equal ticket means the timer is already set, or none is wanted; arming again would
        // restart its delay. Going from ticket 5 to 6 cancels and starts anew, and going from 5 to
        // none only cancels.
        if (ticket == scheduled) return;
        timer.cancel();
        scheduled = ticket;
        if (ticket) timer.once(delay, life_.guard([this, action, t = *ticket] { (this->*action)(t); }));
    };
    arm(dwellTimer_, scheduledDwell_, state_.dwell, kDwell, &HoverCardController::dwellAction);
    arm(graceTimer_, scheduledGrace_, state_.grace, kGrace, &HoverCardController::graceAction);
}

void HoverCardController::graceAction(int ticket) {
    state_.handle({Kind::graceFired, std::nullopt, false, ticket});
    sync();
}

}  // namespace vesk
