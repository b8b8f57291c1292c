// SPDX-License-Identifier: Apache-2.0
// Work on the items of a sequence, done by a few threads kept for the life of
// the pool, ahead of one consumer that takes the results in order.
#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pelmora {

// Items are worked in chunks of kChunk, claimed in order by whichever thread
// comes first, at most kChunks chunks ahead of the one the consumer waits
// for. Results live in the caller's ring of kWindow slots: item i in slot
// i % kWindow; a slot is reused only after the consumer has moved past its
// chunk. The consumer works chunks itself while the one it waits for is not
// done, so a pool without helpers does everything on the consumer's thread.
class ReadAheadPool {
 public:
  static constexpr size_t kChunk = 64;
  static constexpr size_t kChunks = 256;
  static constexpr size_t kWindow = kChunk * kChunks;
  // Works items [begin, end), each into its slot.
  using Work = std::function<void(size_t begin, size_t end)>;

  // helpers: threads beside the consumer, started with the first job.
  explicit ReadAheadPool(int helpers);
  ~ReadAheadPool();  // ends the job and joins the threads
  ReadAheadPool(const ReadAheadPool&) = delete;
  ReadAheadPool& operator=(const ReadAheadPool&) = delete;

  // Ends the job before it, then starts work on items [0, count).
  void Begin(size_t count, Work work);
  // Returns once item i is done. Items are waited for in increasing order
  // (i below the job's count); waiting for i frees the slots of the chunks
  // before i's.
  void Wait(size_t i);
  // Returns once no thread works on the job any more; its results are then
  // void. Work in progress should end early when Cancelled() turns true.
  void End();
  // Whether End() was called for the job being worked.
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  // Threads running beside the consumer.
  int Helpers() const { return static_cast<int>(threads_.size()); }

 private:
  bool Claimable() const { return next_ < chunks_ && next_ < consumed_ + kChunks; }
  // Claims the next chunk, works it unlocked and marks it done.
  void WorkNext(std::unique_lock<std::mutex>& lock);
  void Run();

  const int helpers_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable claimable_;  // helpers wait here for a chunk to claim
  std::condition_variable progress_;   // the consumer waits here for a chunk to be done
  Work work_;
  size_t count_ = 0;
  size_t chunks_ = 0;     // chunks of the job; 0 when there is none
  size_t next_ = 0;       // the next chunk to claim
  size_t consumed_ = 0;   // the chunk the consumer waits for or reads
  std::array<size_t, kChunks> done_{};  // per slot, the chunk done in it
  int busy_ = 0;          // chunks being worked
  bool stopping_ = false;
  std::atomic<bool> cancelled_{false};
  size_t known_ = static_cast<size_t>(-1);  // the consumer's last chunk found done
};

}  // namespace pelmora
