// The progress bar of a send on standard error, with the time left.
#pragma once
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

namespace pelmora::cli {

// "1:05", "12:00:09": a duration for a person to read.
std::string FormatDuration(double seconds);

// The time left, from the time the work done so far took: only reports that
// were sent count, since one already verified takes no time. Negative when
// there is nothing to go on yet.
double SecondsLeft(double elapsed, size_t sent, size_t remaining);

class SendProgress {
 public:
  SendProgress(size_t total, bool bar);
  // One report finished; sent: it went over the network (not skipped).
  void Done(bool sent, bool failed);
  // A line for the user (a warning, a refusal), above the bar.
  void Say(const std::string& line);
  // The job waits seconds before trying the PACS again (0: it answers again).
  void Waiting(double seconds, const std::string& reason);
  void End();

 private:
  void Draw();
  std::mutex mutex_;
  const size_t total_;
  const bool bar_;
  size_t done_ = 0, sent_ = 0, failed_ = 0;
  std::chrono::steady_clock::time_point waitUntil_{};  // while the job waits to retry
  std::string waitReason_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace pelmora::cli
