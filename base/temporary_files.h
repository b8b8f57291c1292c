// Temporary files that a signal must not leave behind. Writers hold the
// name of each temporary file here while it exists; a program that calls
// RemoveTemporaryFilesOnSignals has them removed when SIGINT, SIGTERM or
// SIGHUP ends it. Everything the handler touches is a fixed table of
// lock-free atomics and path buffers, so it stays async-signal-safe.
#pragma once
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace pelmora::temporary_files {

// More files than any tool writes at once (one a job); beyond that a file
// is not held and a signal may leave it.
constexpr int kSlots = 256;

namespace internal {

enum SlotState : int { kFree, kFilling, kHeld, kRemoving };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free atomics");

inline Slot slots[kSlots];

// Removes every held file; a slot being filled is not yet a file.
inline void RemoveHeld() {
  for (Slot& slot : slots) {
    int held = kHeld;
    if (slot.state.compare_exchange_strong(held, kRemoving)) ::unlink(slot.path);
  }
}

inline void OnSignal(int signal) {
  const int saved = errno;
  RemoveHeld();
  // The action is the default again (SA_RESETHAND): the signal raised anew
  // ends the program with the status a shell expects of it.
  ::raise(signal);
  errno = saved;
}

}  // namespace internal

// Holds path (before the file is made, so that no moment leaves it
// unheld) and returns its slot, or -1 when the table is full or the path
// too long.
inline int Hold(const char* path) {
  const size_t length = std::strlen(path);
  if (length >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    internal::Slot& slot = internal::slots[i];
    int free = internal::kFree;
    if (!slot.state.compare_exchange_strong(free, internal::kFilling)) continue;
    std::memcpy(slot.path, path, length + 1);
    slot.state.store(internal::kHeld);
    return i;
  }
  return -1;
}

// Gives the slot back once the file is renamed or removed. A slot a signal
// is removing stays as it is: the program is ending.
inline void Release(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  int held = internal::kHeld;
  internal::slots[slot].state.compare_exchange_strong(held, internal::kFree);
}

// Installs the handler for SIGINT, SIGTERM and SIGHUP; a signal the program
// was started with ignored (a background job's SIGINT) stays ignored.
inline void RemoveTemporaryFilesOnSignals() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = internal::OnSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int other : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, other);
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace pelmora::temporary_files
