/*
 * Checks the favicon store from raw bytes to files on disk. Some cases pass PNG or SVG bytes
 * straight to the static helpers; others let a store over a temporary folder fetch from a local
 * server or a data address, then compare the answer with the server's hit counts and the stored
 * files. Answers arrive through callbacks, so fetching cases run the main loop until they fire.
 * Writes are queued, so a newly stored file is waited for before it is read. The local pages share
 * one host, whose icon file is localhost.png.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include "support/local_server.h"
#include "support/png_bytes.h"
#include "support/testing.h"
#include "web/favicons/favicon_store.h"

namespace vesk {
namespace {

using testing::LocalServer;
using testing::ServerResponse;
using testing::TempFolder;
using web::FaviconStore;

// A PNG of one opaque colour.
std::string png(int width, int height) { return testing::solidPNG(width, height, 0xff0000ff); }

// Rows are packed without padding, 4 bytes a pixel in RGBA order: pixel (32, 32) of a 64-wide
// image starts at (32 * 64 + 32) * 4 = 8320, with blue at 8322 and alpha at 8323.
struct Decoded {
    int width = 0, height = 0;
    int alphaAt(int x, int y) const { return pixels[(y * width + x) * 4 + 3]; }
    std::vector<unsigned char> pixels;
};

// Loader errors are dropped; bytes that give no image come back as 0x0 without pixels, which the
// callers' size checks then report.
Decoded decode(const std::string& bytes) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    Decoded decoded;
    if (GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader)) {
        // Makes a new four-channel copy: an opaque source gets alpha 255, existing alpha is kept.
        // The copy is owned here, the image by the loader.
        GdkPixbuf* rgba = gdk_pixbuf_add_alpha(image, FALSE, 0, 0, 0);
        decoded.width = gdk_pixbuf_get_width(rgba);
        decoded.height = gdk_pixbuf_get_height(rgba);
        int stride = gdk_pixbuf_get_rowstride(rgba);
        const guchar* data = gdk_pixbuf_read_pixels(rgba);
        // The stride can exceed width * 4, so rows are copied one by one without their padding;
        // otherwise the index in alphaAt would drift with each row.
        for (int y = 0; y < decoded.height; ++y)
            decoded.pixels.insert(decoded.pixels.end(), data + y * stride, data + y * stride + decoded.width * 4);
        g_object_unref(rgba);
    }
    g_object_unref(loader);
    return decoded;
}

// Turns the store's callback into a return value. Null means that the store answered without an
// icon, or not in time, which also records a failure.
SiteIconPointer refresh(FaviconStore& store, const std::string& page, const std::vector<FaviconLink>& links) {
    bool done = false;
    SiteIconPointer result;
    store.icon(page, links, [&](SiteIconPointer icon) {
        result = icon;
        done = true;
    });
    // EXPECT, because the ASSERT macros return without a value and do not compile in a function
    // that returns one.
    EXPECT_TRUE(testing::runUntil([&] { return done; }, 10000));
    return result;
}

TEST(FaviconStore, RasterCheckAcceptsExactlyItsFormats) {
    // Entries with zero bytes need an explicit length: the bare literal would end at its first
    // zero, turning the icon header into an empty string. The two 12-byte RIFF entries differ only
    // in their last four bytes, so RIFF alone must not be enough.
    const std::vector<std::pair<std::string, bool>> cases{
        {std::string("\x89PNG\r\n\x1a\n", 8), true}, {std::string("\0\0\1\0", 4), true},
        {std::string("\0\0\2\0", 4), true},           {"\xFF\xD8\xFF\xE0", true},
        {"GIF89a", true},                            {"GIF87a", true},
        {std::string("RIFF\0\0\0\0WEBP", 12), true}, {std::string("RIFF\0\0\0\0WAVE", 12), false},
        {"RIFF", false},                              {"BM", true},
        {"<svg xmlns=''/>", false},                   {"", false},
    };
    for (const auto& [bytes, raster] : cases) EXPECT_EQ(FaviconStore::isRasterIcon(bytes), raster) << bytes;
}

// The 100x50 picture is scaled by 64 / 100 to 64x32 and centred, leaving (64 - 32) / 2 = 16 clear
// rows above and below. It covers rows 16 to 47, and the checks at 47 and 48 pin its lower edge.
TEST(FaviconStore, NormalisingFitsTheImageOnATransparent64Canvas) {
    auto small = FaviconStore::normalizedPNG(png(16, 16));
    ASSERT_TRUE(small);
    auto square = decode(*small);
    EXPECT_EQ(square.width, 64);
    EXPECT_EQ(square.height, 64);
    EXPECT_EQ(square.alphaAt(0, 0), 255);

    auto wide = FaviconStore::normalizedPNG(png(100, 50));
    ASSERT_TRUE(wide);
    auto picture = decode(*wide);
    ASSERT_EQ(picture.width, 64);
    EXPECT_EQ(picture.alphaAt(32, 0), 0);    // above the 64x32 picture
    EXPECT_EQ(picture.alphaAt(32, 16), 255);  // its top row
    EXPECT_EQ(picture.alphaAt(32, 47), 255);  // its bottom row
    EXPECT_EQ(picture.alphaAt(32, 48), 0);
    EXPECT_FALSE(FaviconStore::normalizedPNG("<svg/>"));
    // Begins with a valid PNG signature, but nothing can be decoded from the rest.
    EXPECT_FALSE(FaviconStore::normalizedPNG(std::string("\x89PNG\r\n\x1a\n broken", 15)));
}

// Four linked candidates fail in different ways; the store then tries the host's /favicon.ico by
// itself, though no link names it.
TEST(FaviconStore, FailingCandidatesFallThroughAndTheWinnerIsStoredAs64PNG) {
    TempFolder temp;
    LocalServer server;
    server.route("/missing.png", ServerResponse{404, "text/plain", "no"});
    // The bytes are a valid PNG, so only the declared text/html type can rule this candidate out.
    server.route("/page.png", ServerResponse{200, "text/html; charset=utf-8", png(16, 16)});
    server.route("/huge.png", ServerResponse{200, "image/png", std::string(524'289, 'x')});
    server.route("/vector.png", ServerResponse{200, "image/svg+xml", "<svg xmlns='http://www.w3.org/2000/svg'/>"});
    server.route("/favicon.ico", ServerResponse{200, "image/png", png(32, 32)});

    auto store = FaviconStore::make(temp / "Favicons", true);
    std::vector<FaviconLink> links{{server.url("/missing.png"), "icon", "32x32", ""},
                                   {server.url("/page.png"), "icon", "32x32", ""},
                                   {server.url("/huge.png"), "icon", "32x32", ""},
                                   {server.url("/vector.png"), "icon", "32x32", ""}};
    auto icon = refresh(*store, server.url("/index.html"), links);
    ASSERT_TRUE(icon);
    for (auto path : {"/missing.png", "/page.png", "/huge.png", "/vector.png", "/favicon.ico"}) {
        EXPECT_EQ(server.hits(path), 1) << path;
    }
    ASSERT_EQ(server.requests("/favicon.ico")[0].headers["accept"],
              "image/avif,image/webp,image/png,image/svg+xml,image/*;q=0.8,*/*;q=0.5");

    auto file = temp / "Favicons" / "localhost.png";
    ASSERT_TRUE(testing::runUntil([&] { return std::filesystem::exists(file); }));
    auto stored = decode(testing::readFile(file));
    EXPECT_EQ(stored.width, 64);
    EXPECT_EQ(stored.height, 64);
    EXPECT_EQ(testing::mode(file), 0600u);

    // A fresh file answers without a request, also from a new store; another page of the host
    // shows the host's icon until it has its own.
    auto again = FaviconStore::make(temp / "Favicons", true);
    // Port and path differ from the fetched page's, so only the host name can lead to this icon.
    EXPECT_TRUE(again->cachedIcon("http://localhost:1/other"));
    EXPECT_TRUE(refresh(*again, server.url("/index.html"), links));
    EXPECT_EQ(server.hits("/favicon.ico"), 1);
}

// A square SVG of one colour, without a size of its own unless given.
std::string svg(const std::string& colour, const std::string& size = "") {
    // The rect covers the whole view box, so a drawing that fills the canvas is opaque right into
    // its corners.
    return "<?xml version='1.0'?>\n<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10' " + size +
           "><rect width='10' height='10' fill='" + colour + "'/></svg>";
}

TEST(FaviconStore, SvgIconsAreDrawnAtTheCanvasSize) {
    for (auto size : {"", "width='4' height='4'", "width='400' height='400'"}) {
        auto drawn = FaviconStore::normalizedPNG(svg("#0000ff", size));
        ASSERT_TRUE(drawn) << size;
        auto picture = decode(*drawn);
        ASSERT_EQ(picture.width, 64) << size;
        EXPECT_EQ(picture.alphaAt(0, 0), 255) << size;
        EXPECT_EQ(picture.alphaAt(63, 63), 255) << size;
        EXPECT_EQ(picture.pixels[(32 * 64 + 32) * 4 + 2], 255) << size;  // blue
    }
    EXPECT_TRUE(FaviconStore::isSVGIcon("\xEF\xBB\xBF  <svg/>"));
    EXPECT_FALSE(FaviconStore::isSVGIcon("GIF89a <svg/>"));
    EXPECT_FALSE(FaviconStore::normalizedPNG("<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'/>"))
        << "an icon that draws nothing is none";
    EXPECT_FALSE(FaviconStore::normalizedPNG("<svg xmlns='http://www.w3.org/2000/svg'><rect"));
}

TEST(FaviconStore, EachPageKeepsItsOwnIconAndTheHostsIsTheFallback) {
    TempFolder temp;
    LocalServer server;
    server.route("/red.png", ServerResponse{200, "image/png", png(16, 16)});
    server.route("/blue.svg", ServerResponse{200, "image/svg+xml", svg("#0000ff")});
    server.route("/favicon.ico", ServerResponse{404, "text/plain", "no"});
    auto store = FaviconStore::make(temp / "Favicons", true);
    auto red = refresh(*store, server.url("/red"), {{server.url("/red.png"), "icon", "", ""}});
    auto blue = refresh(*store, server.url("/blue"), {{server.url("/blue.svg"), "icon", "", "image/svg+xml"}});
    ASSERT_TRUE(red && blue);
    EXPECT_NE(red->png, blue->png);
    EXPECT_EQ(decode(blue->png).pixels[(32 * 64 + 32) * 4 + 2], 255);

    // Writes are queued in order: the host's last one comes after both pages'.
    auto host = temp / "Favicons" / "localhost.png";
    // Waits for the content and not just the file, which may already exist with the red icon from
    // the first refresh.
    ASSERT_TRUE(
        testing::runUntil([&] { return std::filesystem::exists(host) && testing::readFile(host) == blue->png; }));
    auto reopened = FaviconStore::make(temp / "Favicons", true);
    EXPECT_EQ(reopened->cachedIcon(server.url("/red"))->png, red->png);
    EXPECT_EQ(reopened->cachedIcon(server.url("/blue#top"))->png, blue->png);
    EXPECT_EQ(reopened->cachedIcon(server.url("/never-seen"))->png, blue->png) << "the host's latest icon";

    // A page whose candidates all fail shows the host's icon; a page linking an icon fetched
    // before gets it without a request.
    EXPECT_EQ(refresh(*reopened, server.url("/plain"), {})->png, blue->png);
    EXPECT_EQ(refresh(*reopened, server.url("/red-too"), {{server.url("/red.png"), "icon", "", ""}})->png, red->png);
    EXPECT_EQ(refresh(*reopened, server.url("/red-again"), {{server.url("/red.png"), "icon", "", ""}})->png, red->png);
    // One request for /red in the first store, one for /red-too in the reopened one, none for
    // /red-again.
    EXPECT_EQ(server.hits("/red.png"), 2) << "once per store";
}

TEST(FaviconStore, StaleFilesAreRefetchedAndKeptWhenEveryCandidateFails) {
    TempFolder temp;
    LocalServer server;
    auto folder = temp / "Favicons";
    std::filesystem::create_directories(folder);
    auto old = *FaviconStore::normalizedPNG(png(8, 8));
    testing::writeFile(folder / "localhost.png", old);
    // 24 * 8 = 192 hours, or eight days, back: old enough for the store to ask the server again.
    std::filesystem::last_write_time(folder / "localhost.png",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 8));

    auto store = FaviconStore::make(folder, true);
    auto icon = refresh(*store, server.url("/"), {});
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->png, old);
    // No route serves this path, so the request is counted but brings no icon, and the old one
    // remains in the answer and on disk.
    EXPECT_EQ(server.hits("/favicon.ico"), 1);
    EXPECT_EQ(testing::readFile(folder / "localhost.png"), old);
}

TEST(FaviconStore, RefreshesOfOneHostShareOneFetch) {
    TempFolder temp;
    LocalServer server;
    server.route("/favicon.ico", ServerResponse{200, "image/x-icon", png(16, 16)});
    auto store = FaviconStore::make(temp.path(), false);
    int answered = 0;
    for (auto page : {"/a", "/b"}) {
        // Both calls are made before the main loop runs again, so the second joins the fetch still
        // pending from the first. Only a non-null icon adds to the count, so 2 means that both
        // pages got one.
        store->icon(server.url(page), {}, [&](SiteIconPointer icon) { answered += icon ? 1 : 0; });
    }
    ASSERT_TRUE(testing::runUntil([&] { return answered == 2; }));
    EXPECT_EQ(server.hits("/favicon.ico"), 1);
    // Writes are off: nothing lands on disk and removal deletes nothing.
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
    EXPECT_EQ(store->removeIcons(std::nullopt), 0);
}

TEST(FaviconStore, DataAddressesAreBoundedAndNonWebPagesGetNothing) {
    TempFolder temp;
    auto store = FaviconStore::make(temp.path(), false);
    // The temporary strings live until the end of the full expression, so the pointer stays valid
    // during encoding. The result is a new allocation that has to be freed.
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(png(16, 16).data()), png(16, 16).size());
    std::string data = std::string("data:image/png;base64,") + encoded;
    g_free(encoded);
    std::string tooLong = "data:image/png;base64," + std::string(1'048'577, 'A');
    // The page's own host has no server: only the data link can answer.
    EXPECT_TRUE(refresh(*store, "http://127.0.0.1:9/", {{data, "icon", "", ""}}));
    // Otherwise the host would still have the icon from the refresh above, and the overlong link
    // would seem to work.
    store->removeIcons(std::nullopt);
    EXPECT_FALSE(refresh(*store, "http://127.0.0.1:9/", {{tooLong, "icon", "", ""}}));
    for (auto page : {"file:///tmp/a.html", "data:text/html,hi", "about:blank"}) {
        EXPECT_FALSE(store->cachedIcon(page)) << page;
        EXPECT_FALSE(refresh(*store, page, {})) << page;
    }
}

// Both stores get the same calls and differ only in the write flag, so the flag alone decides
// whether the leftover goes.
TEST(FaviconStore, OpeningSweepsTemporariesOfKilledWritesOnlyWhenItWrites) {
    TempFolder temp;
    auto folder = temp / "Favicons";
    auto leftover = testing::leaveTemporary(folder / "a.example.png");
    FaviconStore::make(folder, false)->removeIcons(std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(leftover)) << "a store that never writes leaves the folder alone";
    FaviconStore::make(folder, true)->removeIcons(std::nullopt);  // waits for the queued sweep
    EXPECT_FALSE(std::filesystem::exists(leftover));
}

TEST(FaviconStore, RemovalDeletesPngFilesByDate) {
    TempFolder temp;
    auto folder = temp / "Favicons";
    std::filesystem::create_directories(folder);
    auto icon = *FaviconStore::normalizedPNG(png(16, 16));
    for (auto name : {"old.example.png", "new.example.png", ".half.tmp", "notes.txt"}) testing::writeFile(folder / name, icon);
    auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(folder / "old.example.png", now - std::chrono::hours(48));

    auto store = FaviconStore::make(folder, true);
    // Loads both icons first, so the later miss for new.example shows that removal also clears
    // what the store holds in memory.
    ASSERT_TRUE(store->cachedIcon("https://old.example/"));
    ASSERT_TRUE(store->cachedIcon("https://new.example/"));
    // Clearing the last day removes what was written in it and keeps older icons.
    EXPECT_EQ(store->removeIcons(vesk::now() - std::chrono::hours(24)), 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "new.example.png"));
    EXPECT_FALSE(store->cachedIcon("https://new.example/"));
    EXPECT_TRUE(store->cachedIcon("https://old.example/"));  // read again from its file
    // Without a date the age no longer matters, and old.example.png is the one icon file left.
    EXPECT_EQ(store->removeIcons(std::nullopt), 1);
    EXPECT_TRUE(std::filesystem::exists(folder / ".half.tmp"));
    EXPECT_TRUE(std::filesystem::exists(folder / "notes.txt"));

    // A host found absent is not read again until a removal.
    EXPECT_FALSE(store->cachedIcon("https://late.example/"));
    testing::writeFile(folder / "late.example.png", icon);
    EXPECT_FALSE(store->cachedIcon("https://late.example/"));
}

}  // namespace
}  // namespace vesk
