// SPDX-License-Identifier: Apache-2.0
#include "archive/read_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace pelmora {
namespace {

constexpr size_t kWindow = ReadAheadPool::kWindow;

// Every item's result in its slot, taken in order: the consumer sees each
// item's own value, so no slot was reused before its item was taken, over
// several jobs on the same threads.
TEST(ReadAheadPoolTest, ConsumerTakesEveryItemInOrderFromItsSlot) {
  for (const int helpers : {0, 1, 3}) {
    ReadAheadPool pool(helpers);
    std::vector<size_t> slots(kWindow);
    std::mutex idsMutex;
    std::set<std::thread::id> ids;
    for (const size_t count : {size_t{0}, size_t{1}, ReadAheadPool::kChunk, ReadAheadPool::kChunk + 1,
                               3 * kWindow + 5}) {
      pool.Begin(count, [&](size_t begin, size_t end) {
        {
          std::lock_guard<std::mutex> lock(idsMutex);
          ids.insert(std::this_thread::get_id());
        }
        for (size_t i = begin; i < end; ++i) {
          // Uneven work, so that helpers overtake each other.
          if (i % 997 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
          slots[i % kWindow] = i * 7 + 1;
        }
      });
      size_t wrong = 0;
      for (size_t i = 0; i < count; ++i) {
        pool.Wait(i);
        if (slots[i % kWindow] != i * 7 + 1) ++wrong;
        // A slow consumer now and then: the helpers must not run past the window.
        if (i % 5000 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      EXPECT_EQ(wrong, 0u) << helpers << " helpers, " << count << " items";
    }
    pool.End();
    // The same threads served every job: no thread per job or per chunk.
    EXPECT_EQ(pool.Helpers(), helpers);
    EXPECT_LE(ids.size(), size_t(helpers) + 1);
  }
}

// A consumer that skips items (entries that are not files) and one that stops
// early: End returns once the work in progress has stopped, and the next job
// starts afresh on the same slots.
TEST(ReadAheadPoolTest, EndStopsTheJobAndTheNextStartsAfresh) {
  ReadAheadPool pool(3);
  std::vector<size_t> slots(kWindow);
  std::atomic<size_t> worked{0};
  const size_t count = 100 * kWindow;
  pool.Begin(count, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end && !pool.Cancelled(); ++i) {
      slots[i % kWindow] = i;
      ++worked;
    }
  });
  for (size_t i = 0; i < 5000; i += 3) {
    pool.Wait(i);
    ASSERT_EQ(slots[i % kWindow], i);
  }
  pool.End();
  const size_t after = worked.load();
  EXPECT_LE(after, 5000 + kWindow + ReadAheadPool::kChunk);  // never beyond the window ahead of the consumer
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(worked.load(), after);  // nothing runs after End

  pool.Begin(10, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) slots[i % kWindow] = i + 1000;
  });
  for (size_t i = 0; i < 10; ++i) {
    pool.Wait(i);
    EXPECT_EQ(slots[i], i + 1000);
  }
}

}  // namespace
}  // namespace pelmora
