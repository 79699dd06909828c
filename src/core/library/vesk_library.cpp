/*
 * Creates the library's folders, each parent before its child, then writes the guide into the
 * root; a repeat run resets folder modes and replaces an outdated guide.
 */
#include "core/library/vesk_library.h"

#include <cerrno>

#include <sys/stat.h>

#include "core/files/private_files.h"

namespace vesk {

void VeskLibrary::prepare() const {
    for (const fs::path& folder : {root_, root_ / "history", root_ / "index", root_ / "index" / "days"}) {
        private_files::createFolder(folder);
        if (::chmod(folder.c_str(), 0700) != 0) throw FileError(errno, folder);
    }
    for (const char* name : {"AGENTS.md", "CLAUDE.md"}) private_files::writeIfChanged(guide(), root_ / name);
}

}  // namespace vesk
