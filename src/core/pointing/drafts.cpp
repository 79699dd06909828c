#include "core/pointing/drafts.h"

#include <sys/stat.h>

#include <algorithm>
#include <thread>

#include "core/base/identifiers.h"

namespace vesk::pointed_element_drafts {

void sweepNow(const std::filesystem::path& root, const std::set<std::string>& keeping, double olderThan,
              std::chrono::system_clock::time_point now) {
    std::error_code error;
    std::filesystem::directory_iterator entries(root, error);
    if (error) return;
    for (const auto& entry : entries) {
        auto id = normalizedUUID(entry.path().filename().string());
        if (!id || keeping.contains(*id)) continue;
        if (olderThan > 0) {
            struct stat info {};
            if (::lstat(entry.path().c_str(), &info) == 0) {
                auto modified = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec) +
                                std::chrono::nanoseconds(info.st_mtim.tv_nsec);
                if (std::chrono::duration<double>(now - modified).count() < olderThan) continue;
            }
        }
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

void sweep(const std::filesystem::path& root, const std::set<std::string>& keeping, double olderThan) {
    std::thread([root, keeping, olderThan] { sweepNow(root, keeping, olderThan, std::chrono::system_clock::now()); }).detach();
}

void remove(const std::filesystem::path& root, const std::string& id) {
    if (!normalizedUUID(id)) return;
    std::thread([folder = root / id] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }).detach();
}

bool isElementPicture(const std::filesystem::path& file, const std::filesystem::path& root) {
    std::filesystem::path folder = file.parent_path();
    if (folder.parent_path().lexically_normal() != root.lexically_normal()) return false;
    if (!normalizedUUID(folder.filename().string())) return false;
    std::string name = file.filename().string();
    if (!name.starts_with("element-") || !name.ends_with(".png") || name.size() <= 12) return false;
    std::string_view number(name.data() + 8, name.size() - 12);
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace vesk::pointed_element_drafts
