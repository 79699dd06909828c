#include "core/toasts/announcement.h"

namespace vesk::announcement {
namespace {
Speaker& speaker() {
    static Speaker instance;
    return instance;
}
}  // namespace

void post(const std::string& text, int priority) {
    if (speaker()) speaker()(text, priority);
}

void setSpeaker(Speaker next) { speaker() = std::move(next); }

}  // namespace vesk::announcement
