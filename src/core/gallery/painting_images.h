#pragma once
// The paintings' images: a shipped file of the art folder, else the copy kept in the user's cache
// folder, fetched from the museum the first time a view asks for it. A fetch that fails is tried
// again on a later day (the day is kept in "failures.json" beside the images). Nothing is fetched
// before the walk-through is done, while the user has turned fetching off or while the gallery is
// hidden, and a fetch under way then stops. One fetcher for the application, installed for the
// views to find; main thread.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <gio/gio.h>
#include <glibmm/datetime.h>
#include <sigc++/signal.h>

#include "core/base/lifetime.h"
#include "core/gallery/gallery_model.h"
#include "core/gallery/painting_fetch.h"

namespace vesk {

class PaintingImages {
public:
    using Clock = std::function<Glib::DateTime()>;

    struct Settings {
        painting_fetch::Source source;
        std::filesystem::path folder;  // where the fetched images are kept
        Clock now;                     // local time, for the day of a failure
    };

    // The cache folder's "paintings" folder, the museum's addresses and the local clock.
    static Settings defaults();

    PaintingImages(GalleryModel& gallery, Settings settings = defaults());
    ~PaintingImages();
    PaintingImages(const PaintingImages&) = delete;
    PaintingImages& operator=(const PaintingImages&) = delete;

    // The kept image, else none, having started its fetch unless fetching may not start now, one
    // runs, or one failed today. A kept file that does not decode is set aside first.
    std::optional<std::filesystem::path> file(const GalleryPainting& painting);
    // The kept image, if it decodes, without fetching.
    std::optional<std::filesystem::path> kept(const GalleryPainting& painting) const;

    bool fetching(const std::string& paintingID) const { return running_.contains(paintingID); }
    // The local day ("YYYY-MM-DD") of the painting's last failed fetch, if one is recorded.
    std::optional<std::string> failedOn(const std::string& paintingID) const;
    // Why the painting shows no image: its fetch failed today. None while it has one or may still get one.
    std::optional<std::string> problem(const GalleryPainting& painting) const;
    const std::filesystem::path& folder() const { return settings_.folder; }
    // Whether anything may reach the museum: the walk-through is done and the user leaves fetching on.
    bool mayFetch() const;

    // The one the views ask; none where nothing is fetched (tests of other parts).
    static PaintingImages* installed();
    static void install(PaintingImages* images);

private:
    std::string today() const;
    void setAsideDamaged(const std::string& paintingID);
    void reconsider();
    void start(const GalleryPainting& painting, const std::string& artwork);
    void finished(const std::string& paintingID, bool stored, bool cancelled);
    void stopAll();
    void loadFailures();
    void saveFailures();

    GalleryModel& gallery_;
    Settings settings_;
    std::map<std::string, GCancellable*> running_;
    std::map<std::string, std::string> failures_;  // painting id to local day
    bool mayFetch_ = false;
    Subscriptions links_;
    Lifetime life_;
};

namespace painting_images {

// The painting's image file: the art folder's, else the installed fetcher's (which may start
// fetching it), else one kept by an earlier run.
std::optional<std::filesystem::path> file(const GalleryPainting& painting);
// The same without starting a fetch.
std::optional<std::filesystem::path> kept(const GalleryPainting& painting);
// The installed fetcher's word on a painting that shows no image; none for a shipped one.
std::optional<std::string> problem(const GalleryPainting& painting);

// Emitted on the main thread when a fetched image is kept, a fetch failed, or a stopped fetch may
// start again: views showing a painting ask for its file (and its problem) anew.
sigc::signal<void()>& changed();

}  // namespace painting_images
}  // namespace vesk
