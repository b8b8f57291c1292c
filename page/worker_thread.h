// SPDX-License-Identifier: Apache-2.0
// A function run on a thread of its own, for the page files' work split by
// rows (the reduction, the compressed strips). The thread is made by the
// platform's file: worker_thread_posix.cpp or worker_thread_std.cpp.
#pragma once
#include <memory>

namespace pelmora::page {

class WorkerThread {
 public:
  using Task = void (*)(void* argument);

  WorkerThread();
  ~WorkerThread();  // joins
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Runs task(argument) on a new thread. False when no thread could be
  // started; the caller then does the work itself. The task must not throw.
  bool Start(Task task, void* argument);
  // Waits for the task to end; nothing when it was never started.
  void Join();

  struct Thread;  // the platform's thread and what it owns

 private:
  std::unique_ptr<Thread> thread_;
};

}  // namespace pelmora::page
