#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/widget.h>

#include "core/base/geometry.h"
#include "core/projectmap/map_motion.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"
#include "ui/projectmap/wash_fades.h"

namespace vesk {

// Motion on the map, on the monotonic clock in seconds: nodes moving to new places, rising, tilting
// and fading; the areas' names and washes easing in and out. The map asks it where and how a node is
// drawn at a time; while anything moves it ticks on the map's frames and hands each frame to its Host.
class MapContentMotion {
public:
    class Host {
    public:
        // A frame while something moves: the nodes' and names' opacities set again, laid out again,
        // and drawn again when `redraw`.
        virtual void frame(double now, bool redraw) = 0;
        // What moved is at rest.
        virtual void settled() = 0;

    protected:
        ~Host() = default;
    };

    // A node on its way to a new place: from where it was drawn, with its animation and delay.
    struct Move {
        Rect from, to;
        double start = 0, delay = 0;
        VeskAnimation animation;
        bool done(double now) const { return now - start - delay >= animation.settlingTime(); }
        Rect at(double now) const {
            return map_motion::between(from, to, animation.progress(std::max(0.0, now - start - delay)));
        }
    };
    // How a node reaches a new place: carried (at once), springing back after a refused drop, or in
    // a wave out of its area's middle `tidyDelay` late while a new arrangement is applied; else landing.
    // The route's best project rises on a spring of its own.
    struct Way {
        bool dragged = false, returning = false, best = false;
        double tidyDelay = 0;
    };
    // Where a node is drawn: its place on the way, how far it has risen (1 is risen) and how far it
    // is carried, tilting and growing a little (1 is carried).
    struct Placed {
        Rect rect;
        double lift = 0, tilt = 0;
    };
    // A name whose area went, fading out where it was.
    struct LeavingName {
        Gtk::Box* label = nullptr;
        Rect box;
        VeskFade fade;
    };

    // Ticks on `widget`'s frames.
    MapContentMotion(Gtk::Widget& widget, Host& host) : widget_(widget), host_(host) {}

    void setArranging(bool arranging) { arranging_ = arranging; }
    bool arranging() const { return arranging_; }
    // Frames run until what moved, rose or faded is drawn at rest.
    bool moving() const { return tick_.running() || nodesMoving(); }
    // Whether a node is on its way to a new place.
    bool nodesMoving() const;

    // Where a node on its way to `target` is drawn at `now`; under reduced motion it moves, rises
    // and is picked up at once, and does not tilt.
    Placed place(const std::string& id, Rect target, Way way, double now);
    // The node's opacity at `now`, easing to each new value: quickly while `finding`, else with the swap.
    double fade(const std::string& id, double opacity, bool finding, double now);
    std::optional<double> opacity(const std::string& id, double now) const;
    // A node that went: what was kept of its motion goes too.
    void forget(const std::string& id);

    // Names there with the first areas shown are simply shown; later ones ease in.
    void areasShown() { namesShown_ = true; }
    // An area's name eases in with the swap 0.18 s late and out the same way; a find dims it in 0.15 s.
    double fadeName(const std::string& id, double opacity, bool fresh, double now);
    std::optional<double> nameLevel(const std::string& id, double now) const;
    void namePlaced(const std::string& id, Rect box) { nameBoxes_[id] = box; }
    // A name whose area went stays where it was placed while it fades out, taking no input; let go at once
    // when it was never placed or nothing is left to fade. It is unparented once faded.
    void nameLeaves(const std::string& id, Gtk::Box* label, double now);
    const std::vector<LeavingName>& leavingNames() const { return leavingNames_; }

    // Each area's wash eases to what is wanted (WashFades).
    void wantWashes(const std::map<std::string, WashFades::Wanted>& wanted, double now);
    const WashFades& washes() const { return washes_; }

    // Stops the frames and lets go of every node, name and wash.
    void clear();

private:
    struct Node {
        std::optional<Rect> target, drawn;  // where the scene put it and where it was drawn, last allocated
        std::optional<Move> move;
        std::optional<VeskFade> lift, opacity, tilt;
    };
    // The node's state, made on first use; nodes placed in id order are each found in one step.
    Node& node(const std::string& id);
    Rect moved(Node& node, Rect target, Way way, double now);
    double lift(Node& node, bool best, double now);
    double tilt(Node& node, bool dragged, double now);
    bool animating(double now) const;
    bool washing(double now) const;
    void dropFaded(double now);
    // Frames while nodes move, lift or fade.
    void watch();
    bool step();

    Gtk::Widget& widget_;
    Host& host_;
    std::map<std::string, Node> nodes_;
    std::map<std::string, Node>::iterator placed_ = nodes_.end();  // the node placed last
    std::map<std::string, VeskFade> nameFades_;
    std::map<std::string, Rect> nameBoxes_;  // where each name was placed last
    std::vector<LeavingName> leavingNames_;
    WashFades washes_;
    bool namesShown_ = false;
    bool arranging_ = false;
    bool settling_ = false;
    FrameTick tick_;
};

}  // namespace vesk
