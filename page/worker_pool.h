// SPDX-License-Identifier: Apache-2.0
// Threads kept for the row work of the page files (the reduction, the
// compressed strips). They sleep between jobs and are woken for the next:
// a thread woken from sleep runs at once even on a busy machine, where a
// newly made one waits its turn behind everything else.
#pragma once
#include <memory>

#include "page/worker_thread.h"

namespace pelmora::page {

class WorkerPool {
 public:
  using Task = WorkerThread::Task;

  // The process's pool: one thread a processor but one, made on first use.
  static WorkerPool& Shared();

  explicit WorkerPool(int threads);
  ~WorkerPool();  // wakes and joins the threads
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs task(argument) on the calling thread and on up to helpers pool
  // threads at once, and returns when every run has ended. The task shares
  // out its work itself (see the callers' chunk counters) and must not throw;
  // a helper that wakes after the caller's run found the work done is not
  // waited for. While another thread's job is running, the caller runs the
  // task alone.
  void Run(Task task, void* argument, int helpers);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace pelmora::page
