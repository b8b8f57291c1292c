// SPDX-License-Identifier: Apache-2.0
#include "frames/lock_keys.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#ifdef PELMORA_HAVE_XKB
#include <X11/XKBlib.h>
#endif

namespace {
#ifdef PELMORA_HAVE_XKB
Display* X11Display() {
  // Null when Qt runs on another platform, such as Wayland; Qt owns the display, so callers must
  // not close it.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->display() : nullptr;
}
#endif
}  // namespace

bool LockKeysAvailable() {
#ifdef PELMORA_HAVE_XKB
  return X11Display() != nullptr;
#else
  return false;
#endif
}

LockKeys ReadLockKeys() {
  LockKeys keys;
#ifdef PELMORA_HAVE_XKB
  Display* display = X11Display();
  unsigned int state = 0;
  if (display && XkbGetIndicatorState(display, XkbUseCoreKbd, &state) == Success) {
    // The usual indicator order: caps lock, num lock, scroll lock.
    keys.caps = state & 1u;
    // A state of 5 (binary 101) means caps and scroll on, num off.
    keys.num = state & 2u;
    keys.scroll = state & 4u;
  }
#endif
  return keys;
}
