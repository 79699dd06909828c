#pragma once
// Downloads: where a downloaded or saved file goes and under which name.

#include <string>
#include <string_view>

namespace vesk {

class DownloadsModel {
public:
    // A name any text (a server's file name, a page title) can be saved under: one path component
    // without separators, line breaks, control characters or leading dots, at most 200 UTF-8 bytes;
    // "Download" when nothing is left.
    static std::string safeFilename(std::string_view name);
};

}  // namespace vesk
