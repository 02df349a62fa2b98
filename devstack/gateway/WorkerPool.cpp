#include "devstack/gateway/WorkerPool.h"

#include <system_error>

namespace velmora::standin {

WorkerPool::WorkerPool(std::size_t maxWorkers) : maxWorkers_(maxWorkers) {}

WorkerPool::~WorkerPool()
{
    shutdown();
}

void WorkerPool::enqueue(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        // A woken worker counts as idle until it takes its job, so compare with every queued job.
        if (!stopping_ && jobs_.size() > idleWorkers_ && workers_.size() < maxWorkers_) {
            try {
                workers_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                // Out of threads: the job waits for a worker that is there or a later one.
            }
        }
    }
    wake_.notify_one();
}

void WorkerPool::shutdown()
{
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        workers.swap(workers_);
    }
    wake_.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

void WorkerPool::work()
{
    std::unique_lock lock(mutex_);
    while (true) {
        ++idleWorkers_;
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        --idleWorkers_;
        if (jobs_.empty())
            return;
        const std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

} // namespace velmora::standin
