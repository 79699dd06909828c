/*
 * Builds the widgets that show a pointed element, from the thumbnail and fading line in a chip to
 * the card listing what a task will carry. Pictures arrive through one asynchronous loader: a
 * widget starts without its texture, and the callback stores it and asks for a new layout or
 * drawing. A Lifetime watch ties that callback to the widget, so a picture arriving after teardown
 * is dropped. The thumbnail, the slip and the card install the shared stylesheet in their
 * constructors, and the card reuses the framed thumbnail and the small label helper.
 */
#include "ui/pointing/element_views.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/snapshot.h>
#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>

#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/menu_label.h"
#include "ui/design/symbols.h"
#include "ui/design/vesk_color.h"

namespace vesk {

namespace pointed_element_views {

std::string detailsOnlyLine(const PointedElement& element, const std::string& agentName) {
    return agentName + (element.textWithheld ? " receives the element\u2019s position and styles, without its text or picture."
                                             : " receives the element\u2019s details without the picture.");
}

// One factor scales both sides, so the proportions hold and a small picture is not enlarged. 640 ×
// 200 gives min(0.5, 1, 1), so 320 × 100; 300 × 400 is bound by its height and becomes 150 × 200.
// An empty size must return early, before the divisions, and gets a 320 × 60 frame.
std::pair<int, int> pictureFrame(double width, double height) {
    if (width <= 0 || height <= 0) return {320, 60};
    double scale = std::min({320 / width, 1.0, 200 / height});
    return {static_cast<int>(std::round(width * scale)), static_cast<int>(std::round(height * scale))};
}

// Without a file, `done` runs at once, inside this call and without asking `alive`, so a caller
// must be ready for it before load returns. With a file it runs later from the main loop, and is
// skipped when `alive` is over by then.
void load(const std::optional<std::filesystem::path>& file, std::function<void(Glib::RefPtr<Gdk::Texture>)> done,
          Lifetime::Watch alive) {
    if (!file) return done({});
    struct Pending {
        Lifetime::Watch alive;
        std::function<void(Glib::RefPtr<Gdk::Texture>)> done;
    };
    // The C API carries a single data pointer, so the watch and the callback travel together in a
    // heap-allocated Pending that the completion handler owns and frees.
    GFile* source = g_file_new_for_path(file->c_str());
    g_file_load_bytes_async(source, nullptr,
                            [](GObject* object, GAsyncResult* result, gpointer data) {
                                // Taking ownership first frees Pending on each way out, including
                                // the early return below.
                                std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
                                // Errors are not collected: an unreadable file gives null bytes
                                // and an undecodable one a null texture, and both reach `done` as
                                // an empty pointer.
                                GBytes* bytes = g_file_load_bytes_finish(G_FILE(object), result, nullptr, nullptr);
                                GdkTexture* texture = bytes ? gdk_texture_new_from_bytes(bytes, nullptr) : nullptr;
                                if (bytes) g_bytes_unref(bytes);
                                // Checked after the load, since the widget can go away while the
                                // file is being read. No wrapper has taken the texture yet, so its
                                // reference must be dropped by hand here.
                                if (pending->alive.isOver()) {
                                    if (texture) g_object_unref(texture);
                                    return;
                                }
                                // Glib::wrap takes over the reference that the new texture came
                                // with, so no unref follows.
                                pending->done(texture ? Glib::wrap(texture) : Glib::RefPtr<Gdk::Texture>());
                            },
                            new Pending{alive, std::move(done)});
    // The running operation holds its own reference to the file object, so this one can go right
    // after the start.
    g_object_unref(source);
}

}  // namespace pointed_element_views

namespace pointing_styles {

void install() {
    DesignSystem::install(FeatureStyles::pointing, [] {
        std::string out =
            ".vesk-element-thumbnail { background-color: @vesk_paperRaised; border-radius: 4px; border: 0.5px solid @vesk_line; }\n"
            ".vesk-element-thumbnail image { color: @vesk_ink3; }\n"
            ".vesk-chip-element { background-color: @vesk_paperSunk; border-radius: 7px; padding: 0 9px 0 3px; min-height: 26px; }\n"
            ".vesk-chip-element:hover { background-image: linear-gradient(alpha(black, 0.03), alpha(black, 0.03)); }\n"
            "button.vesk-chip-point { border: 0.5px dashed @vesk_line2; border-radius: 7px; padding: 0 9px 0 7px; min-height: 24px;"
            " transition: background-color 180ms ease-out; }\n"
            "button.vesk-chip-point:hover:not(:disabled) { background-color: @vesk_paperSunk; transition: background-color 120ms ease-out; }\n"
            "button.vesk-reaching { padding: 0; border: none; min-width: 0; min-height: 0; }\n"
            ".vesk-element-popover { background-color: @vesk_paperRaised; border-radius: 12px; padding: 12px; }\n"
            ".vesk-element-popover .facts { background-color: @vesk_paperSunk; border-radius: 8px; padding: 8px 10px; color: @vesk_ink2; font-family: monospace; }\n"
            ".vesk-element-popover .picture { border-radius: 6px; border: 0.5px solid @vesk_line; }\n"
            ".vesk-element-popover .details { color: @vesk_ink3; }\n"
            ".vesk-element-popover .choose { color: @vesk_ink; font-weight: 500; }\n"
            ".vesk-element-popover .candidates { color: @vesk_ink3; font-family: monospace; }\n"
            ".vesk-point-slip { background-color: @vesk_paperRaised; border-radius: 12px; padding: 0 16px; min-height: 40px; }\n"
            ".vesk-point-slip image { color: @vesk_ink3; }\n"
            ".vesk-point-slip .instruction { color: @vesk_ink2; }\n"
            ".vesk-point-slip .count { color: @vesk_ink3; font-feature-settings: \"tnum\"; }\n";
        // Rules with a font size are kept apart from the plain ones above and go through
        // css::sized as a selector, a size and optional further declarations. A new text style
        // with a size belongs in this list.
        out += css::sized({
            {".vesk-chip-element .name", 12, " font-weight: 600;"},
            {".vesk-chip-element .detail", 12},
            {".vesk-chip-element .file", 11.5, " font-family: monospace;"},
            {".vesk-chip-point label", 12},
            {".vesk-element-popover .facts", 11.5},
            {".vesk-element-popover .details", 12.5},
            {".vesk-element-popover .choose", 12.5},
            {".vesk-element-popover .candidates", 11.5},
            {".vesk-point-slip .instruction", 12.5},
            {".vesk-point-slip .count", 11.5},
        });
        return out;
    });
}

}  // namespace pointing_styles

namespace {

// The label is managed, so the container it is added to owns it. Zero xalign keeps the text at the
// start when the label is wider than its content.
Gtk::Label* text(const std::string& content, std::initializer_list<const char*> classes) {
    auto* label = Gtk::make_managed<Gtk::Label>(content);
    for (const char* name : classes) label->add_css_class(name);
    label->set_xalign(0);
    return label;
}

}  // namespace

// An unframed thumbnail has its full size from the start and shows an icon until the texture
// comes. A framed one ignores `side`, starts at 0 × 0 and takes room once its picture is loaded.
// The icon is attached with set_parent rather than through a container, which is why the teardown
// in the header must unparent it.
ElementThumbnail::ElementThumbnail(std::optional<std::filesystem::path> file, double side, bool framed)
    : width_(framed ? 0 : side), height_(framed ? 0 : side), framed_(framed) {
    pointing_styles::install();
    add_css_class(framed ? "picture" : "vesk-element-thumbnail");
    set_overflow(Gtk::Overflow::HIDDEN);
    accessibility::hide(*this);
    if (!framed) {
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_from_icon_name(symbols::iconName("scope"));
        image->set_pixel_size(static_cast<int>(side * 0.55));
        image->set_parent(*this);
        placeholder_ = image;
    }
    auto alive = life_.watch();
    pointed_element_views::load(
        file,
        [this, alive](Glib::RefPtr<Gdk::Texture> texture) {
            // A missing or bad file ends here, leaving the icon in place, or a framed picture at 0
            // × 0.
            if (alive.isOver() || !texture) return;
            texture_ = texture;
            if (framed_) {
                // Pictures hold two pixels per point.
                auto [w, h] = pointed_element_views::pictureFrame(texture->get_width() / 2.0, texture->get_height() / 2.0);
                width_ = w, height_ = h;
                // The widget was measured at 0 × 0 before, so a redraw alone would not give it any
                // room.
                queue_resize();
            }
            queue_draw();
        },
        life_.watch());
}

int ElementThumbnail::length(Gtk::Orientation orientation) const {
    return static_cast<int>(orientation == Gtk::Orientation::HORIZONTAL ? width_ : height_);
}

// Until a texture is there, the icon is centred at 55% of the side: for 20 points that is 11, with
// an offset of (20 - 11) / 2 = 4 after integer division.
void ElementThumbnail::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    if (!texture_) {
        if (placeholder_) {
            int size = static_cast<int>(width_ * 0.55);
            int offset = (get_width() - size) / 2;
            placeholder_->size_allocate(Gtk::Allocation(offset, (get_height() - size) / 2, size, size), -1);
            snapshot_child(*placeholder_, snapshot);
        }
        return;
    }
    double w = texture_->get_width(), h = texture_->get_height();
    // The smaller ratio makes the whole picture fit, and the rest is split evenly on both sides. A
    // 200 × 100 texture in a 20 × 20 square scales by 0.1 to 20 × 10, drawn 5 points down. The
    // lower bound of 1 keeps a zero side from dividing.
    double scale = std::min(get_width() / std::max(w, 1.0), get_height() / std::max(h, 1.0));
    double dw = w * scale, dh = h * scale;
    graphene_rect_t rect = GRAPHENE_RECT_INIT(static_cast<float>((get_width() - dw) / 2), static_cast<float>((get_height() - dh) / 2),
                                              static_cast<float>(dw), static_cast<float>(dh));
    gtk_snapshot_append_texture(snapshot->gobj(), texture_->gobj(), &rect);
}

// The content may be allocated wider than this widget, so the hidden overflow is what cuts it at
// the edge.
FadingLine::FadingLine(Gtk::Widget& content, double maxWidth) : content_(&content), maxWidth_(maxWidth) {
    set_overflow(Gtk::Overflow::HIDDEN);
    content.set_parent(*this);
}

int FadingLine::natural() const {
    if (!content_) return 0;
    int minimum = 0, natural = 0, b1 = 0, b2 = 0;
    content_->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, b1, b2);
    return natural;
}

// Compares the content's own width with the limit, not with the width allocated at the moment.
bool FadingLine::fades() const { return natural() > maxWidth_; }

// Minimum and natural width are equal, so the line does not offer to shrink. With a limit of 120,
// content of 150 asks for 120 and content of 80 for 80, while content without width asks for the
// full 120. The height and baselines are the content's own.
void FadingLine::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural_, int& minimumBaseline,
                               int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    if (!content_) {
        minimum = natural_ = 0;
        return;
    }
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        int width = natural();
        minimum = natural_ = width > 0 ? std::min(width, static_cast<int>(maxWidth_)) : static_cast<int>(maxWidth_);
        return;
    }
    content_->measure(orientation, -1, minimum, natural_, minimumBaseline, naturalBaseline);
}

// The content keeps its natural width even when the widget is narrower, so its end is clipped
// instead of being laid out anew: 150 points of text in a 120 point line still get 150.
void FadingLine::size_allocate_vfunc(int width, int height, int baseline) {
    if (content_) content_->size_allocate(Gtk::Allocation(0, 0, std::max(width, natural()), height), baseline);
}

void FadingLine::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    if (!content_) return;
    snapshot_child(*content_, snapshot);
    if (!fades()) return;
    // GTK 4.8 has no mask node: the end fades into the chip's own fill.
    VeskRGBA fill = vesk_color::value(VeskColor::Token::paperSunk, DesignSystem::shared().appearance());
    // Both stops share the fill's colour and differ in alpha alone. In a 120 point line the band
    // runs from 108, fully clear, to 120, fully covered. It must be drawn after the content to lie
    // over it.
    GdkRGBA clear{float(fill.red), float(fill.green), float(fill.blue), 0};
    GdkRGBA solid{float(fill.red), float(fill.green), float(fill.blue), 1};
    float width = static_cast<float>(get_width());
    graphene_rect_t band = GRAPHENE_RECT_INIT(width - 12, 0, 12, static_cast<float>(get_height()));
    graphene_point_t start = GRAPHENE_POINT_INIT(width - 12, 0), end = GRAPHENE_POINT_INIT(width, 0);
    GskColorStop stops[] = {{0, clear}, {1, solid}};
    gtk_snapshot_append_linear_gradient(snapshot->gobj(), &band, &start, &end, stops, 2);
}

ReachingButton::ReachingButton(double side, double reach) : reach_(reach) {
    add_css_class("vesk-reaching");
    set_size_request(static_cast<int>(side), static_cast<int>(side));
    set_valign(Gtk::Align::CENTER);
}

// Coordinates are relative to the button's top left corner. With a side of 10 and a reach of 6, x
// counts from -6 up to, but not including, 16. The size request ignores the reach, so the layout
// does not change.
bool ReachingButton::contains_vfunc(double x, double y) const {
    return x >= -reach_ && y >= -reach_ && x < get_width() + reach_ && y < get_height() + reach_;
}

// The parts are appended in reading order: sentence or picture, file chooser, facts. `detailsOnly`
// wins over an existing picture, and an element with neither starts at the chooser or the facts.
PointedElementPopover::PointedElementPopover(const PointedElement& element, const std::string& facts, bool detailsOnly,
                                             const std::string& agentName, std::function<void(const SourceRef&)> choose)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 10) {
    pointing_styles::install();
    add_css_class("vesk-element-popover");
    add_css_class("vesk-elevation-e3");
    set_size_request(static_cast<int>(width), -1);
    if (detailsOnly) {
        auto* line = text(pointed_element_views::detailsOnlyLine(element, agentName), {"details"});
        line->set_wrap(true);
        line->set_max_width_chars(40);
        append(*line);
    } else if (element.imageURL) {
        auto* picture = Gtk::make_managed<ElementThumbnail>(element.imageURL, 0, true);
        picture->set_halign(Gtk::Align::CENTER);
        accessibility::label(*picture, "Picture of the element");
        // The thumbnail hides itself from assistive technology in its constructor. Here the
        // picture carries a label of its own, so the hidden state is set back; -1 ends the
        // argument list.
        gtk_accessible_update_state(GTK_ACCESSIBLE(picture->gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, FALSE, -1);
        append(*picture);
    }
    // A choice is offered just while the source is open and there is something to choose from.
    if (!element.source && !element.candidates.empty()) {
        auto* chooser = Gtk::make_managed<Gtk::MenuButton>();
        chooser->add_css_class("vesk-plain");
        chooser->set_halign(Gtk::Align::START);
        auto* label = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        label->append(*text("Choose the file", {"choose"}));
        std::string names;
        for (const auto& candidate : element.candidates) {
            std::string name = std::filesystem::path(candidate.path).filename().string();
            // The line number is optional, so the button may read "card.css:12 · list.css".
            if (candidate.line) name += ":" + std::to_string(*candidate.line);
            names += (names.empty() ? "" : " \u00B7 ") + name;
        }
        auto* list = text(names, {"candidates"});
        list->set_ellipsize(Pango::EllipsizeMode::END);
        label->append(*list);
        chooser->set_child(*label);
        auto menu = Gio::Menu::create();
        auto actions = Gio::SimpleActionGroup::create();
        for (std::size_t i = 0; i < element.candidates.size(); ++i) {
            // The index keeps action names distinct even when two candidates share a path. The
            // menu refers to the action as "element.candidate0", so the prefix must match the
            // group name inserted below.
            std::string name = "candidate" + std::to_string(i);
            // Copied into the handler, because `element` is a reference that may be gone when the
            // menu item is chosen.
            SourceRef candidate = element.candidates[i];
            actions->add_action(name, [choose, candidate] {
                if (choose) choose(candidate);
            });
            menu->append(menu_label::verbatim(candidate.pathAndLine()), "element." + name);
        }
        chooser->insert_action_group("element", actions);
        chooser->set_menu_model(menu);
        append(*chooser);
    }
    auto* block = text(facts, {"facts"});
    block->set_selectable(true);
    block->set_wrap(true);
    // Paths and selectors can be longer than a line without a space, so breaking inside a word is
    // allowed.
    block->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    block->set_max_width_chars(44);
    block->set_hexpand(true);
    accessibility::label(*block, "What will be sent");
    append(*block);
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
}

PointedElementPopover::~PointedElementPopover() = default;

}  // namespace vesk
