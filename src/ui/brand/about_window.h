#pragma once
// The About window: the mark hung on the wall above a plaque with the name, tagline, version,
// site links, the credit of today's painting and the acknowledgements. One at a time.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtkmm/window.h>

#include "core/gallery/gallery_painting.h"
#include "core/release/app_version.h"

namespace vesk {

namespace about_vesk {

inline constexpr int kWidth = 360;
inline constexpr int kHeight = 468;
inline constexpr const char* kTagline = "Browse with agents. Keep your place. See what is new.";

struct Entry {
    std::string title;
    std::string text;  // an address for links, the body for acknowledgements
};

std::vector<Entry> siteLinks();
// Title and date; artist and museum.
std::pair<std::string, std::string> credit(const GalleryPainting& painting);
// The museum's image credit only when the images ship.
std::vector<Entry> acknowledgements(bool imagesShip);
// Whether any painting's image file is installed or kept from the museum.
bool imagesShip();

// The window's content, without the window.
Gtk::Widget* content(const std::optional<AppVersion>& version, const std::optional<GalleryPainting>& painting,
                     bool showsAcknowledgements = false);

}  // namespace about_vesk

class BrandWindows {
public:
    BrandWindows() = default;
    BrandWindows(const BrandWindows&) = delete;
    BrandWindows& operator=(const BrandWindows&) = delete;

    // Closes the open About window, if any, and opens a new one crediting `painting`; a window of
    // `application` when one is given, so the application's keys reach it.
    void showAbout(const std::optional<GalleryPainting>& painting, Gtk::Application* application = nullptr);
    Gtk::Window* about() const { return about_.get(); }

private:
    std::unique_ptr<Gtk::Window> about_;
};

}  // namespace vesk
