/*
 * Reads whole files into memory and takes out of an address the parts the store leaves out. Both
 * readers share one loop: readWhole hands readInto a string of its own and trims it to the length
 * read. A file that cannot be opened or read surfaces as a FileError, while an address that does
 * not parse comes back unchanged.
 */
#include "core/history/history_store_common.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/private_files.h"
#include "core/site/address.h"

namespace vesk {

// The bytes are read once, straight into place.
std::string_view history_store_common::readInto(const std::filesystem::path& file, std::string& buffer) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError(errno, file);
    struct stat info {};
    // When fstat fails or reports no size this is 0, and an empty buffer then starts at 64 KB.
    std::size_t expected = ::fstat(fd, &info) == 0 && info.st_size > 0 ? std::size_t(info.st_size) : 0;
    // A byte past the size seen, so the end of the file shows without growing.
    if (buffer.size() < expected + 1) buffer.resize(std::max(expected + 1, std::size_t(1) << 16));
    std::size_t length = 0;
    for (;;) {
        if (length == buffer.size()) buffer.resize(buffer.size() * 2);
        ssize_t got = ::read(fd, buffer.data() + length, buffer.size() - length);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // close may set errno itself, so the code is saved first.
            int code = errno;
            ::close(fd);
            throw FileError(code, file);
        }
        if (got == 0) break;
        length += std::size_t(got);
    }
    ::close(fd);
    return {buffer.data(), length};
}

std::string history_store_common::readWhole(const std::filesystem::path& file) {
    std::string bytes;
    // readInto leaves the buffer larger than the file; the length is known before resize cuts it.
    bytes.resize(readInto(file, bytes).size());
    return bytes;
}

std::string history_store_common::storedAddress(const std::string& url, bool sensitive) {
    // Without user info there is nothing to take out but the query.
    if (!sensitive && plainWebAddress(url)) return url;
    GUri* uri = g_uri_parse(url.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), nullptr);
    if (!uri) return url;
    bool hasUser = g_uri_get_user(uri) || g_uri_get_password(uri) || g_uri_get_auth_params(uri);
    bool hasQuery = g_uri_get_query(uri) || g_uri_get_fragment(uri);
    std::string result = url;
    // With user info and a query, an ordinary page loses only the user info and a sensitive one
    // loses both. An address with nothing to take out keeps its exact spelling.
    if (hasUser || (sensitive && hasQuery)) {
        GUri* rebuilt =
            g_uri_build(GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), g_uri_get_scheme(uri), nullptr,
                        g_uri_get_host(uri), g_uri_get_port(uri), g_uri_get_path(uri),
                        sensitive ? nullptr : g_uri_get_query(uri), sensitive ? nullptr : g_uri_get_fragment(uri));
        gchar* text = g_uri_to_string(rebuilt);
        if (text) result = text;
        g_free(text);
        g_uri_unref(rebuilt);
    }
    g_uri_unref(uri);
    return result;
}

}  // namespace vesk
