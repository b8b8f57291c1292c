// SPDX-License-Identifier: Apache-2.0
#include "archive/read_ahead.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace pelmora {

namespace {
constexpr size_t kNone = static_cast<size_t>(-1);
}

ReadAheadPool::ReadAheadPool(int helpers) : helpers_(std::max(helpers, 0)) { done_.fill(kNone); }

ReadAheadPool::~ReadAheadPool() {
  End();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  claimable_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void ReadAheadPool::Begin(size_t count, Work work) {
  End();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work_ = std::move(work);
    count_ = count;
    chunks_ = (count + kChunk - 1) / kChunk;
    next_ = consumed_ = 0;
    done_.fill(kNone);
    known_ = kNone;
    cancelled_.store(false, std::memory_order_relaxed);
  }
  // Threads come with the first job that has more than one chunk, and stay.
  while (chunks_ > 1 && static_cast<int>(threads_.size()) < helpers_) {
    try {
      threads_.emplace_back(&ReadAheadPool::Run, this);
    } catch (const std::system_error&) {
      break;  // no thread to spare: fewer helpers, or the consumer alone
    }
  }
  claimable_.notify_all();
}

void ReadAheadPool::End() {
  std::unique_lock<std::mutex> lock(mutex_);
  cancelled_.store(true, std::memory_order_relaxed);
  chunks_ = 0;  // nothing more to claim
  progress_.wait(lock, [this] { return busy_ == 0; });
  work_ = nullptr;
  count_ = 0;
}

void ReadAheadPool::WorkNext(std::unique_lock<std::mutex>& lock) {
  const size_t chunk = next_++;
  ++busy_;
  const size_t begin = chunk * kChunk, end = std::min(count_, begin + kChunk);
  lock.unlock();
  work_(begin, end);  // work_ stays while busy_ counts this chunk
  lock.lock();
  done_[chunk % kChunks] = chunk;
  --busy_;
  progress_.notify_all();
}

void ReadAheadPool::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    claimable_.wait(lock, [this] { return stopping_ || Claimable(); });
    if (stopping_) return;
    WorkNext(lock);
  }
}

void ReadAheadPool::Wait(size_t i) {
  const size_t chunk = i / kChunk;
  if (chunk == known_) return;
  std::unique_lock<std::mutex> lock(mutex_);
  if (chunk > consumed_) {
    consumed_ = chunk;  // the slots of the chunks before it are free again
    claimable_.notify_all();
  }
  while (done_[chunk % kChunks] != chunk) {
    if (Claimable())
      WorkNext(lock);
    else
      progress_.wait(lock);
  }
  known_ = chunk;
}

}  // namespace pelmora
