/*
 * The About window is assembled here from managed widgets: content() stacks the moving mark above
 * plaque(), and plaque() puts the title, links, painting credit and acknowledgements button one
 * under another. The words come from functions that touch no widgets, siteLinks(), credit() and
 * acknowledgements(), and the builders only lay them out. showAbout() reads the version, wraps
 * content() in a callback for the window root and replaces the window held in about_. An absent
 * version or painting is passed down as an empty optional, and the builders drop the parts that
 * need it.
 */
#include "ui/brand/about_window.h"

#include <gtkmm/application.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/linkbutton.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/overlay.h>
#include <gtkmm/popover.h>
#include <gtkmm/separator.h>
#include <gtkmm/windowcontrols.h>
#include <gtkmm/windowhandle.h>

#include "core/gallery/painting_images.h"
#include "core/release/update_feed.h"
#include "ui/brand/mark_motion.h"
#include "ui/brand/vesk_mark.h"
#include "ui/design/accessibility.h"
#include "ui/design/window_root.h"

namespace vesk::about_vesk {
namespace {

// Each label is managed, so it has to be put into a container, which then owns it. The defaults
// suit running text in a narrow column, and callers override them where a label must not wrap or
// may be wider.
Gtk::Label* text(const std::string& value, std::initializer_list<const char*> classes) {
    auto* label = Gtk::make_managed<Gtk::Label>(value);
    label->set_xalign(0);
    label->set_wrap(true);
    // Wrapping labels ask for their whole text as natural width; the fixed window sets the width.
    label->set_max_width_chars(20);
    for (const char* each : classes) label->add_css_class(each);
    return label;
}

Gtk::Box* column(int spacing) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, spacing);
    box->set_halign(Gtk::Align::FILL);
    return box;
}

// One accessible element named by its texts.
void combine(Gtk::Box& box, const std::string& name) {
    accessibility::label(box, name);
}

// The visible labels and the accessible name are put together side by side in the same order. A
// line added to one has to be added to the other, or what is read aloud differs from what is
// shown.
Gtk::Widget* titleBlock(const std::optional<AppVersion>& version) {
    auto* box = column(0);
    box->append(*text("Vesk", {"vesk-displayM", "vesk-plaque-ink"}));
    auto* tagline = text(kTagline, {"vesk-eyebrow", "vesk-plaque-ink3"});
    tagline->set_margin_top(2);
    box->append(*tagline);
    // displayText() takes the optional itself, so this line is present even when no version is
    // known.
    auto* line = text(AppVersion::displayText(version), {"vesk-caption", "vesk-plaque-ink3", "vesk-selectable"});
    line->set_selectable(true);
    // Selectable by the pointer, without taking the window's first focus (which selects it all).
    line->set_can_focus(false);
    line->set_margin_top(14);
    box->append(*line);
    std::string name = "Vesk. " + std::string(kTagline) + " " + AppVersion::displayText(version);
    if (version && !version->copyright.empty()) {
        auto* notice = text(version->copyright, {"vesk-caption", "vesk-plaque-ink3"});
        notice->set_margin_top(2);
        box->append(*notice);
        name += ". " + version->copyright;
    }
    combine(*box, name);
    return box;
}

Gtk::Widget* linksRow() {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    row->set_margin_top(2);
    bool first = true;
    for (const auto& link : siteLinks()) {
        // The separator goes before each link except the first, so three links get two dots and
        // the row neither starts nor ends with one.
        if (!first) {
            auto* dot = text(" \u00B7 ", {"vesk-caption", "vesk-plaque-ink3"});
            // text() wraps and caps the width at 20 characters. Both are undone here, -1 meaning
            // no cap, so the dot takes just its own width with the spaces around it.
            dot->set_wrap(false);
            dot->set_max_width_chars(-1);
            // The dot is only decoration, so assistive technology is kept from stopping at it
            // between two links.
            accessibility::hide(*dot);
            row->append(*dot);
        }
        first = false;
        // The constructor takes the address first and the label second, the reverse of the order
        // in Entry.
        auto* button = Gtk::make_managed<Gtk::LinkButton>(link.text, link.title);
        button->add_css_class("vesk-link");
        button->add_css_class("vesk-caption");
        row->append(*button);
    }
    return row;
}

Gtk::Widget* creditBlock(const GalleryPainting& painting) {
    auto* box = column(2);
    auto [first, second] = credit(painting);
    box->append(*text("Painting of the day", {"vesk-eyebrow", "small", "vesk-plaque-ink3"}));
    auto* title = text(first, {"vesk-caption", "vesk-plaque-ink"});
    title->set_margin_top(2);
    box->append(*title);
    box->append(*text(second, {"vesk-caption", "vesk-plaque-ink3"}));
    combine(*box, "Painting of the day. " + first + ". " + second);
    return box;
}

Gtk::Widget* acknowledgementsView() {
    auto* box = column(10);
    box->add_css_class("vesk-paper-raised");
    // The popover is at least 320 wide; -1 leaves the height to the text.
    box->set_size_request(320, -1);
    box->set_margin_start(16);
    box->set_margin_end(16);
    box->set_margin_top(14);
    box->set_margin_bottom(14);
    box->append(*text("Acknowledgements", {"vesk-displayS", "vesk-ink"}));
    // Whether images are present is looked up when this view is built, so an image that arrives
    // later changes the credit only in a view built after it.
    for (const auto& entry : acknowledgements(imagesShip())) {
        auto* item = column(2);
        item->append(*text(entry.title, {"vesk-acknowledgement-heading", "vesk-ink2"}));
        auto* body = text(entry.text, {"vesk-acknowledgement-text", "vesk-ink"});
        body->set_selectable(true);
        // This replaces the cap of 20 from text(), since the popover has more room than the
        // plaque.
        body->set_max_width_chars(40);
        item->append(*body);
        box->append(*item);
    }
    return box;
}

Gtk::Widget* acknowledgementsButton(bool showsAtStart) {
    // A menu button owns its popover, so the popover goes with the window.
    auto* button = Gtk::make_managed<Gtk::MenuButton>();
    button->set_label("Acknowledgements");
    button->add_css_class("vesk-link");
    button->add_css_class("vesk-caption");
    button->set_halign(Gtk::Align::START);
    button->set_margin_top(12);
    auto* popover = Gtk::make_managed<Gtk::Popover>();
    popover->set_child(*acknowledgementsView());
    popover->set_position(Gtk::PositionType::TOP);
    popover->add_css_class("vesk-acknowledgements");
    button->set_popover(*popover);
    // A popover can't open before its button is on screen, so opening waits for the map signal
    // instead of happening here. The handler belongs to the button's own signal, so the captured
    // pointer doesn't outlive the button.
    if (showsAtStart) button->signal_map().connect([button] { button->popup(); });
    return button;
}

Gtk::Widget* plaque(const std::optional<AppVersion>& version, const std::optional<GalleryPainting>& painting,
                    bool showsAcknowledgements) {
    auto* box = column(0);
    box->add_css_class("vesk-plaque");
    box->add_css_class("vesk-about-plaque");
    box->append(*titleBlock(version));
    box->append(*linksRow());
    // Without a painting the hairline goes too, so no line is left dividing the links from
    // nothing.
    if (painting) {
        auto* hairline = Gtk::make_managed<Gtk::Box>();
        hairline->add_css_class("vesk-hairline");
        hairline->set_margin_top(12);
        hairline->set_margin_bottom(12);
        box->append(*hairline);
        box->append(*creditBlock(*painting));
    }
    box->append(*acknowledgementsButton(showsAcknowledgements));
    return box;
}

}  // namespace

std::vector<Entry> siteLinks() {
    const std::string domain = update_feed::kProductDomain;
    const std::string root = "https://" + domain + "/";
    return {{domain, root}, {"Terms", root + "terms.html"}, {"Privacy", root + "privacy.html"}};
}

// A painting titled T from 1890 by A in museum M gives "T, 1890" and "A · M".
std::pair<std::string, std::string> credit(const GalleryPainting& painting) {
    return {painting.title + ", " + painting.date, painting.artist + " \u00B7 " + painting.museum};
}

std::vector<Entry> acknowledgements(bool imagesShip) {
    std::string paintings;
    for (const auto& painting : GalleryPainting::collection()) {
        // The separator is added only once something precedes it, giving "A, T (1890); B, U
        // (1901)". The closing full stop comes with the ending chosen after the loop.
        if (!paintings.empty()) paintings += "; ";
        paintings += painting.artist + ", " + painting.title + " (" + painting.date + ")";
    }
    paintings += imagesShip ? ". Images courtesy of the Art Institute of Chicago, public domain (CC0)." : ".";
    return {
        {"Paintings", paintings},
        {"Code and type",
         "Vesk contains no outside code or fonts: it is built on the system\u2019s GTK, WebKitGTK and other free "
         "libraries, and sets its text in the fonts that come with the system."},
        {"Wordmark", "The wordmark is set in the system\u2019s serif typeface; no font is shipped with Vesk."},
    };
}

bool imagesShip() {
    // One kept image is enough, so the search stops at the first.
    for (const auto& painting : GalleryPainting::collection()) {
        if (painting_images::kept(painting)) return true;
    }
    return false;
}

Gtk::Widget* content(const std::optional<AppVersion>& version, const std::optional<GalleryPainting>& painting,
                     bool showsAcknowledgements) {
    auto* stack = column(22);
    stack->set_margin_start(36);
    stack->set_margin_end(36);
    stack->set_margin_top(52);
    stack->set_margin_bottom(36);
    stack->set_valign(Gtk::Align::CENTER);
    auto* mark = Gtk::make_managed<VeskMarkInMotion>(64, true, true);
    mark->set_halign(Gtk::Align::CENTER);
    stack->append(*mark);
    auto* label = plaque(version, painting, showsAcknowledgements);
    stack->append(*label);

    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->set_child(*stack);
    auto* controls = Gtk::make_managed<Gtk::WindowControls>(Gtk::PackType::END);
    controls->set_halign(Gtk::Align::END);
    controls->set_valign(Gtk::Align::START);
    // GTK shows in each of these two controls only the buttons that the desktop's layout assigns
    // to that side. Both corners are therefore filled, and one of them may stay empty.
    overlay->add_overlay(*controls);
    auto* start = Gtk::make_managed<Gtk::WindowControls>(Gtk::PackType::START);
    start->set_halign(Gtk::Align::START);
    start->set_valign(Gtk::Align::START);
    overlay->add_overlay(*start);

    // With no title bar to grab, the handle makes the content itself draggable to move the window.
    auto* handle = Gtk::make_managed<Gtk::WindowHandle>();
    handle->set_child(*overlay);
    return handle;
}

}  // namespace vesk::about_vesk

namespace vesk {

void BrandWindows::showAbout(const std::optional<GalleryPainting>& painting, Gtk::Application* application) {
    // about_ keeps the old window object until the assignment near the end destroys it, by which
    // time the new window is complete.
    if (about_) about_->close();
    auto window = std::make_unique<Gtk::Window>();
    if (application) application->add_window(*window);
    window->set_title("About Vesk");
    window->set_resizable(false);
    window->add_css_class("vesk-about");
    // No system title bar: an empty one, with GTK's own controls over the content.
    auto* bar = Gtk::make_managed<Gtk::Box>();
    bar->set_visible(false);
    window->set_titlebar(*bar);
    auto version = AppVersion::current();
    // The callback holds its own copies of the version and the painting, so it doesn't depend on
    // this function's arguments still existing when the root calls it.
    auto* root = Gtk::make_managed<VeskWindowRoot>([version, painting] { return about_vesk::content(version, painting); });
    // The window can't be resized, so this request sets its size, unless the content needs more.
    root->set_size_request(about_vesk::kWidth, about_vesk::kHeight);
    window->set_child(*root);
    about_ = std::move(window);
    about_->present();
}

}  // namespace vesk
