#include "cli/send/send_progress.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pelmora::cli
