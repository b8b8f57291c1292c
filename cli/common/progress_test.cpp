// SPDX-License-Identifier: Apache-2.0
#include "cli/common/progress.h"

#include <gtest/gtest.h>

#include "base/format_duration.h"

namespace pelmora::cli {
namespace {

TEST(SendProgress, TimeLeftFromTheReportsSent) {
  struct Case {
    double elapsed;
    size_t sent, remaining;
    const char* text;
  };
  for (const Case& c : {Case{10, 10, 50, "0:50"}, Case{30, 60, 7200, "1:00:00"}, Case{1, 3, 0, "0:00"}}) {
    EXPECT_EQ(FormatDuration(SecondsLeft(c.elapsed, c.sent, c.remaining)), c.text);
  }
  EXPECT_LT(SecondsLeft(5, 0, 10), 0);  // only skipped so far: nothing to go on
}

TEST(ProgressLine, BarCountFailuresAndTimeLeft) {
  EXPECT_EQ(ProgressLine(0, 3, 0, -1), "[..............................] 0/3, estimating time left");
  EXPECT_EQ(ProgressLine(1, 3, 1, 65), "[##########....................] 1/3, 1 failed, 1:05 left");
  EXPECT_EQ(ProgressLine(3, 3, 0, 0), "[##############################] 3/3");
}

}  // namespace
}  // namespace pelmora::cli
