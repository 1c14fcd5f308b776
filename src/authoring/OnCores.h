#pragma once

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace lexivox::authoring {

// Calls `work(i)` for every i below `count`, on as many threads as the machine
// has cores (the calling thread one of them), each taking the next i as it
// finishes one. `work` must be safe to run on several threads at once; it
// writes its result to a slot of its own i.
template <typename Work> void onEveryCore(std::size_t count, const Work &work)
{
    const std::size_t threads = std::min<std::size_t>(count, std::size_t(std::max(1, QThread::idealThreadCount())));
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    const auto run = [&next, count, &work] {
        for (std::size_t i = next++; i < count; i = next++)
            work(i);
    };
    {
        // Joined at the end of this block, before `next` goes.
        std::vector<std::jthread> helpers;
        helpers.reserve(threads - 1);
        for (std::size_t t = 1; t < threads; ++t)
            helpers.emplace_back(run);
        run();
    }
}

} // namespace lexivox::authoring
