#pragma once
// An observable value: views and other models subscribe to `changed`.

#include <concepts>
#include <utility>
#include <vector>

#include <sigc++/connection.h>
#include <sigc++/signal.h>

namespace vesk {

template <class T>
class Published {
public:
    Published() = default;
    explicit Published(T initial) : value_(std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return value_; }
    const T& operator()() const { return value_; }

    // Emits `changed` only when the value differs (for comparable types).
    void set(T next) {
        if constexpr (std::equality_comparable<T>) {
            if (next == value_) return;
        }
        value_ = std::move(next);
        changed_.emit();
    }

    // Edits the value in place and always emits.
    template <class Edit>
    void update(Edit&& edit) {
        edit(value_);
        changed_.emit();
    }

    sigc::signal<void()>& changed() { return changed_; }

    sigc::connection observe(sigc::slot<void()> slot) { return changed_.connect(std::move(slot)); }

private:
    T value_{};
    sigc::signal<void()> changed_;
};

// Calls `slot` when any of `values` changes: one connection each, to be held together.
template <class... Values>
std::vector<sigc::connection> observeAll(const sigc::slot<void()>& slot, Values&... values) {
    return {values.observe(slot)...};
}

}  // namespace vesk
