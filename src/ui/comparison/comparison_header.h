#pragma once
// What the threads panel shows above a comparison thread: the compared pages as a stack of
// overlapping favicons (each one scrolls its column in), how many pages and when they were
// compared, and the comparison's subject as the title. `ComparisonHeaderSlot` feeds it the model's
// activity and turns a favicon pick into the model's column request.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "core/base/dates.h"
#include "core/base/lifetime.h"
#include "core/comparison/tab_comparison_model.h"
#include "core/threads/agent_thread.h"
#include "core/threads/comparison_record.h"
#include "core/wording/calendar.h"
#include "core/workspace/thread_context.h"
#include "ui/design/children.h"
#include "ui/design/fixed_size.h"
#include "ui/design/vesk_color.h"

namespace vesk {

class BrowserModel;

// Up to three favicons, each 6 pt right of the one before and drawn under it, each ringed in the
// surface colour. With `select` they are buttons that call it with their position.
class StackedFavicons : public FixedSize {
public:
    StackedFavicons(const std::vector<std::string>& urls, double size, VeskColor surface,
                    const std::shared_ptr<BrowserModel>& browser, std::function<void(int)> select = {});

    static constexpr std::size_t kShown = 3;
    static constexpr double kStep = 6;
    // The favicon at a position (its button when it has one).
    Gtk::Widget* favicon(int position) const;
    int count() const { return static_cast<int>(icons_.size()); }

    // The host of an address, or the whole text when it has none.
    static std::string host(const std::string& url);

protected:
    int length(Gtk::Orientation orientation) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    double size_;
    VeskColor surface_;
    std::vector<Gtk::Widget*> icons_;  // in position order; the first is the last child, drawn on top
    children::Teardown teardown_{*this};
};

class ComparisonHeader : public Gtk::Box {
public:
    struct Inputs {
        AgentThread thread;
        Comparison comparison;
        bool working = false;
    };

    ComparisonHeader(ThreadContext context, Inputs inputs, std::function<void(int)> reveal);

    void update(Inputs inputs);
    std::string metaText() const { return meta_.get_text(); }
    std::string titleText() const { return title_.get_text(); }
    StackedFavicons* favicons() const { return favicons_; }
    bool showsGlyph() const { return glyph_ != nullptr; }

    // "4 pages · Compared 5 min ago"; only the page count while working or before the first table.
    static std::string meta(const Comparison& comparison, bool working, Date now, const Calendar& calendar);

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void build();
    void updateMeta();
    void placeGlyph();
    void release();

    ThreadContext context_;
    Inputs inputs_;
    std::function<void(int)> reveal_;
    Gtk::Box first_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Box second_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Label meta_;
    Gtk::Label title_;
    StackedFavicons* favicons_ = nullptr;
    Gtk::Widget* glyph_ = nullptr;
    Subscriptions clock_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

// The panel's header for a comparison thread: working while the model reads its pages; a picked
// favicon asks the thread's table to scroll that column in.
class ComparisonHeaderSlot : public Gtk::Box {
public:
    ComparisonHeaderSlot(ThreadContext context, const AgentThread& thread, TabComparisonModel& model);

    void setThread(const AgentThread& thread);
    ComparisonHeader& header() { return *header_; }

private:
    ComparisonHeader::Inputs inputs() const;
    void release();
    // The model lives in the workspace; a slot that outlives it leaves the model alone.
    bool modelGone() const { return workspaceAlive_.isOver(); }

    ThreadContext context_;
    AgentThread thread_;
    TabComparisonModel& model_;
    Lifetime::Watch workspaceAlive_;
    ComparisonHeader* header_ = nullptr;
    Subscriptions activity_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk
