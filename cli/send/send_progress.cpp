#include "cli/send/send_progress.h"

#include <cmath>
#include <cstdio>

namespace pelmora::cli {

// Rounds before splitting, so 59.6 becomes "1:00" and not "0:60".
std::string FormatDuration(double seconds) {
  const long s = std::lround(std::max(0.0, seconds));
  char text[32];
  if (s >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

double SecondsLeft(double elapsed, size_t sent, size_t remaining) {
  if (sent == 0) return remaining == 0 ? 0 : -1;
  return elapsed / double(sent) * double(remaining);
}

SendProgress::SendProgress(size_t total, bool bar) : total_(total), bar_(bar) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (bar_) Draw();
}

void SendProgress::Done(bool sent, bool failed) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++done_;
  sent_ += sent;
  failed_ += failed;
  if (bar_) Draw();
}

void SendProgress::Say(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (bar_) std::fputs("\r\033[K", stderr);
  std::fprintf(stderr, "pelmora-send: %s\n", line.c_str());
  if (bar_) Draw();
}

void SendProgress::Waiting(double seconds, const std::string& reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (seconds <= 0) {
    waitUntil_ = {};
    if (bar_) Draw();
    return;
  }
  waitUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
  waitReason_ = reason;
  // Without a bar the wait is said once, as a line of its own.
  if (bar_) Draw();
  else std::fprintf(stderr, "pelmora-send: %s; trying again in %s\n", reason.c_str(), FormatDuration(seconds).c_str());
}

void SendProgress::End() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (bar_) std::fputs("\r\033[K", stderr);
}

void SendProgress::Draw() {
  constexpr size_t kWidth = 30;
  const size_t filled = total_ ? done_ * kWidth / total_ : kWidth;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const double left = SecondsLeft(elapsed, sent_, total_ - done_);
  std::string line = "\r\033[K[" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] " +
                     std::to_string(done_) + "/" + std::to_string(total_);
  if (failed_) line += ", " + std::to_string(failed_) + " failed";
  const auto now = std::chrono::steady_clock::now();
  if (now < waitUntil_) {
    line += ", waiting " + FormatDuration(std::chrono::duration<double>(waitUntil_ - now).count()) +
            " to retry: " + waitReason_;
  } else {
    line += left < 0 ? ", estimating time left" : ", " + FormatDuration(left) + " left";
  }
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace pelmora::cli
