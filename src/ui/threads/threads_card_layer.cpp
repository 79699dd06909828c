/*
 * Mirrors the browser's surface and the navigator's state into a stack that cross-fades. The
 * observers all end in update(), which settles page_ and review_ and then lets swapTo() show the
 * review, else the page, else an empty box. A widget that loses its pointer stays in the stack
 * while it fades, and dropHidden() removes it afterwards. Those two pointers therefore decide what
 * survives.
 */
#include "ui/threads/threads_card_layer.h"

#include "core/browser/browser_model.h"
#include "core/threads/agent_hub.h"
#include "core/threads/threads_navigator.h"
#include "core/workspace/threads_workspace.h"
#include "ui/design/children.h"
#include "ui/design/design_system.h"
#include "ui/design/metrics.h"
#include "ui/threads/full_thread_view.h"
#include "ui/threads/thread_widgets.h"

namespace vesk {

ThreadsCardLayer::ThreadsCardLayer(ThreadContext context, ReviewView review, FullThreadView::Clearance clearance)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), context_(std::move(context)), makeReview_(std::move(review)),
      clearance_(std::move(clearance)) {
    add_css_class("vesk-threads-layer");
    set_hexpand(true);
    set_vexpand(true);
    stack_.set_hexpand(true);
    stack_.set_vexpand(true);
    stack_.set_transition_type(Gtk::StackTransitionType::CROSSFADE);
    // The empty box stays in the stack for good, so there is something to fade to when a page or
    // review closes.
    stack_.add(nothing_);
    // The property changes at the start of a fade as well as at its end; only the end may drop
    // widgets.
    stack_.property_transition_running().signal_changed().connect([this] {
        if (!stack_.get_transition_running()) dropHidden();
    });
    append(stack_);
    // The two change handlers use both pointers without testing them, so they are connected only
    // when both exist.
    if (context_.workspace && context_.browser) {
        ThreadsNavigator& navigator = context_.workspace->threadsNavigator();
        observations_ += context_.browser->surface.observe([this] { surfaceChanged(); });
        observations_ += navigator.fullThread.observe([this] { fullThreadChanged(); });
        observations_ += navigator.review.observe([this] { update(); });
    }
    update();
}

// The observers capture this layer, so they have to be cut before the members they use are gone.
void ThreadsCardLayer::stopObserving() {
    observations_.cut();
}

void ThreadsCardLayer::swapTo(Gtk::Widget& shown) {
    if (stack_.get_visible_child() == &shown) return;
    const VeskAnimation& swap = VeskMotion::chosen(VeskMotion::swap, DesignSystem::shared().reduceMotion());
    // The duration is in seconds and GTK wants milliseconds, so 0.2 becomes 200.
    stack_.set_transition_duration(static_cast<unsigned>(swap.duration * 1000));
    stack_.set_visible_child(shown);
    // When no fade starts, the end-of-fade signal never comes, so the old widgets are dropped
    // here.
    if (!stack_.get_transition_running()) dropHidden();
}

// The page stays under an open review; anything else no longer shown goes.
void ThreadsCardLayer::dropHidden() {
    for (Gtk::Widget* child = stack_.get_first_child(); child;) {
        // Read before the removal, which unlinks the child and may destroy it.
        Gtk::Widget* next = child->get_next_sibling();
        if (child != &nothing_ && child != page_ && child != review_) stack_.remove(*child);
        child = next;
    }
}

void ThreadsCardLayer::surfaceChanged() {
    // Clearing the target can itself run update() through its observer. The call below is still
    // needed when there was no target to clear, and repeating it changes nothing.
    if (context_.browser->surface.get() != BrowserSurface::projects)
        context_.workspace->threadsNavigator().fullThread.set(std::nullopt);
    update();
}

void ThreadsCardLayer::fullThreadChanged() {
    const auto& target = context_.workspace->threadsNavigator().fullThread.get();
    BrowserModel& browser = *context_.browser;
    // Compares with the hub's actual selection, not with the newest thread that the panel falls
    // back to. With nothing selected the panel stays open.
    if (browser.surface.get() == BrowserSurface::projects && target && target->threadID && browser.threadsPanelVisible.get() &&
        context_.workspace->hub().selectedThreadID.get() == target->threadID) {
        browser.threadsPanelVisible.set(false);
    }
    update();
}

void ThreadsCardLayer::update() {
    if (!context_.workspace || !context_.browser) {
        set_can_target(false);
        return;
    }
    ThreadsNavigator& navigator = context_.workspace->threadsNavigator();
    const auto& target = navigator.fullThread.get();
    bool showsPage = context_.browser->surface.get() == BrowserSurface::projects && target;
    // An open page is pointed at the new target in place, so moving between threads does not fade.
    // If a page is reopened while the old one is still fading out, a new one is made.
    if (showsPage && page_) {
        page_->setTarget(*target);
    } else if (showsPage) {
        page_ = Gtk::make_managed<FullThreadView>(*target, context_, clearance_);
        stack_.add(*page_);
    } else {
        page_ = nullptr;  // fades out, then goes
    }
    // The review is rebuilt only when its value changes, not on each update. Without a factory, or
    // when it returns null, the page or the empty box shows instead.
    if (navigator.review.get() != reviewShown_) {
        reviewShown_ = navigator.review.get();
        review_ = reviewShown_ && makeReview_ ? makeReview_(*reviewShown_, context_) : nullptr;
        if (review_) stack_.add(*review_);
    }
    swapTo(review_ ? *review_ : page_ ? static_cast<Gtk::Widget&>(*page_) : static_cast<Gtk::Widget&>(nothing_));
    // Comes after both pointers are settled, since it reads them. Without it the empty layer would
    // swallow clicks meant for the card below.
    set_can_target(showsSomething());
}

}  // namespace vesk
