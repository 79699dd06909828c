#include "app/shell/update_views.h"

#include "app/shell/front_window.h"
#include "core/base/lifetime.h"
#include "core/release/update_checker.h"
#include "core/toasts/toast_center.h"

namespace vesk::update_views {
namespace {

void present(UpdateChecker& updates, ToastCenter& toasts, const UpdateChecker::State& state, const Lifetime& life) {
    auto message = UpdateChecker::message(state);
    if (!message) return;
    using Kind = UpdateChecker::State::Kind;
    if (state.kind == Kind::available) {
        toasts.show(*message, ToastCenter::Kind::info, ToastCenter::Icon::symbol("arrow.down.circle"), "Download",
                    life.guard([&updates, page = state.offer.page] {
                        if (updates.openPage) updates.openPage(page);
                    }));
    } else if (state.kind == Kind::failed) {
        toasts.show(*message, ToastCenter::Kind::error, ToastCenter::Icon::symbol("exclamationmark.circle"));
    } else if (state.kind == Kind::upToDate) {
        toasts.show(*message, ToastCenter::Kind::info, ToastCenter::Icon::symbol("checkmark.circle"));
    }
}

}  // namespace

void bind(UpdateChecker& updates, FrontWindow& front, const Lifetime& life) {
    updates.openPage = life.guard([&front](const std::string& page) { front.frontWindowStep()->model->newTab(page); });
    updates.present = life.guard([&updates, &front, &life](const UpdateChecker::State& state, UpdateChecker::Trigger) {
        present(updates, front.frontToasts(), state, life);
    });
}

}  // namespace vesk::update_views
