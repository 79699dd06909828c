#pragma once
// The design system's controls: text buttons, icon buttons, key hints, the one-line field, the
// segmented control and the multi-line text area. Looks come from the stylesheet's classes;
// focus rings show for keyboard focus only (:focus-visible).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/text.h>
#include <gtkmm/textview.h>

#include "core/base/lifetime.h"
#include "core/commands/composer_keys.h"
#include "ui/design/children.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"

namespace vesk {

struct VeskButtonStyle {
    enum class Kind { primary, secondary, quiet, label, wallOutline };
    enum class Size { small, regular, large };
    Kind kind = Kind::secondary;
    Size size = Size::regular;
};

struct VeskButtonLabel {
    std::string title;
    std::optional<std::string> systemImage;
    std::optional<std::string> hint;  // a key combination shown dimmed after the title
    bool isLoading = false;           // a delayed spinner in place of the symbol
};

// For buttons that draw their own content: no fill and no hover look; the content dims while
// pressed, and keyboard focus shows the design system's ring around a shape of `cornerRadius`.
struct VeskPlainButtonStyle {
    double cornerRadius = 0;
    bool onWall = false;
};

namespace vesk_controls {

// Calls `activate` when Return, keypad Enter or Space is pressed on `widget` (before GTK's own
// handling of the key); other keys go on.
void activateOnKeys(Gtk::Widget& widget, std::function<void()> activate);
// Calls `cancel` when Escape is pressed on `widget`, and the key goes no further; in the capture
// phase, before any child of `widget` sees it.
void onEscape(Gtk::Widget& widget, std::function<void()> cancel,
              Gtk::PropagationPhase phase = Gtk::PropagationPhase::BUBBLE);
// Calls `act` when the middle button is let go over `widget`.
void onMiddleClick(Gtk::Widget& widget, std::function<void()> act);
// A text button of the design system.
Gtk::Button* button(const VeskButtonLabel& label, VeskButtonStyle style);
// Gives a button the plain style, in place of GTK's own frame and focus look.
void veskPlainButton(Gtk::Button& button, VeskPlainButtonStyle style);
// A square symbol button; tooltip "label  shortcut"; accessible by its label.
Gtk::Button* iconButton(const std::string& systemImage, const std::string& label,
                        const std::optional<std::string>& shortcut, double size, double glyphSize);
// The glyph of an icon button, hidden from screen readers (the button carries the name).
Gtk::Image* iconGlyph(const std::string& systemImage, double glyphSize);
// Shows the symbol in the image; the one it shows already is left as it is, since setting it
// again re-lays out the window.
void showSymbol(Gtk::Image& image, const std::string& systemImage);
// "label  shortcut", or the label alone.
std::string iconButtonHelp(const std::string& label, const std::optional<std::string>& shortcut);
// Dim key text at a fixed point size, read as "Shortcut <keys>".
Gtk::Label* keyhint(const std::string& keys, double size);
// A one-line error with its symbol, read as its text.
Gtk::Widget* errorLine(const std::string& text);

}  // namespace vesk_controls

// The start page's action label: the symbol at 12 pt (scaled) before the title, centred, 5 pt
// apart. Font size and colour come from where it sits.
struct StartActionLabelStyle {
    static constexpr double kSymbolSize = 12;
    static constexpr int kSpacing = 5;

    // The label alone, read as its title.
    static Gtk::Box* label(const std::string& title, const std::string& systemImage);
    // A design-system button whose label is drawn in this style.
    static Gtk::Button* button(const std::string& title, const std::string& systemImage, VeskButtonStyle style);
};

// The one-line input: optional symbol, text, key hint while unfocused, error line beneath.
class VeskField : public Gtk::Box {
public:
    enum class Role { plain, agent };

    VeskField(const std::string& placeholder, Role role = Role::plain, std::optional<std::string> systemImage = {},
              std::optional<std::string> hint = {});

    Gtk::Text& input() { return text_; }
    std::string text() const { return text_.get_text(); }
    void setText(const std::string& text) { text_.set_text(text); }
    // A sentence beneath the field, or none.
    void setError(const std::optional<std::string>& error);

    sigc::signal<void()>& signalSubmit() { return submit_; }

private:
    void followFocus();

    Gtk::Box row_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Text text_;
    Gtk::Label* hint_ = nullptr;
    Gtk::Widget* error_ = nullptr;
    sigc::signal<void()> submit_;
    // The window keeps its focused text after the field goes, and tells it when the focus leaves.
    Lifetime life_;
};

// A choice among a few options on a sunk track: the chosen segment sits on a raised pill, which
// slides to a segment chosen by a click.
class VeskSegmented : public Gtk::Widget {
public:
    struct Option {
        std::string title;
        std::optional<std::string> systemImage;
        std::optional<std::string> spoken;
    };
    struct Frame {
        double x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Frame&) const = default;
    };

    VeskSegmented(std::vector<Option> options, const std::string& accessibilityLabel, double height = 28);

    // -1 when none is chosen.
    int selected() const { return selected_; }
    // Chooses a segment; the pill moves at once unless `animated` (and motion is not reduced).
    void select(int index, bool animated = false);
    sigc::signal<void(int)>& signalChanged() { return changed_; }
    Gtk::Button& segment(int index) { return *segments_.at(static_cast<std::size_t>(index)); }
    // Where the pill is drawn now, inside the track's padding; none without a choice.
    std::optional<Frame> pillFrame() const;
    bool sliding() const;

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    std::optional<Frame> segmentFrame(int index) const;
    void release();

    Gtk::Box pill_;
    Gtk::Box row_{Gtk::Orientation::HORIZONTAL, 0};
    std::vector<Gtk::Button*> segments_;
    int selected_ = -1;
    Frame from_;
    VeskFade slide_{1};
    FrameTick tick_;
    sigc::signal<void(int)> changed_;
    Subscriptions watches_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

// A growing multi-line input: Return submits, Shift or Alt+Return breaks the line, Tab moves focus.
// With a key handler it is the composer's field: its claimed keys become `ComposerKey` commands
// (Return always sends, a declined Tab or Escape keeps its standard meaning), it reports focus
// and dropped links, and text set from outside cannot be undone.
class VeskTextArea : public Gtk::Overlay {
public:
    VeskTextArea(const std::string& placeholder, const std::string& accessibilityLabel, int minLines = 1,
                 int maxLines = 6, double lineHeight = 20);
    ~VeskTextArea() override;

    Gtk::TextView& view() { return view_; }
    std::string text() const;
    // Replaces the text from outside: caret to the end.
    void setText(const std::string& text);
    void setPlaceholder(const std::string& text);
    sigc::signal<void()>& signalSubmit() { return submit_; }
    // Emitted after every edit with the whole text.
    sigc::signal<void(const std::string&)>& signalEdited() { return edited_; }

    // Lines a text takes at a width (at least 1; a final line feed adds one).
    int lines(const std::string& text, int width);
    // The lines the text shows now: at least one, at most the maximum.
    int shownLines() const { return shownLines_; }

    // The composer's hooks; a handler turns the field into the composer's.
    std::function<bool(const ComposerKey&)> handle;
    std::function<void(bool)> focusChanged;
    std::function<void(const std::vector<std::string>&)> dropped;

    // Replaces the text from outside when it differs: no undo of it or of earlier typing, and the
    // caret at its old place or the new end, whichever comes first.
    void replaceText(const std::string& text);
    // Performs a key the field claims; false when it is not one.
    bool perform(const KeyEvent& event);
    // Takes a drop of addresses when every one is a file or an "http" or "https" link.
    bool acceptDrop(const std::vector<std::string>& uris);
    // The composer field inside a focused widget, if it is one.
    static VeskTextArea* composerOf(GtkWidget* focus);

private:
    bool onKey(guint key, guint code, Gdk::ModifierType state);
    void resize();
    void watchWindow();

    Gtk::ScrolledWindow scroller_;
    Gtk::TextView view_;
    Gtk::Label placeholder_;
    int minLines_, maxLines_;
    double lineHeight_;
    int shownLines_ = 1;
    bool updating_ = false;
    sigc::signal<void()> submit_;
    sigc::signal<void(const std::string&)> edited_;
    // The window keeps its focused view after the area goes, and tells it when the focus leaves.
    Lifetime life_;
};

}  // namespace vesk
