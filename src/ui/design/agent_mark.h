#pragma once
// The mark of a task's agent: a rounded tile in its provider's colours showing the provider's
// artwork when its desktop app is installed, else a two-letter monogram; the state marks of a
// seal around it and, on request, a pill naming the model in one word.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gdkmm/pixbuf.h>
#include <gtkmm/widget.h>

#include "core/records/agent_types.h"
#include "ui/design/seal_view.h"

namespace vesk {

// The providers' artwork found on this machine; any piece may be missing.
struct AgentArtwork {
    Glib::RefPtr<Gdk::Pixbuf> claudeSpark;  // drawn as a template, its shape only
    Glib::RefPtr<Gdk::Pixbuf> codexLight, codexDark;

    // Desktop entries looked for, in order of preference.
    static const std::vector<std::string> claudeDesktopIDs, codexDesktopIDs;

    using IconLookup = std::function<std::optional<std::filesystem::path>(const std::string& desktopID)>;
    // The artwork from the first entry of each provider that `iconOf` knows.
    static AgentArtwork load(const IconLookup& iconOf);
    // This machine's artwork, looked up once per run.
    static const AgentArtwork& installed();
    // The icon file of an installed desktop entry, through the icon theme when it names one.
    static std::optional<std::filesystem::path> desktopIcon(const std::string& desktopID);
    // An app icon without its transparent margin (31/256 of its side), redrawn `pixels` square.
    static Glib::RefPtr<Gdk::Pixbuf> tile(const std::filesystem::path& file, int pixels);
    // The shape of the artwork in an icon, for drawing as a template: an icon on a clear ground as
    // it is; one on a ground of its own (an opaque tile), the pixels unlike that ground, cut to the
    // tile. None when nothing stands out of the ground.
    static Glib::RefPtr<Gdk::Pixbuf> shape(const std::filesystem::path& file, int pixels = 144);
};

namespace agent_mark {
inline constexpr VeskRGBA claudeOrange = VeskRGBA::hex(0xD97757), claudeIvory = VeskRGBA::hex(0xF5F1E8),
                          codexBlue = VeskRGBA::hex(0x4353E8), codexBlueOnDark = VeskRGBA::hex(0x9AA4FF);

// The pill's font size and how far it hangs below the tile.
struct PillMetrics {
    double fontSize, offset;
};
PillMetrics pill(double size);
}  // namespace agent_mark

class AgentMark : public MarkedFace {
public:
    struct Options {
        AgentProvider provider = AgentProvider::claude;
        std::optional<std::string> model;
        double size = 22;
        SealState state = SealState::plain;
        bool onWall = false;
        VeskColor surface{VeskColor::Token::paper};
        int flickerToken = 0;
        bool caption = false;
        bool spoken = true;
    };
    // Without `artwork` the machine's own.
    explicit AgentMark(Options options, const AgentArtwork* artwork = nullptr);

    // The caption shown in the pill, if any.
    std::optional<std::string> caption() const { return caption_; }

protected:
    GdkTexture* face() const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    // The marks leave room for the caption, so it is known before they are built.
    AgentMark(Options options, std::optional<std::string> caption, const AgentArtwork* artwork);

    void drawTile(cairo_t* cairo, bool dark) const;
    // The tile drawn once and kept; owned by the cache.
    GdkTexture* tileTexture(bool dark, int scale) const;
    void drawPill(cairo_t* cairo, const VeskAppearance& look) const;

    Options options_;
    const AgentArtwork& artwork_;
    std::optional<std::string> caption_;
};

}  // namespace vesk
