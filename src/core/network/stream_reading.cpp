/*
 * Collects a stream in memory, in blocks of up to 65536 bytes, and reports how the reading ended.
 */
#include "core/network/stream_reading.h"

namespace vesk::stream_reading {

StreamRead readUpTo(GInputStream* stream, std::size_t limit, GCancellable* cancellable) {
    StreamRead read;
    char buffer[65536];
    for (;;) {
        GError* error = nullptr;
        gssize got = g_input_stream_read(stream, buffer, sizeof buffer, cancellable, &error);
        // Bytes that came before the failure stay in `body`.
        if (got < 0) {
            read.cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
            read.error = error->message;
            g_error_free(error);
            return read;
        }
        if (got == 0) return read;
        read.body.append(buffer, static_cast<std::size_t>(got));
        // Tested after the append: exactly `limit` bytes pass, and an overlong body keeps its last
        // block whole.
        if (read.body.size() > limit) {
            read.overLimit = true;
            return read;
        }
    }
}

}  // namespace vesk::stream_reading
