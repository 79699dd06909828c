#include "support/gtk_warnings.h"

#include <cstring>
#include <mutex>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "core/base/main_loop.h"

namespace vesk::testing {
namespace {

// Worker threads warn too, some while the program exits: guarded, and never destroyed.
struct Recorded {
    std::mutex lock;
    std::vector<std::string> messages;
};

// A widget drawn before it was given a size: its parent forgot a resize or an allocation.
constexpr const char* kUnallocatedSnapshot = "without a current allocation";

Recorded& recorded() {
    static auto* instance = new Recorded;
    return *instance;
}

GLogWriterOutput record(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
    if (level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL)) {
        for (gsize i = 0; i < count; ++i) {
            if (std::strcmp(fields[i].key, "MESSAGE") != 0) continue;
            const char* text = static_cast<const char*>(fields[i].value);
            std::string message = fields[i].length < 0 ? std::string(text)
                                                       : std::string(text, static_cast<std::size_t>(fields[i].length));
            if (main_loop::isMainThread() && message.find(kUnallocatedSnapshot) != std::string::npos)
                ADD_FAILURE() << "GTK: " << message;
            std::lock_guard held(recorded().lock);
            recorded().messages.push_back(std::move(message));
        }
    }
    return g_log_writer_default(level, fields, count, data);
}

}  // namespace

void recordGtkWarnings() { g_log_set_writer_func(record, nullptr, nullptr); }

GtkWarnings::GtkWarnings(std::string needle) : needle_(std::move(needle)) {
    std::lock_guard held(recorded().lock);
    from_ = recorded().messages.size();
}

int GtkWarnings::count() const {
    std::lock_guard held(recorded().lock);
    const auto& messages = recorded().messages;
    int found = 0;
    for (std::size_t i = from_; i < messages.size(); ++i) found += messages[i].find(needle_) != std::string::npos;
    return found;
}

}  // namespace vesk::testing
