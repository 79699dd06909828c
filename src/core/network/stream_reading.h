#pragma once
// Reading an HTTP answer's body with a size bound.

#include <cstddef>
#include <optional>
#include <string>

#include <gio/gio.h>

namespace vesk::stream_reading {

struct StreamRead {
    std::string body;
    bool overLimit = false;            // stopped once more than the limit came
    std::optional<std::string> error;  // the transport's message
    bool cancelled = false;
};

// Reads `stream` to its end, or until more than `limit` bytes came or a read fails.
StreamRead readUpTo(GInputStream* stream, std::size_t limit, GCancellable* cancellable = nullptr);

}  // namespace vesk::stream_reading
