#pragma once
// The layer over a normal window's page card: the full-thread page while the card shows Projects
// and the navigator names a page, the change review (when a view for it is installed) while one is
// open; otherwise empty and letting every click through. Leaving Projects closes the page; opening
// on the page the thread the panel shows closes the panel.

#include <functional>
#include <optional>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/stack.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/threads/threads_navigator.h"
#include "core/workspace/thread_context.h"
#include "ui/design/children.h"
#include "ui/threads/full_thread_view.h"

namespace vesk {

class ThreadsCardLayer : public Gtk::Box {
public:
    // The full review of one turn's changes; none until the change views install one.
    using ReviewView = std::function<Gtk::Widget*(const ThreadsNavigator::Review&, const ThreadContext&)>;

    explicit ThreadsCardLayer(ThreadContext context, ReviewView review = {}, FullThreadView::Clearance clearance = {});

    FullThreadView* page() const { return page_; }
    bool showsSomething() const { return page_ || review_; }

private:
    void stopObserving();
    void update();
    void surfaceChanged();
    void fullThreadChanged();
    // Cross-fades to what the layer shows now; what it showed before goes once the fade is done.
    void swapTo(Gtk::Widget& shown);
    void dropHidden();

    ThreadContext context_;
    ReviewView makeReview_;
    FullThreadView::Clearance clearance_;
    FullThreadView* page_ = nullptr;
    Gtk::Widget* review_ = nullptr;
    std::optional<ThreadsNavigator::Review> reviewShown_;
    Gtk::Stack stack_;
    Gtk::Box nothing_;
    Subscriptions observations_;
    children::Teardown teardown_{*this, [this] { stopObserving(); }};
};

}  // namespace vesk
