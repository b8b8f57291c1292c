// SPDX-License-Identifier: Apache-2.0
// Command routing: a command travels from the active view to its document,
// then to the frame and the application; the first target that knows the
// command handles it. The update pass asks the same chain for each command's
// enabled and checked state; a command nobody handles is disabled.
#pragma once

class CCmdUI {
 public:
  explicit CCmdUI(int id) : id_(id) {}
  int Id() const { return id_; }
  void Enable(bool on = true) { enabled_ = on; }
  void SetCheck(bool on = true) { checked_ = on; }
  bool Enabled() const { return enabled_; }
  bool Checked() const { return checked_; }

 private:
  int id_;
  bool enabled_ = true;
  bool checked_ = false;
};

class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;
  // Runs command id; false when this target does not handle it.
  virtual bool OnCmdMsg(int /*id*/) { return false; }
  // Fills ui for a command this target handles; false when it does not.
  virtual bool OnUpdateCmdUI(CCmdUI& /*ui*/) { return false; }
};
