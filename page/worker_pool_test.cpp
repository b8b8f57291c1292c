// SPDX-License-Identifier: Apache-2.0
#include "page/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace pelmora::page {
namespace {

// Work shared out through a counter, as the reduction and the strips do.
struct Sum {
  std::atomic<int> next{0};
  std::atomic<long> total{0};
  static constexpr int kItems = 5000;
  static void Run(void* self) {
    auto* s = static_cast<Sum*>(self);
    for (int i; (i = s->next.fetch_add(1)) < kItems;) s->total.fetch_add(i);
  }
};

constexpr long kExpected = long{Sum::kItems} * (Sum::kItems - 1) / 2;

TEST(WorkerPool, EveryJobDoneOnceAcrossManyRunsAndCallers) {
  WorkerPool pool(4);
  // Jobs one after another: helpers that wake late must not miss or repeat one.
  for (int job = 0; job < 300; ++job) {
    Sum sum;
    pool.Run(&Sum::Run, &sum, job % 6);
    ASSERT_EQ(sum.total.load(), kExpected) << job;
  }
  // Two callers at once: one of them may run its task alone, neither waits for ever.
  auto caller = [&pool] {
    for (int job = 0; job < 200; ++job) {
      Sum sum;
      pool.Run(&Sum::Run, &sum, 3);
      EXPECT_EQ(sum.total.load(), kExpected);
    }
  };
  std::thread other(caller);
  caller();
  other.join();
  // A pool without threads runs the task on the caller.
  WorkerPool none(0);
  Sum sum;
  none.Run(&Sum::Run, &sum, 8);
  EXPECT_EQ(sum.total.load(), kExpected);
}

}  // namespace
}  // namespace pelmora::page
