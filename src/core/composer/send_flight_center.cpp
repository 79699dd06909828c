/*
 * Works out where a slip starts, lands and is at a given moment, and publishes the states of a
 * send. launch() picks both ends, publishes a flight and arms a timer that calls land() and then
 * removes the slip; with no usable end it publishes the landing at once. returnToNote() reuses the
 * stored last flight and the same timer, so each of the two cancels the other's pending steps. The
 * timer delays must agree with the times in frame().
 */
#include "core/composer/send_flight_center.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/seals/seal_assignment.h"

namespace vesk {
namespace {

using std::chrono::milliseconds;

Rect lerp(const Rect& a, const Rect& b, double f) {
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.width + (b.width - a.width) * f,
            a.height + (b.height - a.height) * f};
}

bool isEmpty(const Rect& rect) { return rect.width <= 0 || rect.height <= 0; }

// A spring of response 0.46 s and damping ratio 0.82, released from rest at 0 towards 1.
double spring(double t) {
    const double omega = 2 * std::numbers::pi / 0.46;
    const double zeta = 0.82;
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * omega * t) * (std::cos(damped * t) + zeta * omega / damped * std::sin(damped * t));
}

}  // namespace

SendFlightCenter::SendFlightCenter() = default;
SendFlightCenter::~SendFlightCenter() = default;

std::optional<Rect> SendFlightCenter::newRowFrame(const WindowLayout& layout, int rows, int index, bool newRow) {
    if (layout.wall != WindowLayout::Wall::full || layout.trayCollapsed || index > 2) return std::nullopt;
    int n = newRow ? rows + 1 : rows;
    // Rows are placed up from the bottom edge. With a window height of 900, one row and a new one
    // at index 0, n is 2, height is 34 + 88 = 122 and y is 900 - 52 - 122 + 30 = 756.
    double height = n <= 0 ? 78 : n >= 4 ? 196 : 34 + 44.0 * n;
    double y = layout.inputs.size.height - 52 - height + 6 + 24 + 44.0 * index;
    return Rect{12, y, layout.fullWallWidth - 24, 44};
}

SendFlightCenter::Frame SendFlightCenter::frame(double t, const Rect& from, const Rect& to) {
    const Rect start{from.x + 18, from.y + 12, slipSize.width, slipSize.height};
    if (t <= liftOff) {
        // Lift-off ends at p = 0.12 / 0.16 = 0.75, where a is 1 - 0.25^3 = 0.984375. The flight
        // below starts from that same value, so changing one alone makes the slip jump.
        double p = t / 0.16;
        double a = p <= 0 ? 0 : p >= 1 ? 1 : 1 - std::pow(1 - p, 3);
        return {lerp(from, start, a), 16 - 7 * a, a, 1};
    }
    double u = std::min((t - liftOff) / (arrival - liftOff), 1.0);
    Rect lifted = lerp(from, start, 0.984375);
    double end = spring(0.42);
    // spring(0.42) is about 1.011; the linear term takes back the excess, so s ends at 1 when u is
    // 1. It can pass 1 slightly before that, which x follows while width and height are capped.
    double s = u * (1 - end) + spring(0.42 * u);
    double x = lifted.x + s * (to.x - lifted.x);
    double width = lifted.width + std::min(s, 1.0) * (to.width - lifted.width);
    double height = lifted.height + std::min(s, 1.0) * (to.height - lifted.height);
    double top = lifted.y - 18;
    // Rises 18 on a quarter sine until u = 0.4, then drops quadratically to the target; both
    // branches give top at that point.
    double y = u < 0.4 ? lifted.y - 18 * std::sin((u / 0.4) * std::numbers::pi / 2)
                       : top + std::pow((u - 0.4) / 0.6, 2) * (to.y - top);
    double fade = std::clamp((t - arrival) / 0.12, 0.0, 1.0);
    return {{x, y, width, height}, 9, 1, 1 - fade};
}

std::string SendFlightCenter::firstWords(std::string_view text, int limit) {
    std::vector<std::string> words;
    std::string current;
    std::string owned(text);
    for (const char* p = owned.c_str(); *p; p = g_utf8_next_char(p)) {
        if (g_unichar_isspace(g_utf8_get_char(p))) {
            if (!current.empty()) words.push_back(std::move(current));
            current.clear();
        } else {
            const char* next = g_utf8_next_char(p);
            current.append(p, static_cast<std::size_t>(next - p));
        }
    }
    if (!current.empty()) words.push_back(std::move(current));
    std::string out;
    for (int i = 0; i < std::min<int>(limit, static_cast<int>(words.size())); ++i) out += (i ? " " : "") + words[i];
    if (static_cast<int>(words.size()) > limit) out += "\u2026";
    return out;
}

NoteFrame SendFlightCenter::dockedNoteFrame() const {
    return dockedNote ? dockedNote().value_or(NoteFrame{}) : NoteFrame{};
}

void SendFlightCenter::launch(const Launch& request) {
    landingTimer_.cancel();
    Date since = request.now - std::chrono::duration<double>(0.5);
    Rect start = request.from ? *request.from : request.docked ? dockedNoteFrame() : noteFrame;
    std::optional<Rect> card;
    if (request.docked && projectCard) {
        // A card that is missing or has no area falls through to the tray row.
        if (auto found = projectCard(request.projectKey); found && !isEmpty(*found)) card = found;
    }
    std::optional<Rect> target = card;
    if (!target && layout)
        target = newRowFrame(*layout, trayRows(), request.rowIndex.value_or(trayLeadingRows()), request.newRow);
    // Without a flight the landing comes at once with its motion flag set, and the notice shows
    // even if not requested. Forgetting the last flight keeps returnToNote() from animating one.
    if (request.reduceMotion || isEmpty(start) || !target) {
        flight.set(std::nullopt);
        lastFlight_.reset();
        holdingRowsSince.set(std::nullopt);
        landing.set(Landing{newUUID(), since, true});
        acknowledge(request.projectName, request.reduceMotion);
        haptic();
        return;
    }
    if (request.acknowledge) acknowledge(request.projectName, false);
    holdingRowsSince.set(since);
    Flight next{newUUID(),
                start,
                *target,
                firstWords(request.text, 6),
                request.projectName,
                request.pigment.value_or(seal_pigment::hashed(request.projectKey)),
                request.monogram.value_or(seal_assignment::monogram(request.projectName, {})),
                false,
                card.has_value()};
    flight.set(next);
    // Outlives the published flight, for an undo that comes after the slip is gone.
    lastFlight_ = next;
    bool onCard = card.has_value();
    // 540 ms is arrival; the further 120 ms cover the fade in frame() and end at gone.
    landingTimer_.once(milliseconds(540), [this, since, onCard] {
        land(since, onCard);
        landingTimer_.once(milliseconds(120), [this] { flight.set(std::nullopt); });
    });
}

void SendFlightCenter::land(Date since, bool onCard) {
    holdingRowsSince.set(std::nullopt);
    // onCard fills the reduceMotion field, so a landing on a card is published as one without
    // motion.
    landing.set(Landing{newUUID(), since, onCard});
    haptic();
}

void SendFlightCenter::acknowledge(const std::string& projectName, bool reduceMotion) {
    acknowledgmentTimer_.cancel();
    std::string id = newUUID();
    acknowledgment.set(Acknowledgment{id, projectName, reduceMotion});
    acknowledgmentTimer_.once(milliseconds(2000), [this, id] {
        // The id check leaves a newer notice in place.
        if (acknowledgment.get() && acknowledgment.get()->id == id) acknowledgment.set(std::nullopt);
    });
}

void SendFlightCenter::returnToNote(bool docked, bool reduceMotion) {
    acknowledgmentTimer_.cancel();
    acknowledgment.set(std::nullopt);
    landingTimer_.cancel();
    // With its timer cancelled, land() can no longer release the rows, so it is done here.
    holdingRowsSince.set(std::nullopt);
    Rect note = lastFlight_ ? lastFlight_->from : docked ? dockedNoteFrame() : noteFrame;
    if (reduceMotion || isEmpty(note) || !lastFlight_) {
        flight.set(std::nullopt);
        return;
    }
    std::optional<Rect> from;
    if (lastFlight_->landsOnCard) {
        from = lastFlight_->to;
    } else if (layout) {
        // Takes one row off the tray's count and lets newRow add it back: a count of 3 gives n =
        // 3, the tray with the sent row still in it.
        from = newRowFrame(*layout, std::max(trayRows() - 1, 0), trayLeadingRows(), true);
    }
    if (!from) {
        flight.set(std::nullopt);
        return;
    }
    Flight back = *lastFlight_;
    back.id = newUUID();
    // The ends keep their outward order, note first; the reverse flag carries the direction.
    back.from = note;
    back.to = *from;
    back.reverse = true;
    flight.set(back);
    landingTimer_.once(milliseconds(540), [this] { flight.set(std::nullopt); });
}

}  // namespace vesk
