#pragma once
// The per-host site-icon cache: 64 by 64 PNGs in memory and, when writing is on, one file per host.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <libsoup/soup.h>

#include "core/base/dates.h"
#include "core/base/serial_queue.h"
#include "core/favicons/favicon_link.h"

namespace vesk::web {

class FaviconStore : public std::enable_shared_from_this<FaviconStore> {
public:
    using Done = std::function<void(SiteIconPointer)>;

    // `session`: the session fetches go through; none makes an ephemeral one without cookies,
    // credentials or cache, with a 10 s time-out per request.
    static std::shared_ptr<FaviconStore> make(std::filesystem::path directory, bool writesToDisk,
                                              SoupSession* session = nullptr);
    ~FaviconStore();
    FaviconStore(const FaviconStore&) = delete;
    FaviconStore& operator=(const FaviconStore&) = delete;

    // The stored icon of the page's host; never touches the network.
    SiteIconPointer cachedIcon(const std::string& pageURL);
    // A fresh icon for the page: the stored one when its file is younger than 7 days, else the
    // first candidate that fetches and normalises; the old icon when every candidate fails.
    void icon(const std::string& pageURL, const std::vector<FaviconLink>& links, Done done);
    // Empties memory, waits for queued writes, cancels fetches; deletes ".png" files modified at or
    // after `since` (all without it) and returns how many it deleted.
    int removeIcons(std::optional<Date> since);

    static bool isRasterIcon(std::string_view bytes);
    // The image drawn to fit a transparent 64 by 64 canvas, as PNG; nothing when it is no raster image.
    static std::optional<std::string> normalizedPNG(std::string_view bytes);

    const std::filesystem::path& directory() const { return directory_; }

private:
    struct Fetch;
    FaviconStore(std::filesystem::path directory, bool writesToDisk, SoupSession* session);
    std::filesystem::path fileFor(const std::string& key) const { return directory_ / (key + ".png"); }
    bool isStale(const std::string& key) const;
    void tryCandidates(std::shared_ptr<Fetch> fetch, size_t index);
    void fetchPNG(const std::string& url, GCancellable* cancellable, std::function<void(std::optional<std::string>)> done);
    void finish(const std::string& key, std::shared_ptr<Fetch> fetch, std::optional<std::string> png);

    std::filesystem::path directory_;
    bool writesToDisk_;
    SoupSession* session_;
    std::map<std::string, SiteIconPointer> memory_;
    std::set<std::string> missing_;
    std::map<std::string, std::shared_ptr<Fetch>> inFlight_;
    SerialQueue writer_{"Vesk.favicons.write"};
};

}  // namespace vesk::web
