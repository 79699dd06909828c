#pragma once
// A store run on one serial worker of its own: work runs in order away from the main loop, and
// its outcome (the failure's description, empty on success) comes back on the main loop while
// its owner still lives.

#include <functional>
#include <memory>
#include <string>

#include "core/base/lifetime.h"
#include "core/base/serial_queue.h"

namespace vesk {

template <class Store>
class StoreWorker {
public:
    StoreWorker(std::unique_ptr<Store> store, std::string label) : store_(std::move(store)), queue_(std::move(label)) {}
    ~StoreWorker() { queue_.flush(); }

    void run(std::function<void(Store&)> work, Lifetime::Watch owner, std::function<void(const std::string&)> done) {
        Store* store = store_.get();
        queue_.async(
            [store, work = std::move(work)]() -> std::string {
                try {
                    work(*store);
                    return {};
                } catch (const std::exception& error) {
                    return error.what()[0] ? error.what() : "The file could not be written.";
                }
            },
            [owner, done = std::move(done)](std::string error) {
                if (!owner.isOver() && done) done(error);
            });
    }

    // Waits until the work queued so far has run.
    void flush() { queue_.flush(); }

private:
    std::unique_ptr<Store> store_;
    SerialQueue queue_;
};

}  // namespace vesk
