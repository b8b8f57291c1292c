#include "page/worker_pool.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace pelmora::page {

struct WorkerPool::State {
  std::mutex jobMutex;  // one job at a time
  std::mutex mutex;
  std::condition_variable wake, ended;
  uint64_t job = 0;  // counts the jobs, so that a thread takes part in each at most once
  Task task = nullptr;
  void* argument = nullptr;
  int openSlots = 0;  // helpers the job still takes
  int running = 0;    // helpers inside the task
  bool stop = false;
  std::vector<WorkerThread> threads;

  explicit State(int count) : threads(static_cast<size_t>(count)) {}

  static void Serve(void* self) {
    State& s = *static_cast<State*>(self);
    std::unique_lock<std::mutex> lock(s.mutex);
    uint64_t seen = s.job;
    for (;;) {
      s.wake.wait(lock, [&] { return s.stop || (s.job != seen && s.openSlots > 0); });
      if (s.stop) return;
      seen = s.job;
      --s.openSlots;
      ++s.running;
      const Task task = s.task;
      void* argument = s.argument;
      lock.unlock();
      task(argument);
      lock.lock();
      if (--s.running == 0) s.ended.notify_all();
    }
  }
};

WorkerPool& WorkerPool::Shared() {
  static WorkerPool pool(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) - 1);
  return pool;
}

WorkerPool::WorkerPool(int threads) : state_(new (std::nothrow) State(std::max(threads, 0))) {
  if (!state_) return;
  // Threads that cannot be made leave their share to the others.
  for (WorkerThread& t : state_->threads) t.Start(&State::Serve, state_.get());
}

WorkerPool::~WorkerPool() {
  if (!state_) return;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stop = true;
  }
  state_->wake.notify_all();
  for (WorkerThread& t : state_->threads) t.Join();
}

void WorkerPool::Run(Task task, void* argument, int helpers) {
  State* s = state_.get();
  if (!s || helpers <= 0 || s->threads.empty()) {
    task(argument);
    return;
  }
  const std::unique_lock<std::mutex> job(s->jobMutex, std::try_to_lock);
  if (!job.owns_lock()) {
    task(argument);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    s->task = task;
    s->argument = argument;
    s->openSlots = std::min(helpers, static_cast<int>(s->threads.size()));
    ++s->job;
  }
  s->wake.notify_all();
  task(argument);
  std::unique_lock<std::mutex> lock(s->mutex);
  s->openSlots = 0;  // the work is shared out: helpers still asleep stay out of it
  s->ended.wait(lock, [&] { return s->running == 0; });
}

}  // namespace pelmora::page
