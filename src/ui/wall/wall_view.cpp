/*
 * Builds and lays out a browser window's side wall: the painting plate with its pins, the launcher
 * or private label, the tab list, the at-work tray and the dock. Observed model values only change
 * stored state, tiles or fades and then queue an allocation; size_allocate_vfunc reads that state
 * with the last WindowLayout and places the children, so nothing is placed before the first
 * setLayout. Fades are sampled during allocation, with tick callbacks queueing further allocations
 * while something moves. The launcher takes drops from outside, reads them asynchronously and
 * hands links or text to its callback. release ends the callbacks before it unparents the
 * children.
 */
#include "ui/wall/wall_view.h"

#include <algorithm>
#include <any>
#include <cmath>

#include <gdkmm/contentformats.h>
#include <giomm/inputstream.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/droptargetasync.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/overlay.h>
#include <gtkmm/windowhandle.h>

#include "core/atwork/at_work.h"
#include "core/commands/vesk_command.h"
#include "core/gallery/gallery_model.h"
#include "core/gallery/painting_images.h"
#include "core/wallscreen/plate_pins.h"
#include "core/wallscreen/tab_texts.h"
#include "ui/brand/about_window.h"
#include "ui/brand/gallery_menu.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/children.h"
#include "ui/design/context_menu.h"
#include "ui/design/controls.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/favicon.h"
#include "ui/design/hover.h"
#include "ui/design/layouts.h"
#include "ui/design/text_scale.h"
#include "ui/design/wall_drawing.h"
#include "ui/plate/painting_plate.h"
#include "ui/rail/tab_layout_parts.h"
#include "ui/tray/at_work_tray.h"
#include "ui/tray/wall_dock.h"
#include "ui/wall/group_header.h"
#include "ui/wall/pin_tile.h"
#include "ui/wall/tab_list.h"
#include "ui/wall/tab_row.h"
#include "ui/wall/wall_menus.h"

namespace vesk {

namespace launcher_drops {

std::vector<std::string> links(const std::vector<std::string>& uris) {
    std::vector<std::string> out;
    for (const auto& uri : uris) {
        auto colon = uri.find(':');
        if (colon == std::string::npos) continue;
        std::string scheme = uri.substr(0, colon);
        if (scheme == "file" || scheme == "http" || scheme == "https") out.push_back(uri);
    }
    return out;
}

std::vector<std::string> parseURIList(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        // A last line without a newline ends at the end of the text; start then becomes size + 1,
        // which stops the loop.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty() && line.front() != '#') out.push_back(line);
        start = end + 1;
    }
    return out;
}

// Nothing for an empty drop, so the receiver can tell it from real text. Valid UTF-8 passes
// through unchanged; otherwise the bad bytes are replaced, and the GLib copy is freed once its
// contents are in the string.
std::optional<std::string> text(const std::string& bytes) {
    if (bytes.empty()) return std::nullopt;
    if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return bytes;
    char* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
    std::string out(valid);
    g_free(valid);
    return out;
}

}  // namespace launcher_drops

namespace {

// One mark for the whole process, held in a function-local static so it exists on first use. The
// WallView constructor reads it once, so it has to be set before a window's wall is built; a later
// change leaves existing walls as they are.
std::optional<ProfileMark>& markedProfile() {
    static std::optional<ProfileMark> mark;
    return mark;
}

// Gives the first binding where a command has several, and an empty string where it has none.
std::string shortcutOf(VeskCommand command) {
    auto combos = vesk_command::shortcuts(command);
    return combos.empty() ? "" : combos.front().description();
}

// Gathers a stream without blocking the main loop: each completed read appends its chunk to the
// shared string and starts the next, until an empty read marks the end. A 100000-byte body may
// come as 65536 bytes, then 34464, then nothing. The lambda holds the stream and the buffer, which
// keeps both alive between reads.
void readAll(const Glib::RefPtr<Gio::InputStream>& stream, std::shared_ptr<std::string> into,
             std::function<void(std::string)> done) {
    stream->read_bytes_async(65536, [stream, into, done](Glib::RefPtr<Gio::AsyncResult>& result) {
        Glib::RefPtr<Glib::Bytes> bytes;
        try {
            bytes = stream->read_bytes_finish(result);
        } catch (const Glib::Error&) {
            // An error ends the chain too, passing on what had arrived, so done runs once however
            // the reading stops.
            done(*into);
            return;
        }
        gsize size = 0;
        auto* data = bytes ? static_cast<const char*>(bytes->get_data(size)) : nullptr;
        if (!data || size == 0) {
            done(*into);
            return;
        }
        into->append(data, size);
        readAll(stream, into, done);
    });
}

// Allocates `child` at `frame` drawn `scale` times its size about the frame's centre.
void allocateScaled(Gtk::Widget& child, const Rect& frame, double scale) {
    // The size is rounded first and the centre taken from the rounded size, so at scale 1 the
    // child sits exactly on the frame's corner. The transforms apply from the last to the first:
    // move the child's middle to the origin, scale, move it to the centre. A 100 by 30 frame at
    // (10, 20) drawn at 1.02 spans x 9 to 111.
    int width = static_cast<int>(std::lround(frame.width)), height = static_cast<int>(std::lround(frame.height));
    graphene_point_t centre = GRAPHENE_POINT_INIT(static_cast<float>(frame.x + width / 2.0), static_cast<float>(frame.y + height / 2.0));
    graphene_point_t corner = GRAPHENE_POINT_INIT(-width / 2.0f, -height / 2.0f);
    GskTransform* transform = gsk_transform_translate(nullptr, &centre);
    transform = gsk_transform_scale(transform, static_cast<float>(scale), static_cast<float>(scale));
    transform = gsk_transform_translate(transform, &corner);
    gtk_widget_allocate(child.gobj(), width, height, -1, transform);  // takes the transform
}

}  // namespace

// The launcher.

Launcher::Launcher() : Glib::ObjectBase("VeskLauncher") {
    add_css_class("vesk-launcher");
    set_has_frame(false);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 9);
    auto* glyph = Gtk::make_managed<ActivityGlyph>(15, true);
    accessibility::hide(*glyph);
    row->append(*glyph);
    text_.set_xalign(0);
    text_.set_hexpand(true);
    row->append(text_);
    hint_ = vesk_controls::keyhint(shortcutOf(VeskCommand::sendTask), 11.5);
    row->append(*hint_);
    set_child(*row);
    set_tooltip_text("Send a task or ask  " + shortcutOf(VeskCommand::sendTask));
    accessibility::label(*this, "Send a task or ask");
    text_.set_text("Send a task or ask");

    auto formats = Gdk::ContentFormats::create(std::vector<Glib::ustring>{"text/uri-list", "text/plain;charset=utf-8", "text/plain"});
    auto actions = Gdk::DragAction::COPY | Gdk::DragAction::LINK;
    // Both an outside drop and a drag within the wall can light the launcher. This target handles
    // the outside one and keeps outsideTarget_; setActive keeps wallTarget_ for the other, so one
    // ending does not put out the other's highlight.
    auto drop = Gtk::DropTargetAsync::create(formats, actions);
    // Refused from the start (no drop cursor, no brass) until something receives drops.
    drop->signal_accept().connect([this, formats, actions](const Glib::RefPtr<Gdk::Drop>& offered) {
        // The handler is connected ahead of GTK's default one (the false below), so its answer
        // decides. dropped_ is looked up at each offer, which lets the receiver be set after
        // construction.
        return dropped_ && (offered->get_actions() & actions) != Gdk::DragAction{} && formats->match(offered->get_formats());
    }, false);
    drop->signal_drag_enter().connect([this](const Glib::RefPtr<Gdk::Drop>&, double, double) {
        outsideTarget_ = true;
        relabel(width_);
        return Gdk::DragAction::COPY;
    }, false);
    drop->signal_drag_leave().connect([this](const Glib::RefPtr<Gdk::Drop>&) {
        outsideTarget_ = false;
        relabel(width_);
    });
    // Returning true takes on the duty to finish the drop, which receive does on both its success
    // and failure paths. Without a receiver the drop is declined and left unread.
    drop->signal_drop().connect([this](const Glib::RefPtr<Gdk::Drop>& dropped, double, double) {
        outsideTarget_ = false;
        relabel(width_);
        if (!dropped_) return false;
        receive(dropped);
        return true;
    }, false);
    add_controller(drop);
}

bool Launcher::hintShown() const { return hint_->get_visible(); }

void Launcher::setActive(bool fromWall) {
    if (fromWall == wallTarget_) return;
    wallTarget_ = fromWall;
    relabel(width_);
}

// Sets the text and highlight for the current drag state, then decides what fits. The shortcut
// hint goes first; the text is shortened only if it does not fit even without the hint.
void Launcher::relabel(int width) {
    bool active = wallTarget_ || outsideTarget_;
    active ? add_css_class("active") : remove_css_class("active");
    std::string full = active ? "Drop to send with this page" : "Send a task or ask";
    std::string brief = active ? "Drop to send" : "Send a task or ask";
    text_.set_text(full);
    // The room left for text and hint after 13 and 12 at the sides, the 15-wide glyph and the
    // 9-wide gap behind it. At width 250 that is 201: a 140-wide text with a 40-wide hint needs
    // 140 + 49 = 189, so both show.
    int room = width - 13 - 12 - 15 - 9;
    // The width is remembered from when the hint was last visible, so a hidden hint can still be
    // weighed and come back once the launcher widens.
    if (hint_->get_visible()) hintNatural_ = naturalWidth(*hint_);  // hidden widgets measure nothing
    int hintWidth = hintNatural_ + 9;
    bool fitsWithHint = naturalWidth(text_) + hintWidth <= room;
    hint_->set_visible(fitsWithHint);
    if (!fitsWithHint && naturalWidth(text_) > room) text_.set_text(brief);
}

void Launcher::fit(int width) {
    // The wall calls this on each allocation, so an unchanged width returns before any text or
    // visibility is touched.
    if (width == width_) return;
    width_ = width;
    relabel(width);
}

// Reads the drop as a URI list when the source offers one, else as plain text, and calls the
// receiver with either links or text. A failed open reports no links and no text.
void Launcher::receive(const Glib::RefPtr<Gdk::Drop>& drop) {
    auto formats = drop->get_formats();
    bool uris = formats->contain_mime_type("text/uri-list");
    std::vector<Glib::ustring> wanted = {uris ? "text/uri-list" : "text/plain;charset=utf-8", "text/plain"};
    // The callback is copied and the lambdas below capture no launcher, so a read that completes
    // after the launcher is gone touches none of its members.
    auto done = dropped_;
    drop->read_async(wanted, G_PRIORITY_DEFAULT, [drop, uris, done](Glib::RefPtr<Gio::AsyncResult>& result) {
        Glib::ustring type;
        Glib::RefPtr<Gio::InputStream> stream;
        try {
            stream = drop->read_finish(result, type);
        } catch (const Glib::Error&) {
            // Finishing with no action tells the source that nothing was taken.
            drop->finish(Gdk::DragAction{});
            done({}, std::nullopt);
            return;
        }
        readAll(stream, std::make_shared<std::string>(), [drop, uris, done](std::string text) {
            drop->finish(Gdk::DragAction::COPY);
            if (uris) {
                done(launcher_drops::links(launcher_drops::parseURIList(text)), std::nullopt);
            } else {
                done({}, launcher_drops::text(text));
            }
        });
    });
}

// The wall.

WallView::WallView(WallModel& wall, GalleryModel* gallery) : Glib::ObjectBase("VeskWall"), wall_(wall), gallery_(gallery) {
    add_css_class("vesk-on-wall");
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
    set_overflow(Gtk::Overflow::HIDDEN);
    // The plate's top moves the window, as a title bar would.
    auto* top = Gtk::make_managed<Gtk::WindowHandle>();
    // Only its primary button: its secondary click would show the desktop's window menu in place
    // of the gallery's.
    GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(top->gobj()));
    // The handle's own click gesture is found among its controllers. The list and each item it
    // returns carry a reference that has to be dropped here.
    for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
        auto* controller = g_list_model_get_item(controllers, i);
        if (GTK_IS_GESTURE_CLICK(controller)) gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(controller), GDK_BUTTON_PRIMARY);
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    top->set_parent(*this);
    top_ = top;
    plate_ = Gtk::make_managed<PaintingPlate>();
    top->set_child(*plate_);
    // The plate, overflow tile and drop slot start out undrawn; allocation shows them when a
    // layout calls for them.
    plate_->set_child_visible(false);
    overflow_ = Gtk::make_managed<OverflowTile>(*plate_);
    overflow_->set_parent(*this);
    overflow_->set_child_visible(false);
    dropSlot_ = Gtk::make_managed<DropSlotTile>();
    dropSlot_->set_parent(*this);
    dropSlot_->set_child_visible(false);
    hide_ = vesk_controls::iconButton("sidebar.left", "Hide the wall", shortcutOf(VeskCommand::toggleWall), 28, 15);
    hide_->set_parent(*this);
    BrowserModel* browser = &wall.browser();
    hide_->signal_clicked().connect([browser] { browser->setSidebarVisible(!browser->sidebarVisible.get()); });
    // The gallery is optional. Without one there is no menu and no painting label, so
    // paintingLabel_ stays null and code that uses the label tests for it first; code reached
    // through the label may then use gallery_ freely.
    if (gallery_) {
        auto actions = Gio::SimpleActionGroup::create();
        galleryMenu_ = std::make_unique<GalleryMenuItems>(*gallery_, *actions, [browser](const std::string& url) { browser->newTab(url); }, "gallery");
        insert_action_group("gallery", actions);
        context_menu::attach(*top, [this] { return galleryMenu_->menu(); });
        makePaintingLabel();
    }
    // A private window shows a label in the launcher's slot and has no launcher, and setWorkspace
    // gives it no tray or dock. Exactly one of launcher_ and privateLabel_ is therefore set.
    if (wall.browser().mode() == BrowsingMode::private_) {
        auto* label = tab_layout_parts::privateWindowLabel();
        label->add_css_class("vesk-private-label");
        label->set_parent(*this);
        privateLabel_ = label;
    } else {
        launcher_ = Gtk::make_managed<Launcher>();
        launcher_->signal_clicked().connect([this] {
            if (summonComposer) summonComposer();
        });
        launcher_->set_parent(*this);
    }
    list_ = Gtk::make_managed<TabListView>(wall, *this);
    list_->set_parent(*this);
    if (markedProfile()) makeProfileMark(*markedProfile());
    if (paintingLabel_) paintingLabel_->insert_at_end(*this);  // over the launcher and the list
    links_ += wall.pins.observe([this] { rebuildPins(); });
    // Tabs are watched as well as pins, because a pinned tab can go or appear while the list of
    // pins stays the same, which empties or fills its cell.
    links_ += wall.browser().tabs.observe([this] { rebuildPins(); });
    links_ += wall.drag.observe([this] { followDrag(); });
    if (gallery_) {
        for (auto& link : gallery_->observe([this] { plate_->setPainting(gallery_->painting()); })) links_ += link;
        plate_->setPainting(gallery_->painting());
    }
    // The first build runs with pinsBuilt_ still false, so the starting tiles appear without an
    // animation.
    rebuildPins();
}

void WallView::markProfile(std::optional<ProfileMark> mark) { markedProfile() = std::move(mark); }

// The profile's colour as a dot before its name, read as one element.
void WallView::makeProfileMark(const ProfileMark& mark) {
    auto* badge = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
    badge->add_css_class("vesk-profile-mark");
    auto* dot = Gtk::make_managed<Gtk::Box>();
    dot->add_css_class("vesk-profile-dot");
    dot->set_size_request(8, 8);
    dot->set_valign(Gtk::Align::CENTER);
    auto colour = Gtk::CssProvider::create();
    // The provider is attached to the dot's own style context, so its broad "box" selector colours
    // this dot and no other box.
    colour->load_from_data("box { background-color: " + css::colour(seal_pigment::rgba(mark.pigment)) + "; }");
    dot->get_style_context()->add_provider(colour, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    auto* name = Gtk::make_managed<Gtk::Label>(mark.name);
    name->set_ellipsize(Pango::EllipsizeMode::END);
    badge->append(*dot);
    badge->append(*name);
    // Dot and name are hidden from assistive technology because the badge carries the whole label;
    // otherwise the name would be read twice.
    accessibility::hide(*dot);
    accessibility::hide(*name);
    badge->set_tooltip_text("Profile: " + mark.name);
    g_object_set(badge->gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
    accessibility::label(*badge, "Profile " + mark.name);
    badge->set_parent(*this);
    profileMark_ = badge;
}

// Takes the wall apart before it is destroyed. Guarded callbacks, observers and ticks stop first,
// and the raw pointers to tray, dock, pins and lifted row are cleared, so nothing reaches a child
// once unparentAll has let it go.
void WallView::release() {
    life_.end();
    links_.cut();
    labelTick_.stop();
    trayTick_.stop();
    tray_ = nullptr;
    dock_ = nullptr;
    trayModel_ = nullptr;
    pinTick_.stop();
    pinTiles_.clear();
    leavingPins_.clear();
    floating_ = nullptr;
    children::unparentAll(*this);
}

void WallView::setLayout(const WindowLayout& layout) {
    // An equal layout changes nothing and queues no allocation.
    if (layout_ == layout) return;
    layout_ = layout;
    // A hidden painting takes its label along; showing it again waits for the pointer.
    if (!layout.plate && (labelShown_ || onPlate_)) {
        onPlate_ = false;
        labelHide_.cancel();
        labelShown_ = false;
        // Set with no animation: the label hangs below the plate, so it has nothing to fade
        // against once the plate is gone.
        labelFade_.set(0, std::nullopt, VeskFade::now());
    }
    if (tray_) {
        tray_->setCollapsed(layout.trayCollapsed);
        followTray();
    }
    queue_allocate();
}

// Adds tray and dock once their services exist. A second call, a private window or a wall already
// released returns without change.
void WallView::setWorkspace(const TrayServices& shared) {
    if (wall_.browser().mode() == BrowsingMode::private_ || tray_ || life_.isOver()) return;
    AtWorkModel& tray = shared.model;
    trayModel_ = &tray;
    trayAlive_ = shared.alive;
    BrowserModel& browser = wall_.browser();
    tray_ = Gtk::make_managed<AtWorkTray>(shared, browser);
    // Placed after the list among the siblings, and the dock after the tray, which sets both
    // drawing and focus order.
    tray_->insert_after(*this, *list_);
    if (layout_) tray_->setCollapsed(layout_->trayCollapsed);
    tray_->setPanelOpen(browser.threadsPanelVisible.get());
    dock_ = Gtk::make_managed<WallDock>(&shared.library, browser);
    dock_->insert_after(*this, *tray_);
    links_ += browser.threadsPanelVisible.observe([this, &browser] {
        if (tray_) tray_->setPanelOpen(browser.threadsPanelVisible.get());
    });
    links_ += tray.count.rows.observe([this] { followTray(); });
    // A target of -1 marks a tray not yet sized. followTray sees it and jumps to the first height
    // instead of growing from nothing; trayHeight clamps the value to 0 for the layout.
    trayHeight_.set(-1, std::nullopt, VeskFade::now());
    followTray();
}

double WallView::trayHeight() const { return tray_ ? std::max(trayHeight_.level(VeskFade::now()), 0.0) : 0; }

// The tray grows and shrinks with its rows, fading in when the first comes and out after the last.
void WallView::followTray() {
    // The model belongs to the shared services, so their life is checked as well as the wall's own
    // pointers before its rows are read.
    if (!tray_ || !trayModel_ || trayAlive_.isOver()) return;
    const int rows = trayModel_->count.rows.get();
    const bool collapsed = layout_ && layout_->trayCollapsed;
    const double target = AtWorkTray::height(rows, collapsed);
    // Read before the target is replaced below; afterwards the -1 mark is gone.
    const bool first = trayHeight_.target() < 0;
    std::optional<VeskAnimation> animation;
    if (!first && !DesignSystem::shared().reduceMotion()) animation = VeskMotion::disclose;
    trayHeight_.set(target, animation, VeskFade::now());
    trayShown_.set(target > 0 ? 1 : 0, animation ? std::optional(VeskMotion::fadeIn) : std::nullopt, VeskFade::now());
    queue_allocate();
    whileMoving(*this, trayTick_, trayHeight_, [this] { queue_allocate(); });
}

void WallView::makePaintingLabel() {
    paintingLabel_ = Gtk::make_managed<Gtk::Button>();
    paintingLabel_->add_css_class("vesk-painting-label");
    paintingLabel_->set_has_frame(false);
    paintingLabel_->set_focus_on_click(false);
    auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    labelTitle_ = Gtk::make_managed<Gtk::Label>();
    labelTitle_->add_css_class("vesk-painting-title");
    labelCredit_ = Gtk::make_managed<Gtk::Label>();
    labelCredit_->add_css_class("vesk-painting-credit");
    labelProblem_ = Gtk::make_managed<Gtk::Label>();
    labelProblem_->add_css_class("vesk-painting-credit");
    labelProblem_->set_margin_top(4);
    // Lines wrap rather than run past the wall.
    for (auto* line : {labelTitle_, labelCredit_, labelProblem_}) {
        line->set_wrap(true);
        line->set_xalign(0);
        lines->append(*line);
    }
    paintingLabel_->set_child(*lines);
    paintingLabel_->set_tooltip_text("Open the painting's page");
    accessibility::nameFromContent(*paintingLabel_);
    paintingLabel_->set_child_visible(false);
    paintingLabel_->set_parent(*this);
    BrowserModel* browser = &wall_.browser();
    paintingLabel_->signal_clicked().connect([this, browser] { browser->newTab(gallery_->painting().source); });
    // The label counts as part of the hover area. Leaving it asks for a hide, which setLabel holds
    // back if the pointer has returned to the painting.
    onHover(*paintingLabel_, [this](bool inside) {
        labelHovered_ = inside;
        if (!inside) setLabel(false);
    });

    // A rest on the painting, off its window controls, wall toggle and pins.
    plate_->onHoverLabel = [this](bool on) {
        on = on && layout_ && layout_->plate;
        // Skipped only when both the pointer state and the shown state already agree. A label
        // still waiting to hide therefore gets a fresh call when the pointer comes back, and that
        // call cancels the wait.
        if (on == onPlate_ && on == labelShown_) return;
        onPlate_ = on;
        setLabel(on);
    };
}

// Shows at once but hides after a pause. A pending hide is cancelled first, so the newest request
// wins; a hidden painting shows no label.
void WallView::setLabel(bool shown) {
    if (!paintingLabel_) return;
    labelHide_.cancel();
    if (shown && gallery_->hidden().get()) return;
    if (shown) {
        fadeLabel(true);
        return;
    }
    // The 150 ms let the pointer cross the gap from painting to label. Both flags are tested when
    // the time is up, not when it starts, so arriving on either one in between keeps the label.
    // The guard drops the callback after release.
    labelHide_.once(std::chrono::milliseconds(150), life_.guard([this] {
        if (!labelHovered_ && !onPlate_) fadeLabel(false);
    }));
}

namespace {

// The title in serif italic, then ", " and the date in the credit's type.
void showPaintingTitle(Gtk::Label& label, const GalleryPainting& painting) {
    label.set_text(painting.title + ", " + painting.date);
    Pango::FontDescription font;
    font.set_family("serif");
    font.set_style(Pango::Style::ITALIC);
    font.set_weight(Pango::Weight::SEMIBOLD);
    // Absolute font sizes are given in Pango units, hence the factor.
    font.set_absolute_size(vesk_text_scale::pt(12.5) * PANGO_SCALE);
    auto title = Pango::Attribute::create_attr_font_desc(font);
    title.set_start_index(0);
    // The range stops at the title's end, so the comma and date keep the label's own type: for
    // "Dusk, 1890" it covers 0 to 4.
    title.set_end_index(static_cast<unsigned>(painting.title.size()));
    Pango::AttrList attributes;
    attributes.insert(title);
    label.set_attributes(attributes);
}

}  // namespace

// The label fades in with a 6-point drop, out with a quick ease-in; at once with animations off.
void WallView::fadeLabel(bool shown) {
    // Texts are refreshed on the way in only; a label fading out keeps the words it was showing
    // even if the painting has changed.
    if (shown) {
        const GalleryPainting& painting = gallery_->painting();
        showPaintingTitle(*labelTitle_, painting);
        labelCredit_->set_text(about_vesk::credit(painting).second);
        auto problem = painting_images::problem(painting);
        labelProblem_->set_text(problem.value_or(""));
        labelProblem_->set_visible(problem.has_value());
        accessibility::nameFromContent(*paintingLabel_);
    }
    labelShown_ = shown;
    std::optional<VeskAnimation> animation;
    constexpr VeskAnimation hide{VeskAnimation::Curve::easeIn, 0.12};
    animation = shown ? VeskMotion::glassIn : hide;
    labelFade_.set(shown ? 1 : 0, animation, VeskFade::now());
    queue_allocate();
    whileMoving(*this, labelTick_, labelFade_, [this] { queue_allocate(); });
}

// One cell per pin; a pin whose tab is gone leaves its cell empty. Tiles stay by tab while their
// pin does; new ones come in and unpinned ones fade out where they stood.
void WallView::rebuildPins() {
    std::vector<PinTile*> previous = std::move(pinTiles_);
    // A moved-from vector has no promised contents, so it is cleared before the new cells go in.
    pinTiles_.clear();
    // Tiles animate only after the first build and while the wall is on screen; otherwise they
    // appear and go at once.
    const bool animated = pinsBuilt_ && get_mapped();
    for (const auto& id : wall_.pins.get()) {
        TabPointer tab = wall_.browser().tab(id);
        PinTile* tile = nullptr;
        if (tab) {
            // A kept tile is taken out of previous by nulling its entry, so what remains there
            // after the loop is exactly the unpinned ones.
            auto kept = std::find_if(previous.begin(), previous.end(), [&](PinTile* t) { return t && t->tab() == tab; });
            if (kept != previous.end()) {
                tile = *kept;
                *kept = nullptr;
            } else {
                tile = Gtk::make_managed<PinTile>(tab, wall_, *this);
                tile->insert_after(*this, *top_);
                if (animated) {
                    // Set to absent without animation first, so the second call has a start to
                    // animate from.
                    tile->present(false, false);
                    tile->present(true, true);
                }
            }
        }
        // Null is pushed for a missing tab. This keeps pinTiles_ in step with the pins by index,
        // which the hidden-painting grid relies on.
        pinTiles_.push_back(tile);
    }
    for (PinTile* gone : previous) {
        if (!gone) continue;
        if (animated && gone->get_child_visible()) {
            // A visible tile moves to leavingPins_ and keeps its parent until its fade ends;
            // animatePins unparents it then.
            gone->present(false, true);
            leavingPins_.push_back(gone);
        } else {
            gone->unparent();
        }
    }
    pinsBuilt_ = true;
    animatePins();
    queue_allocate();
}

// The cells that have a tile, closed up: an index here can differ from the pin's index in
// pinTiles_.
std::vector<PinTile*> WallView::pinTiles() const {
    std::vector<PinTile*> out;
    for (PinTile* tile : pinTiles_) {
        if (tile) out.push_back(tile);
    }
    return out;
}

// Lays the pins out on every frame while one comes or goes; a gone tile leaves at the end.
void WallView::animatePins() {
    auto moving = [this] {
        for (PinTile* tile : pinTiles_) {
            if (tile && tile->presenceMoving()) return true;
        }
        return !leavingPins_.empty();
    };
    // One tick serves all pins. A change during a running animation needs no second one, as the
    // running tick looks at the current lists on each frame.
    if (pinTick_.running() || !moving()) return;
    pinTick_.start(*this, [this, moving](const Glib::RefPtr<Gdk::FrameClock>&) {
        std::erase_if(leavingPins_, [](PinTile* tile) {
            if (tile->presenceMoving()) return false;
            tile->unparent();
            return true;
        });
        queue_allocate();
        if (moving()) return true;
        pinTick_.stop();
        return false;
    });
}

// Keeps the launcher's highlight and the lifted copy in step with the drag. The copy is dropped
// when the drag ends or its subject changes, and otherwise kept, so pointer moves only queue a new
// allocation.
void WallView::followDrag() {
    const auto& drag = wall_.drag.get();
    if (launcher_) launcher_->setActive(drag && drag->target && drag->target->isLauncher());
    if (!drag || !floatingSubject_ || *floatingSubject_ != drag->subject) {
        if (floating_) floating_->unparent();
        floating_ = nullptr;
        floatingSubject_.reset();
    }
    if (drag && !floating_) {
        if (drag->subject.kind == WallModel::Drag::Subject::Kind::tab) {
            if (TabPointer tab = wall_.browser().tab(drag->subject.id)) {
                auto* row = Gtk::make_managed<TabRowView>(tab, wall_, std::nullopt, *this);
                row->setLifted(true);
                floating_ = row;
            }
        } else {
            for (const auto& group : wall_.browser().manualGroups.get()) {
                if (group.id == drag->subject.id) {
                    floating_ = Gtk::make_managed<GroupHeaderView>(group, wall_, *this, true);
                    break;
                }
            }
        }
        if (floating_) {
            // The copy lies under the pointer, so it must let events through to the widgets below.
            floating_->set_can_target(false);
            floating_->set_opacity(0.96);
            floating_->set_parent(*this);
            floatingSubject_ = drag->subject;
        }
    }
    queue_allocate();
}

// The wall asks for no length of its own; the children's frames come from the window's layout.
int WallView::length(Gtk::Orientation) const { return 0; }

void WallView::size_allocate_vfunc(int, int height, int) {
    if (!layout_) return;
    const WindowLayout& layout = *layout_;
    double full = layout.fullWallWidth;
    // Without a plate the window handle covers the strip above the launcher, so the window can
    // still be moved from there.
    Rect topFrame = layout.plate ? *layout.plate : Rect{0, 0, full, layout.launcher.y};
    placeAtLeast(*top_, topFrame);
    plate_->set_child_visible(layout.plate.has_value());
    if (layout.plate) {
        const bool slim = layout.plateSize == WindowLayout::PlateSize::slim;
        // A slim plate uses the current placement whatever the layout asks for.
        const PlateControls placement = slim ? PlateControls::current : layout.inputs.plateControls;
        Point toggle = plate_controls::toggleOrigin(placement, layout.plate->width);
        placeAtLeast(*hide_, {layout.plate->x + toggle.x, layout.plate->y + toggle.y, plate_controls::kToggleSize.width,
                              plate_controls::kToggleSize.height});
    } else {
        placeAtLeast(*hide_, {full - 44, 16, 28, 24});
    }
    // The plate and launcher frames are published on the model in the wall's coordinates; an
    // absent plate gives an empty rectangle.
    wall_.plateFrame = layout.plate.value_or(Rect{});
    if (profileMark_) {
        // In the plate's foot, clear of the window controls along its top; else beside the toggle.
        const int natural = naturalWidth(*profileMark_);
        const double markHeight = 22;
        if (layout.plate) {
            double width = std::min<double>(natural, layout.plate->width - 20);
            placeAtLeast(*profileMark_,
                         {layout.plate->x + 10, layout.plate->maxY() - 10 - markHeight, width, markHeight});
        } else {
            // The toggle starts at full - 44. Starting at 16 and at most full - 76 wide, the mark
            // ends by full - 60, 16 short of it; the outer limit keeps the width from going below
            // zero on a narrow wall.
            double width = std::max(std::min<double>(natural, full - 76), 0.0);
            placeAtLeast(*profileMark_, {16, 17, width, markHeight});
        }
    }

    placePins(layout);

    if (launcher_) {
        launcher_->fit(static_cast<int>(layout.launcher.width));
        placeAtLeast(*launcher_, layout.launcher);
    }
    if (privateLabel_) placeAtLeast(*privateLabel_, layout.launcher);
    wall_.launcherFrame = layout.launcher;
    // The tray ends 8 points above the dock, the list 8 points above the tray (or the dock).
    const double trayHeight = this->trayHeight();
    // The dock's top is at height - 44, so 52 leaves the 8-point gap. At height 800 with a tray of
    // 100, the list ends at 640, the tray runs from 648 to 748 and the dock starts at 756; without
    // a tray the list ends at 748.
    double listBottom = trayHeight <= 0 ? height - 52 : height - 52 - trayHeight - 8;
    placeAtLeast(*list_, {12, layout.listTop, full - 24, std::max(listBottom - layout.listTop, 0.0)});
    if (tray_) {
        if (layout.trayCollapsed != tray_->collapsed()) tray_->setCollapsed(layout.trayCollapsed);
        const double shown = trayShown_.level(VeskFade::now());
        tray_->set_child_visible(trayHeight > 0.5 && shown > 0.001);
        tray_->set_opacity(shown);
        if (tray_->get_child_visible()) placeAtLeast(*tray_, {8, height - 52 - trayHeight, full - 16, trayHeight});
    }
    if (dock_) {
        dock_->setWidth(full - 24);
        placeAtLeast(*dock_, {12, height - 44.0, full - 24, 32});
    }

    if (paintingLabel_) {
        double level = labelFade_.level(VeskFade::now());
        bool drawn = layout.plate && level > 0.001;
        paintingLabel_->set_child_visible(drawn);
        if (drawn) {
            double width = std::min<double>(naturalWidth(*paintingLabel_), full - 28);
            paintingLabel_->set_opacity(level);
            double drop = DesignSystem::shared().reduceMotion() ? 0 : 6;  // a plain fade under reduced motion
            // The label slides with its fade: at level 0.5 it stands 3 points above its resting
            // place, 8 below the plate, and reaches it at level 1.
            placeAtLeast(*paintingLabel_, {20, layout.plate->maxY() + 8 - drop * (1 - level), width, 0});
        }
    }

    if (floating_) placeFloatingRow(full);
}

// On the plate: the tiles that fit its size, the "+N" tile and the drop slot. With the painting
// hidden: four columns of 34-point tiles 6 points apart across the pins strip.
void WallView::placePin(PinTile& tile, const Rect& frame) {
    tile.set_child_visible(true);
    // Remembered so a tile that has lost its cell can go on being drawn where it stood while it
    // fades.
    tile.lastFrame = frame;
    tile.set_opacity(tile.presence());
    // GTK expects a widget to be measured before it is allocated; the results themselves are not
    // used.
    int minimum = 0, natural = 0, baseline = 0;
    tile.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, baseline, baseline);
    allocateScaled(tile, frame, tile.scale());
}

void WallView::placePins(const WindowLayout& layout) {
    std::vector<PinTile*> tiles = pinTiles();
    // Everything is hidden first and shown again only when placed, so pins beyond the available
    // room stay hidden.
    for (auto* tile : tiles) tile->set_child_visible(false);
    for (auto* tile : leavingPins_) placePin(*tile, tile->lastFrame);
    overflow_->set_child_visible(false);
    dropSlot_->set_child_visible(false);
    if (layout.plate) {
        const auto& drag = wall_.drag.get();
        const bool dropping = drag && drag->target && drag->target->isPin();
        // The arrangement gets the number of cells, empty ones included, and the number of real
        // tiles. It is worked out afresh on each allocation, so the drop slot comes and goes with
        // a drag over the pins.
        const auto pins = PlatePins::make(layout.plateSize, {layout.plate->width, layout.plate->height},
                                          static_cast<int>(pinTiles_.size()), static_cast<int>(tiles.size()), dropping);
        plate_->setPlate(layout.plateSize, layout.inputs.plateControls, pins.areaHeight);
        for (const auto& tile : pins.tiles) {
            const Rect frame{layout.plate->x + tile.frame.x, layout.plate->y + tile.frame.y, tile.frame.width, tile.frame.height};
            if (tile.kind == PlatePins::Tile::Kind::pin) {
                // Here the index counts real tiles, so it looks into the closed-up list and not
                // into pinTiles_.
                PinTile& pin = *tiles[static_cast<std::size_t>(tile.index)];
                pin.setPlate(plate_, tile.radius);
                placePin(pin, frame);
                continue;
            }
            Gtk::Widget* widget = tile.kind == PlatePins::Tile::Kind::overflow ? static_cast<Gtk::Widget*>(overflow_) : dropSlot_;
            // For the overflow tile the index field carries the number to show.
            if (tile.kind == PlatePins::Tile::Kind::overflow) overflow_->setCount(tile.index, tile.radius);
            widget->set_child_visible(true);
            placeAtLeast(*widget, frame);
        }
        return;
    }
    if (!layout.hiddenPaintingPins) return;
    const Rect grid = *layout.hiddenPaintingPins;
    // Two rows of four at most. An empty cell is skipped but still counts, so the pins after it
    // keep their places.
    for (int i = 0; i < static_cast<int>(pinTiles_.size()) && i < 8; ++i) {
        PinTile* tile = pinTiles_[static_cast<std::size_t>(i)];
        if (!tile) continue;
        tile->setPlate(nullptr, 8);
        // Three gaps of 6 make the 18. In a grid 258 wide each tile is 60, and cell 5 falls in the
        // second column and row, at 66 across and 40 down (34 high plus a gap of 6).
        double tileWidth = (grid.width - 18) / 4;
        placePin(*tile, {grid.x + (i % 4) * (tileWidth + 6), grid.y + (i / 4) * 40, tileWidth, 34});
    }
}

// The lifted copy follows the pointer from where its row sat; a drag whose row has left the list
// shows none.
void WallView::placeFloatingRow(double wallWidth) {
    const auto& drag = wall_.drag.get();
    if (!drag) return;
    const auto& items = wall_.items.get();
    std::optional<double> y;
    if (drag->fromPlate) {
        // A pin from the plate has no row in the list to start from, so the copy is centred on the
        // pointer.
        y = drag->location.y - WallListLayout::rowHeight / 2;
    } else if (drag->originIndex >= 0 && drag->originIndex < static_cast<int>(items.size())) {
        // The row's offset in the list, less what is scrolled away, plus the pointer's travel:
        // list at 200, offset 120, scrolled 50 and moved 30 gives 300. The index is checked first,
        // since the items can change during a drag.
        y = wall_.listFrame.y + WallListLayout::offsets(items)[static_cast<std::size_t>(drag->originIndex)] -
            wall_.scrollOffset + drag->translation.height;
    }
    floating_->set_child_visible(y.has_value());
    if (!y) return;
    bool group = drag->subject.kind == WallModel::Drag::Subject::Kind::group;
    Rect frame{12, *y, wallWidth - 24, group ? WallListLayout::headerHeight : WallListLayout::rowHeight};
    // A lifted tab row stands 2 % larger about its centre (not under reduced motion).
    allocateScaled(*floating_, frame, group || DesignSystem::shared().reduceMotion() ? 1 : liftedScale);
}

}  // namespace vesk
