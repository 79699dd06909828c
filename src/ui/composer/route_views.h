#pragma once
// The small views of the composer's rows: the destination chip, the routing capsule, the send
// button, candidate cards, the problem row, the one-pixel rule and a reason with code runs. They
// hold no model; the note builds them and passes the closures.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>

#include "core/base/lifetime.h"
#include "core/composer/composer_model.h"
#include "core/favicons/favicon_link.h"
#include "core/seals/seal_book.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"
#include "ui/design/vesk_color.h"

namespace vesk {

// A page's site icon: the image when one is held, drawn for the page's address.
struct FaviconMark {
    SiteIconPointer image;
    std::optional<std::string> pageURL;
};

namespace composer_views {

// A rule one device pixel high in the `line` colour.
Gtk::Widget* hairline();

// A button drawn with only hover and press fills.
void plain(Gtk::Button& button);

// A flexible space of at least `minimum` points.
Gtk::Widget* spacer(int minimum);

// A label with the design system's classes.
Gtk::Label* label(const std::string& text, std::initializer_list<const char*> classes = {});

// A page's site icon of `size` points on a surface colour.
Gtk::Widget* favicon(const FaviconMark& mark, double size, VeskColor::Token surface);

// A symbol image at a point size.
Gtk::Widget* symbol(const std::string& name, double size, const char* colourClass = "ink3");

// The router's reason as one wrapping text; backtick spans are code runs.
Gtk::Label* reasonText(const std::string& reason);

}  // namespace composer_views

struct DestinationChipOptions {
    std::string name;
    std::optional<SealPigment> pigment;
    std::optional<FaviconMark> favicon;  // a page's mark when there is no pigment
    bool bestMatch = false;
    bool chevron = true;
    std::optional<double> nameCap;
    bool enabled = true;
    std::optional<std::string> help;
};

// The note's rows: they lift into place (rise and fade in) when the route changes; a plain fade
// under reduced motion.
class LiftingRows : public Gtk::Box {
public:
    LiftingRows();
    ~LiftingRows() override;
    void lift();
    bool lifting() const { return shown_.moving(VeskFade::now()); }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    VeskFade shown_{1};
    FrameTick tick_;
};

// The destination's seal or favicon, its name and a chevron; the seal's monogram from `book`.
Gtk::Button* destinationChip(const DestinationChipOptions& options, const SealBook& book, std::function<void()> action);
// "Choosing a project…" on a brass capsule.
Gtk::Widget* routingCapsule(std::function<void()> tapped);
// The primary send button with its return glyph.
Gtk::Button* sendButton(const std::string& title, bool enabled, bool docked, std::function<void()> action);
// A numbered card of a proposed project.
Gtk::Button* candidateCard(const RouteCandidate& candidate, int number, bool selected, const SealBook& book,
                           std::function<void()> action);
// The sentence of a problem with its one button.
// With `signIn`, an agent that is not ready also offers "Sign In…", handed the button it is under.
Gtk::Widget* problemRow(const ComposerModel::Problem& problem, std::function<void()> action,
                        std::function<void(Gtk::Widget&)> signIn = {});
// How to sign `provider` in, in a popover on `parent` pointing at `button`, kept in `popover` (one
// held there before is taken off first). `parent` outlives the row the button is in.
void popUpSignInHelp(std::unique_ptr<Gtk::Popover>& popover, Gtk::Widget& parent, Gtk::Widget& button,
                     AgentRuntime& runtime, AgentProvider provider, Lifetime::Watch live);

}  // namespace vesk
