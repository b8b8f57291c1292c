// SPDX-License-Identifier: Apache-2.0
// Worker threads on small stacks of their own. A stack that the thread
// library made is handed back to the system page by page when its thread
// ends, which stalls every processor of the process each time; the row work
// needs little stack.
#include <pthread.h>

#include <new>

#include "page/worker_thread.h"

namespace pelmora::page {

struct WorkerThread::Thread {
  static constexpr size_t kStackBytes = 96 * 1024;  // below the size that malloc maps on its own
  pthread_t handle{};
  bool started = false;
  Task task = nullptr;
  void* argument = nullptr;
  std::unique_ptr<unsigned char[]> stack;  // outlives the thread: joined before it is freed

  static void* Run(void* self) {
    auto* t = static_cast<Thread*>(self);
    t->task(t->argument);
    return nullptr;
  }
};

WorkerThread::WorkerThread() = default;
WorkerThread::~WorkerThread() { Join(); }

bool WorkerThread::Start(Task task, void* argument) {
  Join();
  if (!thread_) thread_.reset(new (std::nothrow) Thread);
  if (!thread_) return false;
  Thread& t = *thread_;
  if (!t.stack) t.stack.reset(new (std::nothrow) unsigned char[Thread::kStackBytes]);
  if (!t.stack) return false;
  t.task = task;
  t.argument = argument;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  t.started = pthread_attr_setstack(&attr, t.stack.get(), Thread::kStackBytes) == 0 &&
              pthread_create(&t.handle, &attr, &Thread::Run, &t) == 0;
  pthread_attr_destroy(&attr);
  return t.started;
}

void WorkerThread::Join() {
  if (!thread_ || !thread_->started) return;
  pthread_join(thread_->handle, nullptr);
  thread_->started = false;
}

}  // namespace pelmora::page
