#pragma once
// The shared pool for blocking file and process work ("Vesk.projects.io"). Jobs run concurrently
// on worker threads, never on the main loop; a job must not throw.

#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/base/main_loop.h"

namespace vesk {

class BackgroundIO {
public:
    // Runs `job` on a pool thread.
    static void submit(std::function<void()> job);

    // Runs `work` on a pool thread and hands its result to `done` on the main loop.
    template <class Work, class Done>
    static void run(Work work, Done done) {
        submit([work = std::move(work), done = std::move(done)]() mutable {
            auto result = std::make_shared<std::invoke_result_t<Work&>>(work());
            main_loop::post([done = std::move(done), result]() mutable { done(std::move(*result)); });
        });
    }

    // Runs `work` on a pool thread; the future holds its result. For callers off the main loop.
    template <class Work>
    static auto async(Work work) -> std::future<std::invoke_result_t<Work&>> {
        auto task = std::make_shared<std::packaged_task<std::invoke_result_t<Work&>()>>(std::move(work));
        auto future = task->get_future();
        submit([task] { (*task)(); });
        return future;
    }
};

}  // namespace vesk
