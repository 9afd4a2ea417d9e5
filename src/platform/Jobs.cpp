#include "platform/Jobs.h"

#include <malloc.h>
#include <tbb/info.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace orvanta::platform {

namespace {

// The arenas live until the process ends: jobs still queued at exit only hold their own state. Both
// draw on the one set of worker threads; jobs that a thread is waiting for go first.
tbb::task_arena& workers(bool awaited) {
    static auto* arena = [] {
        // Blocks of up to 4 MiB come from the threads' own heaps rather than a mapping each, a heap is
        // made writable whole when it is made rather than a few pages at each growth, and heaps give
        // back memory in steps of 64 MiB: mapping, unmapping and changing mappings take the process's
        // one lock on them, which many workers allocating at once queue for. Pages are still taken
        // only as they are written.
        mallopt(M_MMAP_THRESHOLD, 4 << 20);
        mallopt(M_TOP_PAD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        return new tbb::task_arena(static_cast<int>(workerCount()), 0);
    }();
    static auto* awaitedArena =
        new tbb::task_arena(static_cast<int>(workerCount()), 0, tbb::task_arena::priority::high);
    return awaited ? *awaitedArena : *arena;
}

} // namespace

std::size_t workerCount() {
    static const std::size_t count =
        static_cast<std::size_t>(std::max(1, tbb::info::default_concurrency() - 1));
    return count;
}

struct Jobs::State {
    enum class Step : unsigned char { waiting, running, done, cancelled };

    std::function<void(std::size_t)> work;
    std::vector<Step> steps;
    std::vector<std::exception_ptr> errors;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t running = 0;
    bool cancelled = false;
    std::size_t firstWaiting = 0;   // no job before it is waiting
    std::deque<std::size_t> unseen; // done, not yet returned by next()

    // Takes job i for this thread when nobody has begun it.
    bool claim(std::unique_lock<std::mutex>&, std::size_t i) {
        if (cancelled || steps[i] != Step::waiting) {
            return false;
        }
        steps[i] = Step::running;
        ++running;
        return true;
    }

    // Runs a claimed job without the lock and marks it done.
    void run(std::unique_lock<std::mutex>& lock, std::size_t i, bool seen) {
        lock.unlock();
        std::exception_ptr error;
        try {
            work(i);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        errors[i] = std::move(error);
        steps[i] = Step::done;
        --running;
        if (!seen) {
            unseen.push_back(i);
        }
        changed.notify_all();
    }

    void rethrow(std::size_t i) {
        if (errors[i]) {
            std::rethrow_exception(errors[i]);
        }
    }
};

namespace {

// The jobs that have not gone yet, by number: a queued task holds only the number, so that tasks still
// queued when the process ends hold nothing of the program's.
struct Board {
    std::mutex lock;
    std::unordered_map<std::uint64_t, std::shared_ptr<Jobs::State>> jobs;
    std::uint64_t last = 0;

    static Board& shared() {
        static auto* board = new Board; // lives until the process ends, like the workers
        return *board;
    }

    std::shared_ptr<Jobs::State> find(std::uint64_t number) {
        const std::lock_guard guard(lock);
        const auto found = jobs.find(number);
        return found == jobs.end() ? nullptr : found->second;
    }
};

} // namespace

Jobs::Jobs(std::size_t count, std::function<void(std::size_t)> work, Order order)
    : state_(std::make_shared<State>()) {
    state_->work = std::move(work);
    state_->steps.assign(count, State::Step::waiting);
    state_->errors.resize(count);
    Board& board = Board::shared();
    {
        const std::lock_guard guard(board.lock);
        number_ = ++board.last;
        board.jobs.emplace(number_, state_);
    }
    // One task per job, queued in order; a task whose job another thread has taken, or whose jobs are
    // gone, does nothing.
    for (std::size_t i = 0; i < count; ++i) {
        workers(order == Order::awaited).enqueue([number = number_, i] {
            if (const std::shared_ptr<State> state = Board::shared().find(number)) {
                std::unique_lock lock(state->mutex);
                if (state->claim(lock, i)) {
                    state->run(lock, i, false);
                }
            }
        });
    }
}

Jobs::~Jobs() {
    cancel();
    Board& board = Board::shared();
    const std::lock_guard guard(board.lock);
    board.jobs.erase(number_);
}

std::size_t Jobs::size() const {
    return state_->steps.size();
}

bool Jobs::finish(std::size_t i) {
    State& state = *state_;
    std::unique_lock lock(state.mutex);
    if (state.claim(lock, i)) {
        state.run(lock, i, false);
    }
    state.changed.wait(lock, [&] { return state.steps[i] != State::Step::running; });
    if (state.steps[i] != State::Step::done) {
        return false;
    }
    state.rethrow(i);
    return true;
}

bool Jobs::done(std::size_t i) const {
    State& state = *state_;
    const std::lock_guard lock(state.mutex);
    return state.steps[i] == State::Step::done;
}

std::optional<std::size_t> Jobs::next() {
    State& state = *state_;
    std::unique_lock lock(state.mutex);
    while (true) {
        if (!state.unseen.empty()) {
            const std::size_t i = state.unseen.front();
            state.unseen.pop_front();
            state.rethrow(i);
            return i;
        }
        while (state.firstWaiting < state.steps.size() &&
               state.steps[state.firstWaiting] != State::Step::waiting) {
            ++state.firstWaiting;
        }
        if (state.firstWaiting < state.steps.size() && state.claim(lock, state.firstWaiting)) {
            const std::size_t i = state.firstWaiting;
            state.run(lock, i, true);
            state.rethrow(i);
            return i;
        }
        if (state.running == 0) {
            return std::nullopt;
        }
        state.changed.wait(lock);
    }
}

void Jobs::cancel() {
    State& state = *state_;
    std::unique_lock lock(state.mutex);
    state.cancelled = true;
    for (State::Step& step : state.steps) {
        if (step == State::Step::waiting) {
            step = State::Step::cancelled;
        }
    }
    state.changed.wait(lock, [&] { return state.running == 0; });
    state.changed.notify_all();
}

void parallelFor(std::size_t count, const std::function<void(std::size_t)>& work) {
    Jobs jobs(count, work, Jobs::Order::awaited);
    std::exception_ptr first;
    for (std::size_t i = 0; i < count; ++i) {
        try {
            jobs.finish(i);
        } catch (...) {
            if (!first) {
                first = std::current_exception();
            }
        }
    }
    if (first) {
        std::rethrow_exception(first);
    }
}

} // namespace orvanta::platform
