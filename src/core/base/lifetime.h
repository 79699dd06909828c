#pragma once
// The one guard for work that can run after its owner is gone (a posted job, an idle, a timeout, an
// async answer, a signal of a longer-lived object). The owner keeps a `Lifetime` member, declared
// last so it ends before the other members go, and hands out guarded callbacks:
//
//     main_loop::soon(life_, [this] { refresh(); });
//     model.changed().connect(life_.guard([this] { refresh(); }));
//
// A guarded callback does nothing once the owner's lifetime has ended (returning a default value
// where it must return one). Main thread only, like the models and views that own one.

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include <sigc++/connection.h>

namespace vesk {

class Lifetime {
public:
    Lifetime() : token_(std::make_shared<char>()) {}
    ~Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    // Ends it early (a widget's dispose, a model's shutdown); the destructor ends it too.
    void end() { token_.reset(); }
    // Ends the callbacks handed out so far and starts afresh: for an owner that lets go of its
    // models and may be given new ones.
    void renew() { token_ = std::make_shared<char>(); }
    bool isOver() const { return !token_; }

    template <class Work>
    auto guard(Work work) const {
        return watch().guard(std::move(work));
    }

    // `work`, run only while the token it was made with lives; callable as `work` is, also when const.
    template <class Work>
    class Guarded {
    public:
        Guarded(std::weak_ptr<const char> token, Work work) : token_(std::move(token)), work_(std::move(work)) {}

        template <class... Arguments, class Result = std::invoke_result_t<Work&, Arguments...>>
        Result operator()(Arguments&&... arguments) {
            return run<Result>(work_, std::forward<Arguments>(arguments)...);
        }
        template <class... Arguments, class Result = std::invoke_result_t<const Work&, Arguments...>>
        Result operator()(Arguments&&... arguments) const {
            return run<Result>(work_, std::forward<Arguments>(arguments)...);
        }

    private:
        template <class Result, class Target, class... Arguments>
        Result run(Target& work, Arguments&&... arguments) const {
            if (token_.expired()) {
                if constexpr (std::is_void_v<Result>) return;
                else return Result{};
            }
            return work(std::forward<Arguments>(arguments)...);
        }

        std::weak_ptr<const char> token_;
        Work work_;
    };

    // For work that checks partway through (after a call that may destroy the owner).
    // A default one is over from the start. Sub-objects keep their owner's to stop with it.
    class Watch {
    public:
        Watch() = default;
        bool isOver() const { return token_.expired(); }

        template <class Work>
        auto guard(Work work) const {
            return Guarded<Work>(token_, std::move(work));
        }

    private:
        friend class Lifetime;
        explicit Watch(std::weak_ptr<const char> token) : token_(std::move(token)) {}
        std::weak_ptr<const char> token_;
    };
    Watch watch() const { return Watch(token_); }

private:
    std::shared_ptr<const char> token_;
};

// Connections to signals of longer-lived objects, cut together when the holder goes (or earlier).
class Subscriptions {
public:
    Subscriptions() = default;
    ~Subscriptions() { cut(); }
    Subscriptions(const Subscriptions&) = delete;
    Subscriptions& operator=(const Subscriptions&) = delete;
    Subscriptions(Subscriptions&& other) noexcept : connections_(std::move(other.connections_)) { other.connections_.clear(); }
    // Cuts what it held, then holds the other's.
    Subscriptions& operator=(Subscriptions&& other) noexcept {
        if (this == &other) return *this;
        cut();
        connections_ = std::move(other.connections_);
        other.connections_.clear();
        return *this;
    }

    Subscriptions& operator+=(sigc::connection connection) {
        connections_.push_back(std::move(connection));
        return *this;
    }
    Subscriptions& operator+=(std::vector<sigc::connection> connections) {
        for (auto& connection : connections) connections_.push_back(std::move(connection));
        return *this;
    }
    bool empty() const { return connections_.empty(); }
    void cut() {
        for (auto& connection : connections_) connection.disconnect();
        connections_.clear();
    }

private:
    std::vector<sigc::connection> connections_;
};

}  // namespace vesk
