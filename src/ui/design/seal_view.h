#pragma once
// The seal of a project, page or thread: a rounded square in its pigment with a monogram, sheen,
// edge and top highlight, and the marks of its agent's state around it (`SealMarks`, which the
// agent marks share).

#include <cairo.h>
#include <memory>
#include <string>

#include <gtkmm/widget.h>

#include "core/base/lifetime.h"
#include "core/records/task_tone.h"
#include "core/seals/seal_pigment.h"
#include "ui/design/activity_ring.h"
#include "ui/design/fixed_size.h"
#include "ui/design/frame_tick.h"
#include "ui/design/vesk_color.h"

namespace vesk {

enum class SealState { plain, running, quiet, needsYou, done, failed };

// The seal of a task's tone; a stopped task has no mark.
SealState sealStateOf(TaskTone tone);

namespace seal_view {

double cornerRadius(double size);
double monogramSize(double size, int characters);

struct Options {
    std::string monogram;
    double size = 22;
    SealState state = SealState::plain;
    bool onWall = false;
    VeskColor surface{VeskColor::Token::paper};
};

// Draws the seal's square at (0, 0) without state marks.
void draw(cairo_t* cairo, SealPigment pigment, const Options& options);
// The square as `draw` makes it, kept as a texture `pixelsPerPoint` pixels a point, its side the size
// rounded up to whole points.
GdkTexture* faceTexture(SealPigment pigment, const Options& options, double pixelsPerPoint);

}  // namespace seal_view

// The state marks around a square of `size` at its host's origin: the wall backing, the activity
// ring behind, the needs-you dot and the done or failed badge in front. Marks come and go with
// their transitions (fades only under reduced motion). The host forwards allocation and drawing.
class SealMarks {
public:
    struct Options {
        double size = 22;
        bool onWall = false;
        VeskColor surface{VeskColor::Token::paper};
        bool badgeOnTop = false;
    };
    SealMarks(Gtk::Widget& host, Options options, SealState state);
    ~SealMarks();
    SealMarks(const SealMarks&) = delete;
    SealMarks& operator=(const SealMarks&) = delete;

    void setState(SealState state);
    void setFlickerToken(int token);
    SealState state() const { return state_; }
    ActivityRing* ring() const { return ring_.get(); }
    bool transitioning() const;

    void allocate();
    void snapshotBehind(const Glib::RefPtr<Gtk::Snapshot>& snapshot);
    void snapshotFront(const Glib::RefPtr<Gtk::Snapshot>& snapshot);

    // How far a mark has come in (1) or gone (0) `t` seconds after a change, and its scale.
    struct Presence {
        double opacity = 1, scale = 1;
    };
    enum class Mark { ring, dot, badge };
    static Presence presence(Mark mark, bool entering, double t, bool reduceMotion);

private:
    static bool hasRing(SealState state) { return state == SealState::running || state == SealState::quiet; }
    // A mark drawn over the face: the calling dot, or the done or failed badge.
    static bool hasMark(SealState state) {
        return state == SealState::needsYou || state == SealState::done || state == SealState::failed;
    }
    void drawDot(cairo_t* cairo, const VeskAppearance& look, Presence presence) const;
    void drawBadge(cairo_t* cairo, bool failed, const VeskAppearance& look, Presence presence) const;
    double sinceChange() const;
    void release();

    Gtk::Widget& host_;
    Options options_;
    SealState state_, previous_ = SealState::plain;
    double changedAt_ = -1;
    int token_ = 0;
    std::unique_ptr<ActivityRing> ring_;
    FrameTick tick_;
    Subscriptions hostDestroyed_;
};

// A square face of a fixed size with the state marks of a seal around it: the marks behind, the
// face's texture, then the marks in front.
class MarkedFace : public FixedSize {
public:
    void setState(SealState state) { marks_.setState(state); }
    void setFlickerToken(int token) { marks_.setFlickerToken(token); }
    const SealMarks& marks() const { return marks_; }

protected:
    MarkedFace(SealMarks::Options options, SealState state, int flickerToken);

    // The face, drawn over the square of the marks' size rounded up to whole points.
    virtual GdkTexture* face() const = 0;

    int length(Gtk::Orientation orientation) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    int side_;
    SealMarks marks_;
};

class Seal : public MarkedFace {
public:
    Seal(SealPigment pigment, seal_view::Options options, int flickerToken = 0);

    SealPigment pigment() const { return pigment_; }
    const std::string& monogram() const { return options_.monogram; }

protected:
    GdkTexture* face() const override;

private:
    SealPigment pigment_;
    seal_view::Options options_;
};

}  // namespace vesk
