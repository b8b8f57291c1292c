// SPDX-License-Identifier: Apache-2.0
// How code above the renderer reports a failure: ok, or not ok with a kind
// that callers decide on (retry, stop the job, count the file) and the reason
// that a message shows ("No such file or directory", "not a regular file").
// The renderer keeps its integer statuses.
#pragma once
#include <string>
#include <utility>

namespace pelmora {

enum class StatusKind {
  kOk,
  kFailed,       // no finer kind known
  kIoError,      // a file or folder could not be read or written
  kNotFound,     // what was named does not exist
  kInvalidData,  // bytes that are not what they should be (not a report, a damaged file)
  kUnavailable,  // a peer cannot be reached now (connect, reset, timeout, abort): may pass
  kRefused,      // a peer refuses for good; no retry can mend it
  kInterrupted,  // stopped by the user or a signal
};

class [[nodiscard]] Status {
 public:
  Status() = default;  // ok
  static Status Ok() { return Status(); }
  static Status Error(std::string reason) { return Status(StatusKind::kFailed, std::move(reason)); }
  static Status Error(StatusKind kind, std::string reason) { return Status(kind, std::move(reason)); }

  bool ok() const { return kind_ == StatusKind::kOk; }
  explicit operator bool() const { return ok(); }
  StatusKind kind() const { return kind_; }
  const std::string& reason() const { return reason_; }

 private:
  Status(StatusKind kind, std::string reason)
      : reason_(std::move(reason)), kind_(kind == StatusKind::kOk ? StatusKind::kFailed : kind) {}
  std::string reason_;
  StatusKind kind_ = StatusKind::kOk;
};

}  // namespace pelmora
