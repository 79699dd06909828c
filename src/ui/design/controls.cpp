/*
 * Builds the GTK widgets of the design system, with their behaviour wired in and their looks left
 * mostly to CSS classes. The free functions return managed widgets, owned by the container they
 * are put in, and the field and the segmented control build on them. Symbols are hidden from
 * screen readers, so the widget around them has to carry the spoken name. The segmented control
 * keeps its choice and a slide level, and works out the pill's place from both at each layout. The
 * text area sends keys, drops, edits and focus changes to hooks and signals; setting its key hook
 * switches it from plain input to composer behaviour.
 */
#include "ui/design/controls.h"

#include <cmath>
#include <map>

#include <gtkmm/cssprovider.h>
#include <gtkmm/droptarget.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <pangomm/layout.h>

#include "ui/design/accessibility.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/layouts.h"
#include "ui/design/live_view.h"
#include "ui/design/metrics.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"
#include "core/base/next_turn.h"

namespace vesk {
namespace {

const char* kindClass(VeskButtonStyle::Kind kind) {
    switch (kind) {
    case VeskButtonStyle::Kind::primary: return "primary";
    case VeskButtonStyle::Kind::secondary: return "secondary";
    case VeskButtonStyle::Kind::quiet: return "quiet";
    case VeskButtonStyle::Kind::label: return "label";
    case VeskButtonStyle::Kind::wallOutline: return "wall-outline";
    }
    // Reached only by a value outside the enumerators, which then gets the secondary look.
    return "secondary";
}

const char* sizeClass(VeskButtonStyle::Size size) {
    switch (size) {
    case VeskButtonStyle::Size::small: return "small";
    case VeskButtonStyle::Size::large: return "large";
    default: return "regular";
    }
}

// The image is managed: it has to be put in a parent, which then owns it. The pixel size is used
// as given, so a caller that wants text scaling applies it first.
Gtk::Image* symbol(const std::string& name, int pixels) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(symbols::iconName(name));
    image->set_pixel_size(pixels);
    accessibility::hide(*image);
    return image;
}

}  // namespace

namespace vesk_controls {

// The controller sits in the default bubble phase, so a focused child that handles the key itself
// keeps it. Modifiers are not looked at: Ctrl+Return activates too.
void activateOnKeys(Gtk::Widget& widget, std::function<void()> activate) {
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [activate = std::move(activate)](guint key, guint, Gdk::ModifierType) {
            if (key != GDK_KEY_Return && key != GDK_KEY_KP_Enter && key != GDK_KEY_space) return false;
            activate();
            return true;
        },
        false);
    // The widget takes over the controller and with it the callback, so whatever the callback
    // captures must live as long as the widget.
    widget.add_controller(keys);
}

void onEscape(Gtk::Widget& widget, std::function<void()> cancel, Gtk::PropagationPhase phase) {
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(phase);
    keys->signal_key_pressed().connect(
        [cancel = std::move(cancel)](guint key, guint, Gdk::ModifierType) {
            if (key != GDK_KEY_Escape) return false;
            cancel();
            return true;
        },
        false);
    widget.add_controller(keys);
}

// The press count is ignored, so a double middle click calls the callback twice.
void onMiddleClick(Gtk::Widget& widget, std::function<void()> act) {
    auto middle = Gtk::GestureClick::create();
    middle->set_button(GDK_BUTTON_MIDDLE);
    middle->signal_released().connect([act = std::move(act)](int, double, double) { act(); });
    widget.add_controller(middle);
}

Gtk::Button* button(const VeskButtonLabel& label, VeskButtonStyle style) {
    auto* made = Gtk::make_managed<Gtk::Button>();
    made->add_css_class("vesk-button");
    made->add_css_class(kindClass(style.kind));
    made->add_css_class(sizeClass(style.size));
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    row->set_valign(Gtk::Align::CENTER);
    // Loading wins over the symbol: a label with both shows the spinner alone.
    if (label.isLoading) {
        auto* spinner = Gtk::make_managed<Spinner>(12, false, true);
        spinner->add_css_class("vesk-spinner");
        row->append(*spinner);
    } else if (label.systemImage) {
        // The scaled size can be fractional but GTK takes whole pixels, so it is rounded: 13.6
        // becomes 14.
        auto* image = symbol(*label.systemImage, static_cast<int>(std::lround(vesk_text_scale::pt(12))));
        image->add_css_class("vesk-symbol");
        row->append(*image);
    }
    auto* title = Gtk::make_managed<Gtk::Label>(label.title);
    title->set_single_line_mode(true);
    row->append(*title);
    if (label.hint) {
        auto* hint = Gtk::make_managed<Gtk::Label>(*label.hint);
        hint->add_css_class("vesk-hint");
        accessibility::hide(*hint);
        row->append(*hint);
    }
    made->set_child(*row);
    // The spoken name is the title alone; the hint was hidden above so that it is not read as a
    // second name.
    accessibility::label(*made, label.title);
    return made;
}

}  // namespace vesk_controls

Gtk::Box* StartActionLabelStyle::label(const std::string& title, const std::string& systemImage) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kSpacing);
    row->add_css_class("vesk-start-action-label");
    row->set_valign(Gtk::Align::CENTER);
    auto* image = symbol(systemImage, static_cast<int>(std::lround(vesk_text_scale::pt(kSymbolSize))));
    image->add_css_class("vesk-symbol");
    image->set_valign(Gtk::Align::CENTER);
    row->append(*image);
    auto* words = Gtk::make_managed<Gtk::Label>(title);
    words->set_single_line_mode(true);
    words->set_valign(Gtk::Align::CENTER);
    row->append(*words);
    accessibility::label(*row, title);
    return row;
}

// Makes a normal button for its classes and accessible name, then swaps its content for this
// style's row. The first row is managed and goes away when it is replaced.
Gtk::Button* StartActionLabelStyle::button(const std::string& title, const std::string& systemImage, VeskButtonStyle style) {
    Gtk::Button* made = vesk_controls::button({title}, style);
    made->set_child(*label(title, systemImage));
    return made;
}

namespace vesk_controls {

void veskPlainButton(Gtk::Button& button, VeskPlainButtonStyle style) {
    button.add_css_class("vesk-plain-button");
    if (style.onWall) button.add_css_class("on-wall");
    button.set_has_frame(false);
    // One provider per radius, on the button's own node: the ring follows its corners.
    static std::map<double, Glib::RefPtr<Gtk::CssProvider>> byRadius;
    // The lookup inserts an empty entry for a radius not seen before, filled just below. Providers
    // stay for the whole run, so their number grows with the distinct radii and not with the
    // buttons. The map has no lock: call this from the GTK thread only.
    auto& provider = byRadius[style.cornerRadius];
    if (!provider) {
        provider = Gtk::CssProvider::create();
        provider->load_from_data("button { border-radius: " + css::number(style.cornerRadius) + "px; }");
    }
    // Provider priority counts before selector specificity, so one step above the application
    // level lets this radius win over any rule loaded at that level.
    button.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

// Two spaces part the name from the keys: "Close" with "Ctrl+W" gives "Close  Ctrl+W".
std::string iconButtonHelp(const std::string& label, const std::optional<std::string>& shortcut) {
    return shortcut ? label + "  " + *shortcut : label;
}

Gtk::Button* iconButton(const std::string& systemImage, const std::string& label,
                        const std::optional<std::string>& shortcut, double size, double glyphSize) {
    auto* made = Gtk::make_managed<Gtk::Button>();
    made->add_css_class("vesk-icon-button");
    made->set_child(*iconGlyph(systemImage, glyphSize));
    // This is a minimum, not a fixed size: larger content or padding can still widen the button.
    // The fraction is cut off here, while the glyph size is rounded.
    made->set_size_request(static_cast<int>(size), static_cast<int>(size));
    // A shown widget given a help tag asks the display where the pointer is, a few round trips
    // each: the button is given its tag before it shows.
    made->set_visible(false);
    made->set_tooltip_text(iconButtonHelp(label, shortcut));
    made->set_visible(true);
    accessibility::label(*made, label);
    return made;
}

// Unlike the symbols in text buttons, the size is not multiplied by the text scale here.
Gtk::Image* iconGlyph(const std::string& systemImage, double glyphSize) {
    return symbol(systemImage, static_cast<int>(std::lround(glyphSize)));
}

void showSymbol(Gtk::Image& image, const std::string& systemImage) {
    const std::string icon = symbols::iconName(systemImage);
    // The storage type is tested first, because an image that is empty or shows something else has
    // no icon name to compare. The raw strings compare byte by byte, without locale collation.
    if (image.get_storage_type() != Gtk::Image::Type::ICON_NAME || image.get_icon_name().raw() != icon)
        image.set_from_icon_name(icon);
}

Gtk::Label* keyhint(const std::string& keys, double size) {
    auto* label = Gtk::make_managed<Gtk::Label>(keys);
    label->add_css_class("vesk-keyhint");
    // A fixed size: hints keep their size at every text scale.
    auto attributes = Pango::AttrList();
    // Absolute sizes are device units times PANGO_SCALE, which is 1024, so 11 becomes 11264. The
    // font resolution setting does not change them.
    auto font = Pango::Attribute::create_attr_size_absolute(static_cast<int>(size * PANGO_SCALE));
    attributes.insert(font);
    label->set_attributes(attributes);
    accessibility::label(*label, "Shortcut " + keys);
    return label;
}

Gtk::Widget* errorLine(const std::string& text) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    row->add_css_class("vesk-error-line");
    row->set_baseline_position(Gtk::BaselinePosition::TOP);
    row->append(*symbol("exclamationmark.circle", static_cast<int>(std::lround(vesk_text_scale::pt(12.5)))));
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    // Long messages wrap onto more lines instead of widening the window; the zero alignment keeps
    // each line at the left.
    label->set_wrap(true);
    label->set_xalign(0);
    row->append(*label);
    accessibility::label(*row, text);
    return Gtk::make_managed<Fenced>(*row);
}

}  // namespace vesk_controls

VeskField::VeskField(const std::string& placeholder, Role role, std::optional<std::string> systemImage,
                     std::optional<std::string> hint)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 5) {
    row_.add_css_class("vesk-field");
    if (role == Role::agent) row_.add_css_class("agent");
    if (systemImage) row_.append(*symbol(*systemImage, static_cast<int>(std::lround(vesk_text_scale::pt(12)))));
    text_.set_placeholder_text(placeholder);
    text_.set_hexpand(true);
    accessibility::label(text_, placeholder);
    // The text can outlive this field (the window keeps its focus widget), so its handlers are guarded.
    using Work = std::function<void()>;
    // The callback is copied to the heap and handed to the signal closure. The last function
    // deletes it when the closure goes, so it stays valid even if the text widget outlives the
    // field.
    g_signal_connect_data(text_.gobj(), "activate",
                          G_CALLBACK(+[](GtkText*, gpointer work) { (*static_cast<Work*>(work))(); }),
                          new Work(life_.guard([this] { submit_.emit(); })),
                          +[](gpointer work, GClosure*) { delete static_cast<Work*>(work); }, GConnectFlags{});
    row_.append(text_);
    if (hint) {
        hint_ = vesk_controls::keyhint(*hint, 11);
        row_.append(*hint_);
    }
    append(row_);
    // Only changes are followed: the hint starts visible and is hidden when the text first takes
    // the focus.
    text_.property_has_focus().signal_changed().connect(life_.guard([this] { followFocus(); }));
}

void VeskField::followFocus() {
    if (hint_) hint_->set_visible(!text_.has_focus());
}

// Takes the old line away before adding a new one, so there is at most one. No value clears both
// the line and the error class; an empty string still counts as an error.
void VeskField::setError(const std::optional<std::string>& error) {
    if (error_) remove(*error_);
    // Removing the managed line can destroy it, so the pointer must not be kept.
    error_ = nullptr;
    error ? row_.add_css_class("error") : row_.remove_css_class("error");
    if (!error) return;
    error_ = vesk_controls::errorLine(*error);
    append(*error_);
}

VeskSegmented::VeskSegmented(std::vector<Option> options, const std::string& accessibilityLabel, double height)
    : Glib::ObjectBase("VeskSegmented") {
    add_css_class("vesk-segmented");
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
    accessibility::label(*this, accessibilityLabel);
    // The width of -1 leaves that direction to the segments' own size.
    set_size_request(-1, static_cast<int>(height));
    pill_.add_css_class("pill");
    pill_.add_css_class("vesk-elevation-e1");
    // The pill takes no pointer events, so clicks go to the segments.
    pill_.set_can_target(false);
    pill_.set_child_visible(false);
    // Children are drawn in the order they are added: the pill must come before the row, or it
    // would cover the titles.
    pill_.set_parent(*this);
    row_.set_parent(*this);
    const double radius = std::max(VeskRadius::chip - 2, 0.0);
    for (std::size_t i = 0; i < options.size(); ++i) {
        const Option& option = options[i];
        auto* segment = Gtk::make_managed<Gtk::Button>();
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
        content->set_halign(Gtk::Align::CENTER);
        if (option.systemImage) content->append(*symbol(*option.systemImage, static_cast<int>(std::lround(vesk_text_scale::pt(12)))));
        if (!option.title.empty()) content->append(*Gtk::make_managed<Gtk::Label>(option.title));
        segment->set_child(*content);
        vesk_controls::veskPlainButton(*segment, {radius, false});
        // An option with a symbol and no title should bring a spoken name, since the fallback
        // would be the empty title.
        accessibility::label(*segment, option.spoken.value_or(option.title));
        segment->signal_clicked().connect([this, i] { select(static_cast<int>(i), true); });
        // The pill dims with its segment while that is pressed.
        watches_ += segment->signal_state_flags_changed().connect([this](Gtk::StateFlags) { queue_allocate(); });
        segments_.push_back(segment);
        row_.append(*segment);
    }
}

// GTK wants a widget's own children unparented before it is finalized. The watches and the tick
// are stopped first, so nothing asks for a layout while the children leave. The parent checks make
// a second call harmless. The teardown member is declared last and so destroyed first, while the
// pill and the row still exist.
void VeskSegmented::release() {
    watches_.cut();
    tick_.stop();
    if (pill_.get_parent()) pill_.unparent();
    if (row_.get_parent()) row_.unparent();
}

// An index out of range clears the choice: with three segments, 5 becomes -1, every segment loses
// its class, and no change is signalled. Each valid call signals, whether it comes from code or a
// click, even if that segment was already chosen.
void VeskSegmented::select(int index, bool animated) {
    bool valid = index >= 0 && index < static_cast<int>(segments_.size());
    if (!valid) index = -1;
    // Must be read before the choice and the slide change, as it is worked out from them. In the
    // middle of a slide it gives the pill's present place, so the next slide starts there without
    // a jump.
    std::optional<Frame> shown = pillFrame();
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        bool chosen = static_cast<int>(i) == index;
        if (chosen) segments_[i]->add_css_class("selected");
        else segments_[i]->remove_css_class("selected");
        gtk_accessible_update_state(GTK_ACCESSIBLE(segments_[i]->gobj()), GTK_ACCESSIBLE_STATE_SELECTED, chosen, -1);
    }
    // Without an earlier pill there is nowhere to slide from, so a first choice appears in place
    // even after a click.
    bool slides = animated && shown && valid && index != selected_ && !DesignSystem::shared().reduceMotion();
    selected_ = index;
    if (slides) {
        from_ = *shown;
        slide_ = VeskFade(0);
        slide_.set(1, VeskMotion::select, VeskFade::now());
        whileMoving(*this, tick_, slide_, [this] { queue_allocate(); });
    } else {
        // A fresh level of 1 also drops a slide in progress: the pill then sits exactly on its
        // segment.
        slide_ = VeskFade(1);
    }
    queue_allocate();
    // Emitted last, so handlers already see the new choice.
    if (valid) changed_.emit(index);
}

// Gives bounds relative to the row. The row is placed at the control's origin, so the same numbers
// serve to place the pill. None for an index out of range or when GTK cannot compute the bounds.
std::optional<VeskSegmented::Frame> VeskSegmented::segmentFrame(int index) const {
    if (index < 0 || index >= static_cast<int>(segments_.size())) return std::nullopt;
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(GTK_WIDGET(segments_[static_cast<std::size_t>(index)]->gobj()),
                                   GTK_WIDGET(const_cast<GtkBox*>(row_.gobj())), &bounds))
        return std::nullopt;
    return Frame{bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
}

std::optional<VeskSegmented::Frame> VeskSegmented::pillFrame() const {
    auto to = segmentFrame(selected_);
    if (!to) return std::nullopt;
    // The target is read anew each time, so a slide follows a layout that changes under it.
    // Halfway from x 0, width 60 to x 60, width 80, the pill is at x 30 with width 70.
    double t = slide_.level(VeskFade::now());
    if (t >= 1) return to;
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return Frame{mix(from_.x, to->x), mix(from_.y, to->y), mix(from_.width, to->width), mix(from_.height, to->height)};
}

bool VeskSegmented::sliding() const { return slide_.moving(VeskFade::now()); }

void VeskSegmented::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                                  int& naturalBaseline) const {
    // The row alone decides the size; the pill is fitted to a segment and asks for nothing.
    row_.measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
}

void VeskSegmented::size_allocate_vfunc(int width, int height, int baseline) {
    // The row goes first, since the pill's frame is read from the bounds this gives the segments.
    row_.size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
    auto frame = pillFrame();
    pill_.set_child_visible(frame.has_value());
    if (!frame) return;
    // A frame exists only for a valid choice, so the index is in range here.
    bool pressed = (segments_[static_cast<std::size_t>(selected_)]->get_state_flags() & Gtk::StateFlags::ACTIVE) ==
                   Gtk::StateFlags::ACTIVE;
    pill_.set_opacity(pressed ? 0.7 : 1);
    pill_.size_allocate(Gtk::Allocation(static_cast<int>(std::lround(frame->x)), static_cast<int>(std::lround(frame->y)),
                                        static_cast<int>(std::lround(frame->width)), static_cast<int>(std::lround(frame->height))),
                        -1);
}

VeskTextArea::VeskTextArea(const std::string& placeholder, const std::string& accessibilityLabel, int minLines,
                           int maxLines, double lineHeight)
    : placeholder_(placeholder), minLines_(minLines), maxLines_(maxLines), lineHeight_(lineHeight) {
    view_.add_css_class("vesk-text-area");
    view_.set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    // Tab is not typed as text, which leaves it free to move the focus.
    view_.set_accepts_tab(false);
    view_.set_pixels_inside_wrap(0);
    accessibility::label(view_, accessibilityLabel);
    // Lets composerOf find the area from the bare GTK widget. The pointer is stored untyped, so it
    // must be read back as exactly VeskTextArea.
    g_object_set_data(G_OBJECT(view_.gobj()), "vesk-text-area", this);
    // With no horizontal scrolling, long lines wrap to the width and only the height grows.
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_child(view_);
    set_child(scroller_);
    placeholder_.add_css_class("vesk-text-area-placeholder");
    placeholder_.set_halign(Gtk::Align::START);
    placeholder_.set_valign(Gtk::Align::START);
    // The overlay's position classes for that corner, given now: set in the first layout, the
    // change of style would take another frame.
    placeholder_.add_css_class("left");
    placeholder_.add_css_class("top");
    placeholder_.set_wrap(true);
    placeholder_.set_xalign(0);
    placeholder_.set_can_target(false);
    accessibility::hide(placeholder_);
    add_overlay(placeholder_);
    auto keys = Gtk::EventControllerKey::create();
    // In the capture phase the area sees keys before the text view does; otherwise Return would
    // already have typed a line break.
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(sigc::mem_fun(*this, &VeskTextArea::onKey), false);
    view_.add_controller(keys);
    auto focus = Gtk::EventControllerFocus::create();
    focus->signal_enter().connect(life_.guard([this] {
        if (focusChanged) focusChanged(true);
    }));
    focus->signal_leave().connect(life_.guard([this] {
        if (focusChanged) focusChanged(false);
    }));
    view_.add_controller(focus);
    auto drop = Gtk::DropTarget::create(GDK_TYPE_FILE_LIST, Gdk::DragAction::COPY | Gdk::DragAction::LINK);
    // Asked at drag time, so the drop hook may be set at any moment after construction; until then
    // drags are refused.
    drop->signal_accept().connect(life_.guard([this](const Glib::RefPtr<Gdk::Drop>&) { return static_cast<bool>(dropped); }), false);
    drop->signal_drop().connect(life_.guard([this](const Glib::ValueBase& value, double, double) {
        auto* list = static_cast<GdkFileList*>(g_value_get_boxed(value.gobj()));
        std::vector<std::string> uris;
        for (GSList* each = list ? gdk_file_list_get_files(list) : nullptr; each; each = each->next) {
            gchar* uri = g_file_get_uri(G_FILE(each->data));
            uris.emplace_back(uri);
            g_free(uri);
        }
        return acceptDrop(uris);
    }), false);
    view_.add_controller(drop);
    // Runs for typing and for text set from code alike. The flag silences only the edit signal:
    // placeholder and height are always brought up to date.
    view_.get_buffer()->signal_changed().connect(life_.guard([this] {
        placeholder_.set_visible(view_.get_buffer()->get_char_count() == 0);
        resize();
        if (!updating_) edited_.emit(text());
    }));
    view_.signal_unrealize().connect(life_.guard([this] { watchWindow(); }));
    // There is no width yet, so this gives the field its minimum number of lines.
    resize();
}

// Clears the stored pointer, so composerOf gets null from a view that lives on and not a deleted
// area.
VeskTextArea::~VeskTextArea() {
    // The window may keep its focused view a while after the area goes.
    g_object_set_data(G_OBJECT(view_.gobj()), "vesk-text-area", nullptr);
}

std::string VeskTextArea::text() const { return view_.get_buffer()->get_text(); }

// Goes through the ordinary change handler, so listeners of the edit signal hear of it, unlike
// with replaceText.
void VeskTextArea::setText(const std::string& text) {
    auto buffer = view_.get_buffer();
    buffer->set_text(text);
    buffer->place_cursor(buffer->end());
}

void VeskTextArea::setPlaceholder(const std::string& text) {
    if (placeholder_.get_text().raw() != text) placeholder_.set_text(text);
}

void VeskTextArea::replaceText(const std::string& text) {
    auto buffer = view_.get_buffer();
    // Equal text is left alone, which keeps the caret, the selection and the undo history.
    if (this->text() == text) return;
    // Kept as a character offset, because replacing the text invalidates iterators.
    int caret = buffer->get_insert()->get_iter().get_offset();
    // Keeps the edit signal quiet, so a caller that passes in its own state does not get it back
    // as an edit.
    updating_ = true;
    buffer->begin_irreversible_action();
    buffer->set_text(text);
    buffer->end_irreversible_action();
    updating_ = false;
    // With the caret at 10, a new text of 4 characters puts it at 4, and one of 20 leaves it at
    // 10.
    buffer->place_cursor(buffer->get_iter_at_offset(std::min(caret, buffer->get_char_count())));
}

// With a key hook, the key is translated to a KeyEvent and perform decides. Without one, only
// Return and Tab are taken here. False leaves the key to the text view, which is how ordinary
// typing gets through.
bool VeskTextArea::onKey(guint key, guint, Gdk::ModifierType state) {
    const bool shift = (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
    const bool alt = (state & Gdk::ModifierType::ALT_MASK) == Gdk::ModifierType::ALT_MASK;
    const bool control = (state & Gdk::ModifierType::CONTROL_MASK) == Gdk::ModifierType::CONTROL_MASK;
    const bool enter = key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter;
    if (handle) {
        KeyEvent event;
        event.shift = shift;
        event.control = control;
        event.alt = alt;
        if (enter) {
            event.special = KeyEvent::Special::returnKey;
        } else if (key == GDK_KEY_Tab || key == GDK_KEY_KP_Tab) {
            event.special = KeyEvent::Special::tab;
        } else if (key == GDK_KEY_ISO_Left_Tab) {
            event.special = KeyEvent::Special::backTab;
        } else if (key == GDK_KEY_Escape) {
            event.special = KeyEvent::Special::escape;
        } else if (gunichar character = gdk_keyval_to_unicode(gdk_keyval_to_lower(key)); character != 0) {
            // The conversion writes at most six bytes and no terminator, so the returned length
            // sets the string's size.
            char buffer[8] = {};
            event.characters.assign(buffer, static_cast<std::size_t>(g_unichar_to_utf8(character, buffer)));
        }
        return perform(event);
    }
    if (enter) {
        // Control is not tested here, so Ctrl+Return submits like plain Return.
        if (shift || alt) {
            view_.get_buffer()->insert_at_cursor("\n");
        } else {
            submit_.emit();
        }
        return true;
    }
    if (key == GDK_KEY_Tab || key == GDK_KEY_ISO_Left_Tab) {
        auto* root = view_.get_root();
        // Outside a window there is no focus to move, but the key is still used up.
        if (!root) return true;
        bool backwards = shift || key == GDK_KEY_ISO_Left_Tab;
        dynamic_cast<Gtk::Widget*>(root)->child_focus(backwards ? Gtk::DirectionType::TAB_BACKWARD
                                                                 : Gtk::DirectionType::TAB_FORWARD);
        return true;
    }
    return false;
}

// Line breaks are made here without asking the hook; other claimed keys go to it, and its answer
// decides whether GTK handles the key as well.
bool VeskTextArea::perform(const KeyEvent& event) {
    auto action = composer_keys::action(event);
    if (!action) return false;
    if (std::holds_alternative<ComposerLineBreak>(*action)) {
        view_.get_buffer()->insert_at_cursor("\n");
        return true;
    }
    const auto& key = std::get<ComposerKey>(*action);
    // The method is public and may be called with no hook set, which counts as declined.
    bool handled = handle && handle(key);
    // Sending uses up the key even when the hook declines; passed on, Return would put a line
    // break in the text.
    if (key.kind == ComposerKey::Kind::send || key.kind == ComposerKey::Kind::sendAndOpen) return true;
    if (handled || key.kind != ComposerKey::Kind::cycle) return handled;
    // A declined Tab moves the focus on, as in any field.
    if (auto* root = dynamic_cast<Gtk::Widget*>(view_.get_root()))
        root->child_focus(key.forward ? Gtk::DirectionType::TAB_FORWARD : Gtk::DirectionType::TAB_BACKWARD);
    return true;
}

// All or nothing: a file together with an "ftp" link refuses the whole drop, and the hook is not
// called. An address without a readable scheme is refused too.
bool VeskTextArea::acceptDrop(const std::vector<std::string>& uris) {
    if (uris.empty()) return false;
    for (const auto& uri : uris) {
        gchar* scheme = g_uri_parse_scheme(uri.c_str());
        std::string name = scheme ? scheme : "";
        g_free(scheme);
        if (name != "file" && name != "http" && name != "https") return false;
    }
    if (dropped) dropped(uris);
    return true;
}

VeskTextArea* VeskTextArea::composerOf(GtkWidget* focus) {
    // The type is checked before the data is read, so any focused widget may be passed, or null.
    if (!focus || !GTK_IS_TEXT_VIEW(focus)) return nullptr;
    auto* area = static_cast<VeskTextArea*>(g_object_get_data(G_OBJECT(focus), "vesk-text-area"));
    // A text area without a key hook is a plain input and does not count as a composer.
    return area && area->handle ? area : nullptr;
}

// A focused field taken out of its window tells of the focus loss one turn later, unless another
// composer field has the focus by then.
void VeskTextArea::watchWindow() {
    if (!focusChanged || !view_.has_focus()) return;
    // The area may be destroyed before the next turn, so this is checked before any member is
    // touched.
    auto alive = life_.watch();
    main_loop::soon([this, alive] {
        if (alive.isOver() || !focusChanged) return;
        GtkWindow* active = nullptr;
        GList* windows = gtk_window_list_toplevels();
        for (GList* each = windows; each; each = each->next)
            if (gtk_window_is_active(GTK_WINDOW(each->data))) active = GTK_WINDOW(each->data);
        // Frees the list only; the windows in it belong to GTK.
        g_list_free(windows);
        // The composer found may be another one or this same area put back in a window; either way
        // no loss is reported.
        if (active && composerOf(gtk_window_get_focus(active))) return;
        focusChanged(false);
    });
}

int VeskTextArea::lines(const std::string& text, int width) {
    // An empty text is measured as one space. The layout comes from the view, so it uses the
    // view's own font.
    auto layout = view_.create_pango_layout(text.empty() ? " " : text);
    // Pango counts in 1024ths of a unit, hence the scale.
    layout->set_width(width * PANGO_SCALE);
    layout->set_wrap(Pango::WrapMode::WORD_CHAR);
    // Wrapped rows count as lines, and "a" with a line feed after it gives 2.
    int n = std::max(layout->get_line_count(), 1);
    // Pango already counts the empty line after a final line feed.
    return n;
}

// Needs a maximum of at least 1 and a minimum no greater than it, since std::clamp is undefined
// for crossed bounds.
void VeskTextArea::resize() {
    int width = view_.get_width();
    // An empty field is measured by its placeholder, so a long one that wraps gets its full
    // height.
    std::string measured = text().empty() ? std::string(placeholder_.get_text()) : text();
    int n = width > 0 ? lines(measured, width) : 1;
    // The placeholder does not count as shown text: an empty field reports 1 line, however many
    // its placeholder takes.
    shownLines_ = std::clamp(text().empty() ? 1 : n, 1, maxLines_);
    n = std::clamp(n, minLines_, maxLines_);
    // With limits 1 and 6 and a line height of 20, three lines give 60 and nine lines give 120,
    // after which the text scrolls. Rounding up keeps a fractional height from cutting the last
    // line.
    scroller_.set_min_content_height(static_cast<int>(std::ceil(n * lineHeight_)));
    scroller_.set_max_content_height(static_cast<int>(std::ceil(maxLines_ * lineHeight_)));
}

}  // namespace vesk
