/*
 * Makes each change view as a managed widget, which the container it is added to then owns, with a
 * context built afresh from the thread's for every call.
 */
#include "ui/changes/change_views.h"

#include "ui/changes/change_review.h"
#include "ui/changes/change_set_view.h"

namespace vesk::change_views {

Gtk::Widget* card(const ChangeSet& set, const std::string& turnID, const std::string& threadID,
                  const ThreadContext& context) {
    return Gtk::make_managed<ChangeSetView>(set, turnID, threadID, ChangeViewContext::of(context));
}

Gtk::Widget* review(const ThreadsNavigator::Review& review, const ThreadContext& context) {
    return Gtk::make_managed<ChangeReview>(review, ChangeViewContext::of(context));
}

}  // namespace vesk::change_views
