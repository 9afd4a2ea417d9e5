// Parallel work of the whole program on one set of worker threads, one per core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta::platform {

// The number of worker threads every pass shares: the cores this process may run on, less the one that
// a caller waiting for its jobs keeps busy (at least one).
std::size_t workerCount();

// Independent jobs numbered from 0, started in that order on the shared workers, each run exactly once.
// A thread that needs a job takes part in the work: a job that nobody has begun runs on the thread that
// asks for it, so that no thread ever waits for work that is not being done (on one core too). Jobs of
// several passes at once take turns on the workers.
class Jobs {
public:
    // Jobs that a thread waits for as soon as they are made (the pieces of a larger job) go before those
    // made ahead of need.
    enum class Order { ahead, awaited };

    // work(i) does job i; what it throws is kept for finish.
    Jobs(std::size_t count, std::function<void(std::size_t)> work, Order order = Order::ahead);
    // Begins no further job and waits for those that are running.
    ~Jobs();
    Jobs(const Jobs&) = delete;
    Jobs& operator=(const Jobs&) = delete;

    std::size_t size() const;

    // Returns once job i is done, running it here when nobody has begun it, and rethrows what it threw.
    // False when it was cancelled before it began.
    bool finish(std::size_t i);
    // Whether job i is done; never waits.
    bool done(std::size_t i) const;
    // A job that is done and was not returned before, in any order; when none is, the first one nobody
    // has begun runs here. None once every job that will be done was returned. Rethrows what it threw.
    std::optional<std::size_t> next();
    // Begins no further job and returns once those that are running are done.
    void cancel();

    struct State;

private:
    std::shared_ptr<State> state_;
    std::uint64_t number_ = 0;
};

// Runs work(i) for every i below count on the shared workers and this thread, before jobs made ahead;
// returns once all are done and rethrows the first exception (by index) that one threw.
void parallelFor(std::size_t count, const std::function<void(std::size_t)>& work);

} // namespace orvanta::platform
