#pragma once
// The tab the user has just taken over from an agent: the card's bars greet it for a moment.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/browser/browser_model.h"

namespace vesk {

class CardTakeOver {
public:
    static constexpr std::chrono::milliseconds kGreeting{2000};

    CardTakeOver() = default;
    CardTakeOver(const CardTakeOver&) = delete;
    CardTakeOver& operator=(const CardTakeOver&) = delete;

    // The id of the tab just taken over, while it is greeted.
    Published<std::optional<std::string>> yoursNow;

    // Makes the agent's tab the user's own; a later take-over keeps its own full greeting.
    TabPointer takeOver(BrowserModel& browser, const TabPointer& agentTab);

private:
    Lifetime life_;
};

}  // namespace vesk
