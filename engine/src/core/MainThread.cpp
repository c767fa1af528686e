/*
 * Collects tasks posted from any thread and runs them, in posting order, on the thread that calls
 * runPending.
 */
#include "engine/MainThread.h"

#include <mutex>
#include <vector>

namespace engine {
namespace {

struct Queue {
    std::mutex mutex;
    std::vector<std::function<void()>> tasks;
};

Queue& queue() {
    static Queue* q = new Queue();  // worker threads may post during exit
    return *q;
}

}  // namespace

void MainThreadQueue::post(std::function<void()> task) {
    // An empty function would throw when called.
    if (!task) return;
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.tasks.push_back(std::move(task));
}

void MainThreadQueue::runPending() {
    Queue& q = queue();
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        // Tasks run without the lock, so they may post more; those wait for the next call.
        tasks.swap(q.tasks);
    }
    for (auto& task : tasks) task();
}

std::size_t MainThreadQueue::getPendingCount() {
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    return q.tasks.size();
}

void MainThreadQueue::clear() {
    Queue& q = queue();
    // Declared outside the locked block, so captured objects are destroyed after unlocking and may
    // post without a deadlock.
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        tasks.swap(q.tasks);
    }
}

}  // namespace engine
