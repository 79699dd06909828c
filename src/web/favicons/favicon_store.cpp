/*
 * Finds site icons, normalises them to one PNG form and caches them in memory and on disk. A
 * request that no fresh stored icon answers becomes a fetch, which tries its candidate addresses
 * in turn until one yields an image, then stores it under the page and host keys and answers
 * everyone waiting. Requests are merged twice: by page while a fetch runs, and by icon address
 * while a download runs. The maps have no lock, so jobs on the write queue capture copies and
 * never touch the store. Callbacks hold the store weakly, so once it is destroyed they are dropped
 * unanswered.
 */
#include "web/favicons/favicon_store.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <utility>

#include <sys/stat.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "core/base/glib_bytes.h"
#include "core/files/private_files.h"
#include "core/text/unicode.h"

namespace vesk::web {
namespace {

constexpr size_t kMaxBody = 524'288;
// Leaves room for the largest body in base64: 524,288 bytes take about 699,000 characters.
constexpr size_t kMaxDataAddress = 1'048'576;
constexpr int kSide = 64;
// Seven days of 86,400 seconds.
constexpr auto kFreshFor = std::chrono::seconds(604'800);
constexpr size_t kRememberedAddresses = 1024;
constexpr const char* kAccept = "image/avif,image/webp,image/png,image/svg+xml,image/*;q=0.8,*/*;q=0.5";

bool startsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && bytes.substr(0, prefix.size()) == prefix;
}

// Nothing when the file does not exist or cannot be examined.
std::optional<Date> modified(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return dateFromUnixSeconds(double(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec / 1e9);
}

// Looks for one pixel with a non-zero alpha. The image must have four 8-bit channels, because
// alpha is read as the fourth byte of each pixel; rows are stepped by the stride, which can exceed
// width * 4.
bool drawsSomething(GdkPixbuf* image) {
    const int width = gdk_pixbuf_get_width(image), height = gdk_pixbuf_get_height(image);
    const int stride = gdk_pixbuf_get_rowstride(image);
    const guchar* pixels = gdk_pixbuf_read_pixels(image);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (pixels[y * stride + x * 4 + 3] != 0) return true;
        }
    }
    return false;
}

// Vector images are drawn at the size they are shown at.
void fitCanvas(GdkPixbufLoader* loader, int width, int height, gpointer) {
    if (width <= 0 || height <= 0) return;
    // The smaller ratio makes both sides fit: 128 by 32 gives min(0.5, 2) = 0.5, so 64 by 16. The
    // lower bound of 1 matters for extreme shapes: 1000 by 2 would otherwise round to a height of
    // 0.
    const double scale = std::min(double(kSide) / width, double(kSide) / height);
    gdk_pixbuf_loader_set_size(loader, std::max(1, int(std::lround(width * scale))),
                               std::max(1, int(std::lround(height * scale))));
}

std::optional<std::string> bodyIcon(SoupMessage* message, GBytes* body) {
    if (!body) return std::nullopt;
    guint status = soup_message_get_status(message);
    const char* type = soup_message_headers_get_content_type(soup_message_get_response_headers(message), nullptr);
    std::string mime = unicode::lowercasedASCII(type ? type : "");
    // HTML is refused by its declared type because the content check would not catch it: a page
    // with an inline "<svg" near its start passes isSVGIcon.
    if (status < 200 || status > 299 || mime.rfind("text/html", 0) == 0) return std::nullopt;
    std::string_view bytes = glib_bytes::view(body);
    if (bytes.size() > kMaxBody) return std::nullopt;
    return FaviconStore::normalizedPNG(bytes);
}

}  // namespace

struct FaviconStore::Fetch {
    std::string pageKey, hostKey;
    std::vector<std::string> candidates;
    // Used as a flag that is checked between candidates. The network requests are cancelled
    // through `downloads_` instead, since several fetches can share one.
    GCancellable* cancellable = g_cancellable_new();
    std::vector<std::pair<SiteIconPointer, Done>> waiters;  // each with what it had before
    ~Fetch() { g_object_unref(cancellable); }
};

// One request for an icon address, answering every page that asked for it meanwhile.
struct FaviconStore::Download {
    SoupMessage* message = nullptr;
    std::vector<Fetched> waiters;
    ~Download() {
        if (message) g_object_unref(message);
    }
};

std::shared_ptr<FaviconStore> FaviconStore::make(std::filesystem::path directory, bool writesToDisk,
                                                 SoupSession* session) {
    // The constructor is private, so make_shared cannot be used. The store must be owned by a
    // shared pointer, because its callbacks start from weak_from_this.
    return std::shared_ptr<FaviconStore>(new FaviconStore(std::move(directory), writesToDisk, session));
}

FaviconStore::FaviconStore(std::filesystem::path directory, bool writesToDisk, SoupSession* session)
    : directory_(std::move(directory)), writesToDisk_(writesToDisk) {
    // Either way the store ends up with one reference of its own, which the destructor releases.
    session_ = session ? SOUP_SESSION(g_object_ref(session)) : soup_session_new_with_options("timeout", 10, nullptr);
    if (writesToDisk_) writer_.async([folder = directory_] { private_files::removeStaleTemporariesIn(folder); });
}

FaviconStore::~FaviconStore() {
    for (auto& [key, fetch] : inFlight_) g_cancellable_cancel(fetch->cancellable);
    g_cancellable_cancel(downloads_);
    g_object_unref(downloads_);
    g_object_unref(session_);
}

// Looks in memory, then among the keys known to be missing, then on disk. A file is decoded only
// to prove that it is a readable image; the icon keeps the file's bytes. An absent or unreadable
// file is remembered in `missing_`, so the disk is not read again for that key until the icons are
// removed.
SiteIconPointer FaviconStore::stored(const std::string& key) {
    if (auto found = memory_.find(key); found != memory_.end()) return found->second;
    if (missing_.contains(key)) return nullptr;
    auto bytes = private_files::read(fileFor(key));
    if (bytes && isRasterIcon(*bytes)) {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        bool decoded = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes->data()), bytes->size(), nullptr) &&
                       gdk_pixbuf_loader_close(loader, nullptr) && gdk_pixbuf_loader_get_pixbuf(loader);
        if (!decoded) gdk_pixbuf_loader_close(loader, nullptr);
        g_object_unref(loader);
        if (decoded) {
            auto icon = std::make_shared<const SiteIcon>(SiteIcon{*bytes});
            memory_[key] = icon;
            return icon;
        }
    }
    missing_.insert(key);
    return nullptr;
}

SiteIconPointer FaviconStore::cachedIcon(const std::string& pageURL) {
    auto page = favicons::pageKey(pageURL);
    if (!page) return nullptr;
    if (auto own = stored(*page)) return own;
    // The dereference relies on every address that has a page key also having a host key.
    return stored(*favicons::key(pageURL));
}

// An icon without a file counts as stale, even when it is in memory.
bool FaviconStore::isStale(const std::string& key) const {
    auto date = modified(fileFor(key));
    return !date || now() - *date > kFreshFor;
}

// `done` may run before this returns: with null for an address without a page key, with the stored
// icon when it is fresh, or when the candidates can be answered without the network.
void FaviconStore::icon(const std::string& pageURL, const std::vector<FaviconLink>& links, Done done) {
    auto page = favicons::pageKey(pageURL);
    if (!page) return done(nullptr);
    SiteIconPointer own = stored(*page);
    if (own && !isStale(*page)) return done(own);
    SiteIconPointer before = own ? own : cachedIcon(pageURL);
    if (auto running = inFlight_.find(*page); running != inFlight_.end()) {
        // A caller that joins a running fetch gets the result of the first caller's candidates;
        // its own `links` are not used.
        running->second->waiters.emplace_back(before, std::move(done));
        return;
    }
    auto fetch = std::make_shared<Fetch>();
    fetch->pageKey = *page;
    fetch->hostKey = *favicons::key(pageURL);
    fetch->candidates = favicons::candidates(pageURL, links);
    fetch->waiters.emplace_back(before, std::move(done));
    // Registered before the first candidate is tried, because a data address or a remembered one
    // can finish the fetch within that call. Registered afterwards, the entry would never be
    // erased and later callers would wait on it forever.
    inFlight_[*page] = fetch;
    tryCandidates(fetch, 0);
}

void FaviconStore::tryCandidates(std::shared_ptr<Fetch> fetch, size_t index) {
    if (g_cancellable_is_cancelled(fetch->cancellable) || index >= fetch->candidates.size()) {
        return finish(fetch, std::nullopt);
    }
    std::weak_ptr<FaviconStore> weak = weak_from_this();
    fetchPNG(fetch->candidates[index], [weak, fetch, index](std::optional<std::string> png) {
        auto self = weak.lock();
        if (!self) return;
        // An image that arrives after a cancellation is passed over; the next call then sees the
        // cancellation and finishes with nothing.
        if (png && !g_cancellable_is_cancelled(fetch->cancellable)) return self->finish(fetch, png);
        self->tryCandidates(fetch, index + 1);
    });
}

void FaviconStore::keep(const std::string& key, const SiteIconPointer& icon) {
    auto known = memory_.find(key);
    // Compared before memory is overwritten. An equal icon is still written when its file is
    // stale, to renew the file's date: after 8 days the same image is saved again and counts as
    // fresh for another 7. Without that, each later request would fetch again.
    bool unchanged = known != memory_.end() && known->second->png == icon->png && !isStale(key);
    memory_[key] = icon;
    missing_.erase(key);
    if (!writesToDisk_ || unchanged) return;
    writer_.async([bytes = icon->png, file = fileFor(key)] {
        try {
            private_files::write(bytes, file);
        } catch (const FileError&) {
            // The previous file stays.
        }
    });
}

void FaviconStore::finish(std::shared_ptr<Fetch> fetch, std::optional<std::string> png) {
    // Erases the entry only when it is this very fetch, since a removal may have let a newer fetch
    // for the same page take its place. It is gone before the waiters are answered, so one that
    // calls `icon` again does not join a finished fetch.
    if (auto running = inFlight_.find(fetch->pageKey); running != inFlight_.end() && running->second == fetch) {
        inFlight_.erase(running);
    }
    if (g_cancellable_is_cancelled(fetch->cancellable)) png.reset();
    SiteIconPointer fresh;
    if (png) {
        fresh = std::make_shared<const SiteIcon>(SiteIcon{*png});
        keep(fetch->pageKey, fresh);
        keep(fetch->hostKey, fresh);
    }
    auto waiters = std::move(fetch->waiters);
    // Without a new icon each waiter gets what it had before, which may be null.
    for (auto& [before, done] : waiters) done(fresh ? fresh : before);
}

void FaviconStore::fetchPNG(const std::string& url, Fetched done) {
    if (url.rfind("data:", 0) == 0 || url.rfind("DATA:", 0) == 0) {
        // The length is checked before decoding, and the decoded size again afterwards. Data
        // addresses are answered at once and not remembered in `fetched_`.
        if (url.size() > kMaxDataAddress) return done(std::nullopt);
        GBytes* bytes = soup_uri_decode_data_uri(url.c_str(), nullptr);
        if (!bytes) return done(std::nullopt);
        std::string_view data = glib_bytes::view(bytes);
        std::optional<std::string> png;
        if (data.size() <= kMaxBody) png = normalizedPNG(data);
        g_bytes_unref(bytes);
        return done(png);
    }
    // Failures are remembered too, so an address that gave no icon answers with nothing and causes
    // no new request until the map is emptied.
    if (auto known = fetched_.find(url); known != fetched_.end()) return done(known->second);
    if (auto running = downloading_.find(url); running != downloading_.end()) {
        running->second->waiters.push_back(std::move(done));
        return;
    }
    download(url, std::move(done));
}

void FaviconStore::download(const std::string& url, Fetched done) {
    SoupMessage* message = soup_message_new("GET", url.c_str());
    if (!message) return done(std::nullopt);
    soup_message_headers_replace(soup_message_get_request_headers(message), "Accept", kAccept);
    auto call = std::make_shared<Download>();
    call->message = message;
    call->waiters.push_back(std::move(done));
    downloading_[url] = call;
    // Carried through the request as plain data: the weak pointer lets the store go while the
    // request runs, and `call` keeps the message for reading its status and type.
    struct Pending {
        std::weak_ptr<FaviconStore> store;
        std::string url;
        std::shared_ptr<Download> call;
    };
    soup_session_send_and_read_async(
        session_, message, G_PRIORITY_DEFAULT, downloads_,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            // The error is not asked for: a failed or cancelled request gives a null body, which
            // bodyIcon turns into nothing.
            GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr);
            std::optional<std::string> png = bodyIcon(pending->call->message, body);
            if (body) g_bytes_unref(body);
            if (auto self = pending->store.lock()) self->downloaded(pending->url, pending->call, png);
        },
        new Pending{weak_from_this(), url, call});
}

void FaviconStore::downloaded(const std::string& url, const std::shared_ptr<Download>& call,
                              std::optional<std::string> png) {
    // A removal forgets the download: its answer is not kept.
    if (auto running = downloading_.find(url); running != downloading_.end() && running->second == call) {
        downloading_.erase(running);
        // With 1024 addresses remembered, the next one empties the map and becomes its only entry.
        if (fetched_.size() >= kRememberedAddresses) fetched_.clear();
        fetched_[url] = png;
    }
    // Waiters are answered even when the download was forgotten, because their fetches must still
    // finish.
    auto waiters = std::move(call->waiters);
    for (auto& done : waiters) done(png);
}

bool FaviconStore::isRasterIcon(std::string_view bytes) {
    bytes = bytes.substr(0, std::min<size_t>(bytes.size(), 12));
    // The signatures that begin with zero bytes need an explicit length: as plain C strings they
    // would be empty, and an empty prefix matches any input. RIFF also heads other formats, so the
    // name at offset 8 decides, after the size check that keeps substr from throwing.
    return startsWith(bytes, std::string_view("\x89PNG\r\n\x1a\n", 8)) || startsWith(bytes, std::string_view("\0\0\1\0", 4)) ||
           startsWith(bytes, std::string_view("\0\0\2\0", 4)) || startsWith(bytes, "\xFF\xD8\xFF") ||
           startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a") ||
           (startsWith(bytes, "RIFF") && bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP") || startsWith(bytes, "BM");
}

// After an optional byte order mark and white space the text must begin with "<", and "<svg" must
// appear within the first 4096 bytes. An XML declaration or a comment may therefore come before
// it.
bool FaviconStore::isSVGIcon(std::string_view bytes) {
    bytes = bytes.substr(0, std::min<size_t>(bytes.size(), 4096));
    size_t start = startsWith(bytes, "\xEF\xBB\xBF") ? 3 : 0;
    start = bytes.find_first_not_of(" \t\r\n", start);
    return start != std::string_view::npos && bytes[start] == '<' &&
           bytes.find("<svg", start) != std::string_view::npos;
}

std::optional<std::string> FaviconStore::normalizedPNG(std::string_view bytes) {
    GdkPixbufLoader* loader = nullptr;
    if (isRasterIcon(bytes)) {
        loader = gdk_pixbuf_loader_new();
    } else if (isSVGIcon(bytes)) {
        // Null when gdk-pixbuf has no SVG loader installed; SVG icons then give nothing.
        loader = gdk_pixbuf_loader_new_with_type("svg", nullptr);
        if (loader) g_signal_connect(loader, "size-prepared", G_CALLBACK(fitCanvas), nullptr);
    }
    if (!loader) return std::nullopt;
    bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    // The image belongs to the loader, so the loader is released only at the end.
    GdkPixbuf* image = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    std::optional<std::string> result;
    if (image && gdk_pixbuf_get_width(image) > 0 && gdk_pixbuf_get_height(image) > 0) {
        GdkPixbuf* source = gdk_pixbuf_add_alpha(image, FALSE, 0, 0, 0);
        GdkPixbuf* canvas = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, kSide, kSide);
        if (source && canvas) {
            // A new pixbuf's memory is not initialised; this makes the margins around the drawn
            // image transparent.
            gdk_pixbuf_fill(canvas, 0);
            double width = gdk_pixbuf_get_width(source), height = gdk_pixbuf_get_height(source);
            // A 32 by 16 image gets min(2, 4) = 2, is drawn at 64 by 32 and sits at x = 0, y = 16.
            double scale = std::min(kSide / width, kSide / height);
            int drawnWidth = std::max(1, int(std::lround(width * scale)));
            int drawnHeight = std::max(1, int(std::lround(height * scale)));
            int x = (kSide - drawnWidth) / 2, y = (kSide - drawnHeight) / 2;
            // The position is passed twice, as the area to fill and as the offset of the scaled
            // image. The factors come from the rounded sizes, so the image fills that area
            // exactly.
            gdk_pixbuf_scale(source, canvas, x, y, drawnWidth, drawnHeight, x, y, double(drawnWidth) / width,
                             double(drawnHeight) / height, GDK_INTERP_HYPER);
            gchar* buffer = nullptr;
            gsize size = 0;
            if (drawsSomething(canvas) && gdk_pixbuf_save_to_buffer(canvas, &buffer, &size, "png", nullptr, nullptr)) {
                result = std::string(buffer, size);
                g_free(buffer);
            }
        }
        if (source) g_object_unref(source);
        if (canvas) g_object_unref(canvas);
    }
    g_object_unref(loader);
    return result;
}

int FaviconStore::removeIcons(std::optional<Date> since) {
    memory_.clear();
    missing_.clear();
    fetched_.clear();
    downloading_.clear();
    // Queued writes must land before the directory is listed, or they would bring icons back after
    // the deletion.
    writer_.flush();
    // Taken out of the map before cancelling, so that new requests start fresh fetches. The
    // cancelled ones still answer their waiters, with the earlier icon, as their downloads end.
    auto running = std::move(inFlight_);
    inFlight_.clear();
    for (auto& [key, fetch] : running) g_cancellable_cancel(fetch->cancellable);
    // A cancelled GCancellable stays cancelled, so later downloads need a new one.
    GCancellable* downloads = std::exchange(downloads_, g_cancellable_new());
    g_cancellable_cancel(downloads);
    g_object_unref(downloads);
    if (!writesToDisk_) return 0;
    std::error_code error;
    std::filesystem::directory_iterator entries(directory_, error);
    if (error) return 0;
    // Paths are collected first, so that nothing is deleted while the directory is being read.
    std::vector<std::filesystem::path> doomed;
    for (const auto& entry : entries) {
        if (entry.path().extension() != ".png") continue;
        if (since) {
            // Only icons written since then go; an unreadable date counts as long ago.
            auto date = modified(entry.path());
            if (!date || *date < *since) continue;
        }
        doomed.push_back(entry.path());
    }
    int count = 0;
    for (const auto& path : doomed) {
        // A file that is already gone or cannot be deleted is not counted, and the loop goes on.
        if (std::filesystem::remove(path, error)) ++count;
    }
    return count;
}

}  // namespace vesk::web
