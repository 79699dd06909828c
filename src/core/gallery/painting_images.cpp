#include "core/gallery/painting_images.h"

#include <map>
#include <thread>
#include <utility>

#include "core/base/json.h"
#include "core/base/main_loop.h"
#include "core/files/library_paths.h"
#include "core/files/private_files.h"
#include "core/onboardingscreen/onboarding_model.h"

namespace vesk {
namespace {

PaintingImages* installedImages = nullptr;

constexpr const char* kFailuresFile = "failures.json";

std::filesystem::path imagePath(const std::filesystem::path& folder, const std::string& paintingID) {
    return folder / (paintingID + ".jpg");
}

bool isFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Whether a kept file is an image that decodes; each file is decoded once while it stays the same.
bool decodes(const std::filesystem::path& path) {
    using Stamp = std::pair<std::uintmax_t, std::filesystem::file_time_type>;
    static std::map<std::filesystem::path, Stamp> whole;
    std::error_code error;
    Stamp stamp{std::filesystem::file_size(path, error), std::filesystem::last_write_time(path, error)};
    if (error) return false;
    if (auto found = whole.find(path); found != whole.end() && found->second == stamp) return true;
    auto bytes = private_files::read(path);
    if (!bytes || !painting_fetch::decodes(*bytes)) return false;
    whole[path] = stamp;
    return true;
}

std::optional<std::filesystem::path> keptImage(const std::filesystem::path& folder, const std::string& paintingID) {
    auto path = imagePath(folder, paintingID);
    if (isFile(path) && decodes(path)) return path;
    return std::nullopt;
}

}  // namespace

PaintingImages::Settings PaintingImages::defaults() {
    return {painting_fetch::Source{}, library_paths::cache() / "paintings", [] { return Glib::DateTime::create_now_local(); }};
}

PaintingImages::PaintingImages(GalleryModel& gallery, Settings settings) : gallery_(gallery), settings_(std::move(settings)) {
    if (!settings_.now) settings_.now = [] { return Glib::DateTime::create_now_local(); };
    private_files::removeStaleTemporariesIn(settings_.folder);
    loadFailures();
    mayFetch_ = mayFetch();
    links_ += gallery_.observe(life_.guard([this] { reconsider(); }));
    links_ += gallery_.preferences().changed().connect(life_.guard([this](const std::string& key) {
        if (key == OnboardingRecord::kCompletedKey) reconsider();
    }));
}

bool PaintingImages::mayFetch() const {
    return gallery_.fetchesPaintings().get() && OnboardingRecord{gallery_.preferences()}.completed();
}

void PaintingImages::reconsider() {
    bool may = mayFetch();
    if (!may || gallery_.hidden().get()) stopAll();
    // Just allowed: the views showing a painting ask again, which starts its fetch.
    if (may && !mayFetch_) painting_images::changed().emit();
    mayFetch_ = may;
}

PaintingImages::~PaintingImages() {
    if (installedImages == this) installedImages = nullptr;
    stopAll();
    for (auto& [id, cancellable] : running_) g_object_unref(cancellable);
}

PaintingImages* PaintingImages::installed() { return installedImages; }

void PaintingImages::install(PaintingImages* images) { installedImages = images; }

std::string PaintingImages::today() const { return settings_.now().format("%F"); }

std::optional<std::filesystem::path> PaintingImages::kept(const GalleryPainting& painting) const {
    return keptImage(settings_.folder, painting.id);
}

std::optional<std::string> PaintingImages::failedOn(const std::string& paintingID) const {
    auto found = failures_.find(paintingID);
    if (found == failures_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> PaintingImages::problem(const GalleryPainting& painting) const {
    if (kept(painting) || failedOn(painting.id) != today()) return std::nullopt;
    // A failure from before the switch went off is no promise of another try.
    if (!gallery_.fetchesPaintings().get())
        return "Paintings are not fetched from the Art Institute of Chicago. Turn it on in Settings ▸ Privacy.";
    return "The painting could not be fetched from the Art Institute of Chicago. Vesk tries again tomorrow.";
}

std::optional<std::filesystem::path> PaintingImages::file(const GalleryPainting& painting) {
    if (auto path = kept(painting)) return path;
    if (!mayFetch() || gallery_.hidden().get() || running_.contains(painting.id)) return std::nullopt;
    setAsideDamaged(painting.id);
    if (failedOn(painting.id) == today()) return std::nullopt;
    if (auto artwork = painting_fetch::artworkID(painting.source)) start(painting, *artwork);
    return std::nullopt;
}

void PaintingImages::setAsideDamaged(const std::string& paintingID) {
    auto path = imagePath(settings_.folder, paintingID);
    if (!isFile(path)) return;
    auto aside = private_files::setAside(path);
    if (!aside) {
        g_message("The kept image of painting %s does not decode and could not be set aside.", paintingID.c_str());
        return;
    }
    g_message("The kept image of painting %s does not decode: it was set aside as %s and is fetched again.",
              paintingID.c_str(), aside->filename().c_str());
}

void PaintingImages::start(const GalleryPainting& painting, const std::string& artwork) {
    GCancellable* cancellable = g_cancellable_new();
    running_[painting.id] = cancellable;
    auto done = life_.watch().guard([this](const std::string& id, bool stored, bool cancelled) { finished(id, stored, cancelled); });
    g_object_ref(cancellable);
    std::thread([done, cancellable, source = settings_.source, target = imagePath(settings_.folder, painting.id),
                 id = painting.id, artwork] {
        bool stored = false, cancelled = false;
        try {
            const auto bytes = painting_fetch::fetch(source, artwork, cancellable);
            private_files::createFolder(target.parent_path());
            // Checked once more just before it is kept: a hide meanwhile keeps nothing.
            if (g_cancellable_is_cancelled(cancellable)) throw painting_fetch::FetchError(painting_fetch::FetchError::Kind::cancelled, "");
            private_files::write(bytes, target);
            stored = true;
        } catch (const painting_fetch::FetchError& error) {
            cancelled = error.kind == painting_fetch::FetchError::Kind::cancelled;
            if (!cancelled) g_message("The painting %s was not fetched: %s", id.c_str(), error.what());
        } catch (const std::exception& error) {
            g_message("The painting %s was not kept: %s", id.c_str(), error.what());
        }
        g_object_unref(cancellable);
        main_loop::post([done, id, stored, cancelled]() mutable { done(id, stored, cancelled); });
    }).detach();
}

void PaintingImages::finished(const std::string& paintingID, bool stored, bool cancelled) {
    if (auto found = running_.find(paintingID); found != running_.end()) {
        g_object_unref(found->second);
        running_.erase(found);
    }
    if (stored) {
        if (failures_.erase(paintingID)) saveFailures();
        painting_images::changed().emit();
    } else if (!cancelled) {
        failures_[paintingID] = today();
        saveFailures();
        painting_images::changed().emit();
    } else if (!gallery_.hidden().get() && mayFetch()) {
        painting_images::changed().emit();  // allowed again while it stopped
    }
}

void PaintingImages::stopAll() {
    // The threads post their end; until then the entries keep a second fetch from starting.
    for (auto& [id, cancellable] : running_) g_cancellable_cancel(cancellable);
}

void PaintingImages::loadFailures() {
    auto text = private_files::read(settings_.folder / kFailuresFile);
    if (!text) return;
    auto document = json::parse(*text);
    if (!document || !document->is_object()) return;
    for (const auto& [id, day] : document->items()) {
        if (day.is_string()) failures_[id] = day.get<std::string>();
    }
}

void PaintingImages::saveFailures() {
    Json document = Json::object();
    for (const auto& [id, day] : failures_) document[id] = day;
    try {
        private_files::createFolder(settings_.folder);
        private_files::write(document.dump(), settings_.folder / kFailuresFile);
    } catch (const std::exception& error) {
        g_message("The record of failed painting fetches was not saved: %s", error.what());
    }
}

namespace painting_images {

std::optional<std::filesystem::path> file(const GalleryPainting& painting) {
    if (auto shipped = gallery_images::artURL(painting.id + ".jpg")) return shipped;
    if (auto* images = PaintingImages::installed()) return images->file(painting);
    return kept(painting);
}

std::optional<std::filesystem::path> kept(const GalleryPainting& painting) {
    if (auto shipped = gallery_images::artURL(painting.id + ".jpg")) return shipped;
    const auto folder = PaintingImages::installed() ? PaintingImages::installed()->folder() : PaintingImages::defaults().folder;
    return keptImage(folder, painting.id);
}

std::optional<std::string> problem(const GalleryPainting& painting) {
    if (gallery_images::artURL(painting.id + ".jpg")) return std::nullopt;
    auto* images = PaintingImages::installed();
    return images ? images->problem(painting) : std::nullopt;
}

sigc::signal<void()>& changed() {
    static sigc::signal<void()> signal;
    return signal;
}

}  // namespace painting_images
}  // namespace vesk
