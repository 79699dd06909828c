#include "ui/threads/threads_card_layer.h"

#include "core/browser/browser_model.h"
#include "core/workspace/workspace_model.h"
#include "ui/design/children.h"
#include "ui/threads/full_thread_view.h"
#include "ui/threads/thread_widgets.h"

namespace vesk {

ThreadsCardLayer::ThreadsCardLayer(ThreadContext context, ReviewView review, FullThreadView::Clearance clearance)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), context_(std::move(context)), makeReview_(std::move(review)),
      clearance_(std::move(clearance)) {
    add_css_class("vesk-threads-layer");
    children::releaseOnDestroy(*this, [this] { stopObserving(); });
    set_hexpand(true);
    set_vexpand(true);
    if (context_.workspace && context_.browser) {
        ThreadsNavigator& navigator = context_.workspace->threadsUI;
        observations_ += context_.browser->surface.observe([this] { surfaceChanged(); });
        observations_ += navigator.fullThread.observe([this] { fullThreadChanged(); });
        observations_ += navigator.review.observe([this] { update(); });
    }
    update();
}

ThreadsCardLayer::~ThreadsCardLayer() { stopObserving(); }

void ThreadsCardLayer::stopObserving() {
    observations_.cut();
}

void ThreadsCardLayer::surfaceChanged() {
    if (context_.browser->surface.get() != BrowserSurface::projects) context_.workspace->threadsUI.fullThread.set(std::nullopt);
    update();
}

void ThreadsCardLayer::fullThreadChanged() {
    const auto& target = context_.workspace->threadsUI.fullThread.get();
    BrowserModel& browser = *context_.browser;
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
    ThreadsNavigator& navigator = context_.workspace->threadsUI;
    const auto& target = navigator.fullThread.get();
    bool showsPage = context_.browser->surface.get() == BrowserSurface::projects && target;
    if (showsPage && page_) {
        page_->setTarget(*target);
    } else if (showsPage) {
        page_ = Gtk::make_managed<FullThreadView>(*target, context_, clearance_);
        prepend(*page_);
    } else if (page_) {
        remove(*page_);
        page_ = nullptr;
    }
    if (review_) {
        remove(*review_);
        review_ = nullptr;
    }
    if (navigator.review.get() && makeReview_) {
        review_ = makeReview_(*navigator.review.get(), context_);
        if (review_) {
            if (page_) page_->set_visible(false);
            append(*review_);
        }
    }
    if (page_) page_->set_visible(!review_);
    set_can_target(showsSomething());
}

}  // namespace vesk
