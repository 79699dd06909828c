#pragma once
// The status line of a project an agent works in: a small glyph and words ("Running · 0:05",
// "Needs your answer", "Stopped"). A running line counts its time every second while shown.

#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "core/base/lifetime.h"
#include "core/projectmap/project_map_model.h"
#include "ui/design/seal_view.h"

namespace vesk {

// The seal state drawn for a live state; stopped and none are plain.
SealState sealState(const std::optional<ProjectLive>& live);

class LitStatus : public Gtk::Box {
public:
    enum class Glyph { none, activity, quietRing, check, bang };
    struct Look {
        Glyph glyph = Glyph::none;
        std::string text;
        std::string tone = "ink2";  // a colour class: brassInk, ink2, needsYou, ok, bad
        bool operator==(const Look&) const = default;
    };
    static Look look(const std::optional<ProjectLive>& live, Date now);

    LitStatus();

    void setLive(const std::optional<ProjectLive>& live);
    const Gtk::Label& text() const { return text_; }
    Glyph glyph() const { return shown_.glyph; }

private:
    void refresh();

    std::optional<ProjectLive> live_;
    bool dressed_ = false;
    Look shown_;
    Gtk::Box glyphSlot_;
    Gtk::Label text_;
    Subscriptions tick_;
};

}  // namespace vesk
