#pragma once
// Chromium's stored times: microseconds since 1601-01-01 00:00 UTC.

#include <cstdint>

#include "core/base/dates.h"

namespace vesk::ChromiumTime {

std::int64_t microseconds(Date date);
Date date(std::int64_t microseconds);

}  // namespace vesk::ChromiumTime
