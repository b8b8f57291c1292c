// SPDX-License-Identifier: Apache-2.0
// The state of the caps, num and scroll lock keys for the status bar.
#pragma once

struct LockKeys {
  bool caps = false, num = false, scroll = false;
};

// True when this platform can tell the lock keys' state (X11).
bool LockKeysAvailable();
LockKeys ReadLockKeys();
