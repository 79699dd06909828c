#pragma once
// The Projects surface until the projects screen comes: a plain list of the library's projects,
// each opening its full-thread page.

#include <vector>

#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include "core/workspace/thread_context.h"

namespace vesk {

class ProjectsList : public Gtk::Box {
public:
    explicit ProjectsList(ThreadContext context);
    ~ProjectsList() override;

private:
    void stopObserving();
    void rebuild();

    ThreadContext context_;
    Gtk::Box rows_{Gtk::Orientation::VERTICAL, 2};
    std::vector<sigc::connection> observations_;
};

}  // namespace vesk
