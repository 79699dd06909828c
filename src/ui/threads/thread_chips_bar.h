#pragma once
// The strip over the threads panel: one chip per thread worth switching to (a click selects it),
// the chips that do not fit in a "N more" menu grouped by name, the shown thread's "More" menu and
// the button that closes the panel. Refits when its width changes.

#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "core/threadsscreen/thread_chips.h"
#include "core/workspace/thread_context.h"
#include "ui/design/children.h"

namespace vesk {

class ThreadChipsBarView : public Gtk::Box {
public:
    explicit ThreadChipsBarView(ThreadContext context);

    // All chips in the hub's order, the shown thread's id, and the thread the "More" menu acts on.
    void show(std::vector<ThreadChipsBar::Chip> chips, std::optional<std::string> selected,
              std::optional<AgentThread> shown);

    // The width of a chip's name in its font.
    double textWidth(const std::string& text);
    const std::vector<ThreadChipsBar::Chip>& shownChips() const { return shownChips_; }
    // Room kept clear at the bar's end for window controls drawn over it.
    void setTrailingInset(int points);
    int trailingInset() const { return trailingInset_; }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void rebuild();
    Gtk::Widget* chipView(const ThreadChipsBar::Chip& chip);
    Gtk::Widget* overflowMenu(const std::vector<ThreadChipsBar::Group>& groups, std::size_t count);

    ThreadContext context_;
    std::vector<ThreadChipsBar::Chip> chips_;
    std::vector<ThreadChipsBar::Chip> shownChips_;
    std::optional<std::string> selected_;
    std::optional<AgentThread> shown_;
    int builtWidth_ = -1;
    int trailingInset_ = 0;
    sigc::connection refit_;
    children::Teardown teardown_{*this, [this] { refit_.disconnect(); }};
};

}  // namespace vesk
