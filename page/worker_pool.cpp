// SPDX-License-Identifier: Apache-2.0
#include "page/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace pelmora::page {

namespace {

// The job word packs what a helper must check and change at once: the
// job's number (low 16 bits of its count), the helpers it still takes and
// the helpers inside its task. A helper joins by one exchange of the word,
// so the caller that closes the job and then sees no helper running knows
// that none can still join it.
constexpr uint32_t kRunningBits = 8, kOpenBits = 8;
constexpr uint32_t kMaxHelpers = (1u << kRunningBits) - 1;
constexpr uint32_t kRunningMask = kMaxHelpers;
constexpr uint32_t kOpenShift = kRunningBits, kOpenMask = ((1u << kOpenBits) - 1) << kOpenShift;
constexpr uint32_t kJobShift = kRunningBits + kOpenBits;

constexpr uint32_t JobWord(uint32_t job, uint32_t open) { return job << kJobShift | open << kOpenShift; }

}  // namespace

struct WorkerPool::State {
  std::mutex jobMutex;            // one job at a time
  std::atomic<uint32_t> jobs{0};  // counts the jobs; helpers sleep on it
  std::atomic<uint32_t> word{0};  // the current job (see JobWord)
  std::atomic<bool> stop{false};
  Task task = nullptr;  // written before the job's word, read after joining it
  void* argument = nullptr;
  std::vector<WorkerThread> threads;

  explicit State(int count) : threads(static_cast<size_t>(count)) {}

  static void Serve(void* self) {
    State& s = *static_cast<State*>(self);
    uint32_t seen = s.jobs.load(std::memory_order_acquire);
    for (;;) {
      uint32_t now;
      while ((now = s.jobs.load(std::memory_order_acquire)) == seen &&
             !s.stop.load(std::memory_order_acquire))
        s.jobs.wait(seen, std::memory_order_acquire);
      if (s.stop.load(std::memory_order_acquire)) return;
      seen = now;
      // Join the job woken for if it still takes a helper: a job that has
      // ended, or has all its helpers, is left alone.
      const uint32_t job = (now << kJobShift) >> kJobShift;
      uint32_t w = s.word.load(std::memory_order_acquire);
      bool joined = false;
      while (w >> kJobShift == job && (w & kOpenMask) != 0) {
        if (s.word.compare_exchange_weak(w, w - (1u << kOpenShift) + 1, std::memory_order_acq_rel)) {
          joined = true;
          break;
        }
      }
      if (!joined) continue;
      s.task(s.argument);
      if ((s.word.fetch_sub(1, std::memory_order_acq_rel) & kRunningMask) == 1) s.word.notify_all();
    }
  }
};

WorkerPool& WorkerPool::Shared() {
  static WorkerPool pool(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) - 1);
  return pool;
}

WorkerPool::WorkerPool(int threads)
    : state_(new (std::nothrow) State(std::clamp(threads, 0, static_cast<int>(kMaxHelpers)))) {
  if (!state_) return;
  // Threads that cannot be made leave their share to the others.
  for (WorkerThread& t : state_->threads) t.Start(&State::Serve, state_.get());
}

WorkerPool::~WorkerPool() {
  if (!state_) return;
  state_->stop.store(true, std::memory_order_release);
  state_->jobs.fetch_add(1, std::memory_order_release);
  state_->jobs.notify_all();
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
  const uint32_t open = static_cast<uint32_t>(std::min(helpers, static_cast<int>(s->threads.size())));
  s->task = task;
  s->argument = argument;
  const uint32_t number = s->jobs.load(std::memory_order_relaxed) + 1;
  s->word.store(JobWord(number, open), std::memory_order_release);
  s->jobs.store(number, std::memory_order_release);
  // Only as many sleepers as the job takes are woken, one at a time.
  for (uint32_t k = 0; k < open; ++k) s->jobs.notify_one();
  task(argument);
  // The work is shared out: helpers not yet in stay out of it.
  uint32_t w = s->word.load(std::memory_order_acquire);
  while (!s->word.compare_exchange_weak(w, w & ~kOpenMask, std::memory_order_acq_rel)) {
  }
  while ((w = s->word.load(std::memory_order_acquire)) & kRunningMask)
    s->word.wait(w, std::memory_order_acquire);
}

}  // namespace pelmora::page
