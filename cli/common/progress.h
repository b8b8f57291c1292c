// SPDX-License-Identifier: Apache-2.0
// The progress line of a long command on standard error: a bar, the count,
// the failures and the time left, kept on the last line of a terminal while
// messages scroll above it.
#pragma once
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

namespace pelmora::cli {

// The time left, from the time the work done so far took: only items that
// took work count (a report already verified takes no time). Negative when
// there is nothing to go on yet.
double SecondsLeft(double elapsed, size_t worked, size_t remaining);

// The line for done of total items: "[####......] 3/10, 1 failed, 0:42 left".
std::string ProgressLine(size_t done, size_t total, size_t failed, double secondsLeft);

class ConsoleProgress {
 public:
  // bar: draw the line (standard error is a terminal and the user wants it).
  ConsoleProgress(size_t total, bool bar);
  // One item finished; worked: it took time (not skipped).
  void Done(bool worked, bool failed);
  // A message line above the bar (the program's name and a newline are added).
  void Message(const std::string& text);
  // Clears the line; messages after this go below the last one.
  void End();

 private:
  void Draw();
  std::mutex mutex_;
  const size_t total_;
  const bool bar_;
  size_t done_ = 0, worked_ = 0, failed_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace pelmora::cli
