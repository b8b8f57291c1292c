// How code above the renderer reports a failure: ok, or not ok with the
// reason that a message shows ("No such file or directory", "not a regular
// file"). The renderer keeps its integer statuses.
#pragma once
#include <string>
#include <utility>

namespace pelmora {

class [[nodiscard]] Status {
 public:
  Status() = default;  // ok
  static Status Ok() { return Status(); }
  static Status Error(std::string reason) { return Status(std::move(reason), false); }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& reason() const { return reason_; }

 private:
  Status(std::string reason, bool ok) : reason_(std::move(reason)), ok_(ok) {}
  std::string reason_;
  bool ok_ = true;
};

}  // namespace pelmora
