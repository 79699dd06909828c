#pragma once
// What a GBytes holds, read as a text of bytes.

#include <glib.h>

#include <string>
#include <string_view>

namespace vesk::glib_bytes {

// The bytes, "" for none; the view lasts as long as `bytes`.
inline std::string_view view(GBytes* bytes) {
    if (!bytes) return {};
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    return data ? std::string_view(data, size) : std::string_view();
}

// A copy of the bytes, "" for none; takes the caller's reference to `bytes` and drops it.
inline std::string taken(GBytes* bytes) {
    std::string copy(view(bytes));
    if (bytes) g_bytes_unref(bytes);
    return copy;
}

}  // namespace vesk::glib_bytes
