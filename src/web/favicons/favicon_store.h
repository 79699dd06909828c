#pragma once
// The site-icon cache: 64 by 64 PNGs per page, in memory and, when writing is on, one file per page
// and one per host, the host's being the icon of its page that last got one.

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

    // The stored icon of the page, else of its host; never touches the network.
    SiteIconPointer cachedIcon(const std::string& pageURL);
    // A fresh icon for the page: its own stored one when its file is younger than 7 days, else the
    // first candidate that fetches and normalises (an address fetched once answers again from
    // memory); what `cachedIcon` gives when every candidate fails.
    void icon(const std::string& pageURL, const std::vector<FaviconLink>& links, Done done);
    // Empties memory, waits for queued writes, cancels fetches; deletes ".png" files modified at or
    // after `since` (all without it) and returns how many it deleted.
    int removeIcons(std::optional<Date> since);

    static bool isRasterIcon(std::string_view bytes);
    static bool isSVGIcon(std::string_view bytes);
    // The image drawn to fit a transparent 64 by 64 canvas, as PNG; nothing when it is no raster or
    // SVG image, or draws nothing.
    static std::optional<std::string> normalizedPNG(std::string_view bytes);

    const std::filesystem::path& directory() const { return directory_; }

private:
    struct Fetch;
    struct Download;
    using Fetched = std::function<void(std::optional<std::string>)>;
    FaviconStore(std::filesystem::path directory, bool writesToDisk, SoupSession* session);
    std::filesystem::path fileFor(const std::string& key) const { return directory_ / (key + ".png"); }
    SiteIconPointer stored(const std::string& key);
    bool isStale(const std::string& key) const;
    void keep(const std::string& key, const SiteIconPointer& icon);
    void tryCandidates(std::shared_ptr<Fetch> fetch, size_t index);
    void fetchPNG(const std::string& url, Fetched done);
    void download(const std::string& url, Fetched done);
    void downloaded(const std::string& url, const std::shared_ptr<Download>& call, std::optional<std::string> png);
    void finish(std::shared_ptr<Fetch> fetch, std::optional<std::string> png);

    std::filesystem::path directory_;
    bool writesToDisk_;
    SoupSession* session_;
    std::map<std::string, SiteIconPointer> memory_;
    std::set<std::string> missing_;
    std::map<std::string, std::shared_ptr<Fetch>> inFlight_;        // by page key
    std::map<std::string, std::optional<std::string>> fetched_;     // by icon address
    std::map<std::string, std::shared_ptr<Download>> downloading_;  // by icon address
    GCancellable* downloads_ = g_cancellable_new();
    SerialQueue writer_{"Vesk.favicons.write"};
};

}  // namespace vesk::web
