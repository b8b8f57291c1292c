// SPDX-License-Identifier: Apache-2.0
#include "cli/common/progress.h"

#include <cstdio>

#include "base/format_duration.h"

namespace pelmora::cli {

double SecondsLeft(double elapsed, size_t worked, size_t remaining) {
  if (worked == 0) return remaining == 0 ? 0 : -1;
  return elapsed / double(worked) * double(remaining);
}

std::string ProgressLine(size_t done, size_t total, size_t failed, double secondsLeft) {
  constexpr size_t kWidth = 30;
  const size_t filled = total ? std::min(done, total) * kWidth / total : kWidth;
  std::string line = "[" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] " +
                     std::to_string(done) + "/" + std::to_string(total);
  if (failed) line += ", " + std::to_string(failed) + " failed";
  if (done < total) line += secondsLeft < 0 ? ", estimating time left" : ", " + FormatDuration(secondsLeft) + " left";
  return line;
}

ConsoleProgress::ConsoleProgress(size_t total, bool bar) : total_(total), bar_(bar) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (bar_) Draw();
}

void ConsoleProgress::Done(bool worked, bool failed) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++done_;
  worked_ += worked;
  failed_ += failed;
  if (bar_) Draw();
}

void ConsoleProgress::Message(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (bar_) std::fputs("\r\033[K", stderr);
  std::fputs((text + "\n").c_str(), stderr);
  if (bar_) Draw();
}

void ConsoleProgress::End() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (bar_) std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
}

void ConsoleProgress::Draw() {
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const std::string line = "\r\033[K" + ProgressLine(done_, total_, failed_, SecondsLeft(elapsed, worked_, total_ - done_));
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace pelmora::cli
