#pragma once
// Spoken notices for screen readers. GTK offers no announcement call yet, so the window layer may
// install a speaker; without one, posting does nothing.

#include <functional>
#include <string>

namespace vesk::announcement {

inline constexpr int kMedium = 50;
inline constexpr int kHigh = 90;

using Speaker = std::function<void(const std::string& text, int priority)>;

void post(const std::string& text, int priority);
void setSpeaker(Speaker speaker);

}  // namespace vesk::announcement
