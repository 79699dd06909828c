/*
 * Wraps the system calls a download needs for its file: moving it to the Trash, setting origin
 * attributes, showing it and renaming it. `trash` and `moveWithoutReplacing` throw FileError on
 * failure, while `markDownloaded` reports it in its result.
 */
#include "core/downloads/file_places.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/xattr.h>

#include "core/desktop/desktop_folder.h"
#include "core/files/private_files.h"
#include "core/text/unicode.h"

namespace vesk::file_places {
namespace {

bool isWebAddress(const std::optional<std::string>& url) {
    if (!url) return false;
    std::string scheme = unicode::lowercased(url->substr(0, url->find(':')));
    // Without a colon `substr` returns the whole text, so the bare word "http" would pass as a
    // scheme; the search for the colon rules it out.
    return url->find(':') != std::string::npos && (scheme == "http" || scheme == "https");
}

bool setAttribute(const fs::path& file, const char* name, const std::optional<std::string>& value) {
    // An address that is absent or not http(s) is skipped and counts as success.
    if (!isWebAddress(value)) return true;
    if (::setxattr(file.c_str(), name, value->data(), value->size(), 0) == 0) return true;
    return errno == ENOTSUP;
}

}  // namespace

void trash(const fs::path& file) {
    GFile* handle = g_file_new_for_path(file.c_str());
    GError* error = nullptr;
    bool moved = g_file_trash(handle, nullptr, &error);
    g_object_unref(handle);
    if (moved) return;
    // The message is copied because `g_clear_error` frees the original before the throw.
    std::string message = error ? error->message : "The file could not be moved to the Trash.";
    int code = error && error->domain == G_IO_ERROR && error->code == G_IO_ERROR_NOT_FOUND ? ENOENT : EIO;
    g_clear_error(&error);
    throw FileError(code, file, message);
}

bool markDownloaded(const fs::path& file, const std::optional<std::string>& source,
                    const std::optional<std::string>& page) {
    // Both results are stored first, so a failed first mark does not keep the second from being
    // tried.
    bool origin = setAttribute(file, "user.xdg.origin.url", source);
    bool referrer = setAttribute(file, "user.xdg.referrer.url", page);
    return origin && referrer;
}

void reveal(const fs::path& file) { desktop_folder::showItem(file.string(), file.parent_path().string()); }

void moveWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    int code = errno;
    // EINVAL and ENOSYS mean the flag or the call is not supported; other errors, such as EEXIST
    // for a taken name, are final.
    if (code != EINVAL && code != ENOSYS) throw FileError(code, to);
    // A file system without the flag: check, then rename.
    std::error_code ignored;
    if (fs::exists(fs::symlink_status(to, ignored))) throw FileError(EEXIST, to);
    if (::rename(from.c_str(), to.c_str()) != 0) throw FileError(errno, to);
}

}  // namespace vesk::file_places
