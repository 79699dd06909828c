// The since notice's words: the chip label, the section's heading, count line and earlier read.
#include <cmath>

#include "core/memory/since_visit_model.h"
#include "core/wording/vesk_time.h"

namespace vesk {

std::string SinceVisitModel::when(Date date, Date now, const Calendar& calendar) {
    if (calendar.isSameDay(date, now)) return VeskTime::clock(date, calendar);
    if (calendar.isSameDay(date, calendar.addingDays(now, -1))) return "yesterday";
    double days = std::round((calendar.startOfDay(now) - calendar.startOfDay(date)).count() / 86400.0);
    return VeskTime::format(date, days > 6 || days < 0 ? "MMMd" : "EEE", calendar);
}

std::string SinceVisitModel::label(const SinceChange& change) const {
    std::string w = when(change.previousAt, now_(), calendar_);
    if (!change.unit) return "Updated since " + w;
    std::string shortLabel = std::to_string(change.count) + " new " + ThreadSite::noun(*change.unit, change.count);
    std::string longLabel = shortLabel + " since " + w;
    return !labelFits || labelFits(longLabel) ? longLabel : shortLabel;
}

std::string SinceVisitModel::eyebrow(const SinceChange& change) const {
    Date p = change.previousAt, now = now_();
    if (calendar_.isSameDay(p, now)) return "Since " + VeskTime::clock(p, calendar_) + " today";
    if (calendar_.isSameDay(p, calendar_.addingDays(now, -1))) return "Since yesterday, " + VeskTime::format(p, "MMMd", calendar_);
    return "Since " + VeskTime::format(p, "EEEE", calendar_) + ", " + VeskTime::format(p, "MMMd", calendar_);
}

std::string SinceVisitModel::countText(const SinceChange& change) {
    if (!change.unit) return "Updated in " + std::to_string(change.count) + (change.count == 1 ? " place" : " places");
    return std::to_string(change.count) + " new " + ThreadSite::noun(*change.unit, change.count);
}

SinceVisitModel::LastRead SinceVisitModel::lastRead(const SinceChange& change) const {
    Date p = change.previousAt, now = now_();
    std::string clock = VeskTime::clock(p, calendar_);
    LastRead out;
    if (calendar_.isSameDay(p, now)) {
        out.time = clock;
    } else if (calendar_.isSameDay(p, calendar_.addingDays(now, -1))) {
        out.time = "yesterday " + clock;
    } else {
        out.time = when(p, now, calendar_) + " " + clock;
    }
    if (change.previousSeconds && *change.previousSeconds >= 30) {
        long minutes = std::max(1L, std::lround(*change.previousSeconds / 60.0));
        out.duration = std::to_string(minutes) + " min";
    }
    return out;
}

void SinceVisitModel::setFact(BrowserTab& tab) {
    auto state = pages.get().find(tab.id());
    if (state == pages.get().end()) return tab.removeAddressFact(AddressChipFact::Kind::sinceVisit);
    AddressChipFact fact;
    fact.kind = AddressChipFact::Kind::sinceVisit;
    fact.scope = AddressChipFact::Scope::onPage(state->second.url);
    fact.glyph = {AddressChipFact::Glyph::Type::symbol, "clock.arrow.circlepath"};
    fact.label = label(state->second.change);
    // Pressing the fact warms the agent, so the summary is quicker once the section opens.
    auto alive = life_.watch();
    fact.onPress = [this, alive] {
        if (!alive.isOver() && prewarm) prewarm();
    };
    tab.setAddressFact(fact);
}

}  // namespace vesk
