#include "support/gtk_warnings.h"

#include <cstring>
#include <vector>

#include <glib.h>

namespace vesk::testing {
namespace {

std::vector<std::string>& recorded() {
    static std::vector<std::string> messages;
    return messages;
}

GLogWriterOutput record(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
    if (level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL)) {
        for (gsize i = 0; i < count; ++i) {
            if (std::strcmp(fields[i].key, "MESSAGE") != 0) continue;
            const char* text = static_cast<const char*>(fields[i].value);
            recorded().emplace_back(fields[i].length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(fields[i].length)));
        }
    }
    return g_log_writer_default(level, fields, count, data);
}

}  // namespace

void recordGtkWarnings() { g_log_set_writer_func(record, nullptr, nullptr); }

GtkWarnings::GtkWarnings(std::string needle) : needle_(std::move(needle)), from_(recorded().size()) {}

int GtkWarnings::count() const {
    int found = 0;
    for (std::size_t i = from_; i < recorded().size(); ++i) found += recorded()[i].find(needle_) != std::string::npos;
    return found;
}

}  // namespace vesk::testing
