#pragma once
// The newest versions of every page read, one file per page under "<library>/history/pages",
// named by the SHA-1 of the page key, and the sites whose "since" notice is off. Not
// thread-safe: its owner runs it on one serial worker.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/memory/page_scan.h"
#include "core/site/site_origin.h"

namespace vesk {

class PageFingerprints {
public:
    struct Saved {
        std::optional<PageVersion> baseline;
        Date at{};
        // Where a damaged record of the page was set aside before the new one was written.
        std::optional<std::filesystem::path> damagedKeptAs;
    };
    struct Record {
        std::string url;
        std::vector<PageVersion> versions;
    };

    static constexpr std::size_t kVersions = 4;
    static constexpr std::size_t kListLimit = 800;
    static constexpr double kSameVisitSeconds = 1800;
    static constexpr double kBaselineAge = 21600;
    static constexpr std::uintmax_t kSizeLimit = 52428800;
    static constexpr int kSavesPerSizeCheck = 25;

    explicit PageFingerprints(const std::filesystem::path& library);
    const std::filesystem::path& folder() const { return folder_; }

    static std::string key(std::string_view pageKey);
    std::filesystem::path file(std::string_view pageKey) const;

    // Throws FileError when the page file cannot be written; the old file stays. A damaged page
    // file is set aside first (and the save fails when it cannot be).
    Saved save(const PageVersion& version, const std::string& pageKey);
    void addSeconds(long seconds, const std::string& pageKey, Date versionAt);

    // Removes what writes killed midway left in the folder (page records and the list).
    void removeStaleTemporaries() const;

    // A missing or damaged list reads as empty (a damaged one is left in place: see the model).
    std::optional<std::vector<std::string>> dismissedSites(bool* damaged = nullptr) const;
    void setDismissedSites(const std::vector<std::string>& sites);

    int removeVersions(const std::function<bool(const PageVersion&)>& test);
    int removePages(const std::string& site);
    int removePages(const SiteOrigin& origin, Date savedSince);
    void removeAll();
    void enforceSizeLimit(std::uintmax_t limit);

    // The record of a page file; nothing when it is missing or damaged.
    std::optional<Record> read(const std::filesystem::path& path) const;
    static std::string encode(const Record& record);

private:
    void write(const Record& record, const std::filesystem::path& path);
    std::vector<std::filesystem::path> recordFiles() const;
    int rewriteWithout(const std::function<bool(const Record&, const PageVersion&)>& test);

    std::filesystem::path folder_;
    int writesSinceCapCheck_ = 0;
};

}  // namespace vesk
