#pragma once
// The design system's controls: text buttons, icon buttons, key hints, the one-line field, the
// segmented control and the multi-line text area. Looks come from the stylesheet's classes;
// focus rings show for keyboard focus only (:focus-visible).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/text.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>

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
};

namespace vesk_controls {

// A text button of the design system.
Gtk::Button* button(const VeskButtonLabel& label, VeskButtonStyle style);
// A square symbol button; tooltip "label  shortcut"; accessible by its label.
Gtk::Button* iconButton(const std::string& systemImage, const std::string& label,
                        const std::optional<std::string>& shortcut, double size, double glyphSize);
// "label  shortcut", or the label alone.
std::string iconButtonHelp(const std::string& label, const std::optional<std::string>& shortcut);
// Dim key text at a fixed point size, read as "Shortcut <keys>".
Gtk::Label* keyhint(const std::string& keys, double size);
// A one-line error with its symbol, read as its text.
Gtk::Box* errorLine(const std::string& text);

}  // namespace vesk_controls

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
};

// A choice among a few options; the chosen segment sits on a raised pill.
class VeskSegmented : public Gtk::Box {
public:
    struct Option {
        std::string title;
        std::optional<std::string> systemImage;
        std::optional<std::string> spoken;
    };

    VeskSegmented(std::vector<Option> options, const std::string& accessibilityLabel);

    // -1 when none is chosen.
    int selected() const { return selected_; }
    void select(int index);
    sigc::signal<void(int)>& signalChanged() { return changed_; }

private:
    std::vector<Gtk::ToggleButton*> segments_;
    int selected_ = -1;
    bool updating_ = false;
    sigc::signal<void(int)> changed_;
};

// A growing multi-line input: Return submits, Shift or Alt+Return breaks the line, Tab moves focus.
class VeskTextArea : public Gtk::Overlay {
public:
    VeskTextArea(const std::string& placeholder, const std::string& accessibilityLabel, int minLines = 1,
                 int maxLines = 6, double lineHeight = 20);

    Gtk::TextView& view() { return view_; }
    std::string text() const;
    // Replaces the text from outside: caret to the end.
    void setText(const std::string& text);
    sigc::signal<void()>& signalSubmit() { return submit_; }

    // Lines a text takes at a width (at least 1; a final line feed adds one).
    int lines(const std::string& text, int width);

private:
    bool onKey(guint key, guint code, Gdk::ModifierType state);
    void resize();

    Gtk::ScrolledWindow scroller_;
    Gtk::TextView view_;
    Gtk::Label placeholder_;
    int minLines_, maxLines_;
    double lineHeight_;
    sigc::signal<void()> submit_;
};

}  // namespace vesk
