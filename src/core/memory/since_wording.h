#pragma once
// The since notice's words: the chip label, the section's heading, count line and earlier read,
// on the owner's calendar and clock.

#include <functional>
#include <optional>
#include <string>

#include "core/base/dates.h"
#include "core/memory/page_scan.h"
#include "core/wording/calendar.h"

namespace vesk {

class SinceWording {
public:
    struct LastRead {
        std::string time;
        std::optional<std::string> duration;
        bool operator==(const LastRead&) const = default;
    };
    using LabelFits = std::function<bool(const std::string& label)>;

    // Both are read at each use.
    SinceWording(const Calendar& calendar, const std::function<Date()>& now) : calendar_(calendar), now_(now) {}

    static std::string when(Date date, Date now, const Calendar& calendar);
    // The long label when it fits (or nothing measures it), else the short one.
    std::string label(const SinceChange& change, const LabelFits& fits) const;
    std::string eyebrow(const SinceChange& change) const;
    static std::string countText(const SinceChange& change);
    LastRead lastRead(const SinceChange& change) const;

private:
    const Calendar& calendar_;
    const std::function<Date()>& now_;
};

}  // namespace vesk
