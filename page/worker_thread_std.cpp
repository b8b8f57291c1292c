// SPDX-License-Identifier: Apache-2.0
// Worker threads of the standard library, where the platform's own
// threads are not used.
#include <new>
#include <system_error>
#include <thread>

#include "page/worker_thread.h"

namespace pelmora::page {

struct WorkerThread::Thread {
  std::thread handle;
};

WorkerThread::WorkerThread() = default;
WorkerThread::~WorkerThread() { Join(); }

bool WorkerThread::Start(Task task, void* argument) {
  Join();
  if (!thread_) thread_.reset(new (std::nothrow) Thread);
  if (!thread_) return false;
  try {
    thread_->handle = std::thread(task, argument);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void WorkerThread::Join() {
  if (thread_ && thread_->handle.joinable()) thread_->handle.join();
}

}  // namespace pelmora::page
