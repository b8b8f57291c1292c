// SPDX-License-Identifier: Apache-2.0
#include "base/temporary_files.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace pelmora::temporary_files {

namespace {

enum SlotState : int { kFree, kFilling, kHeld, kRemoving };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free atomics");

Slot slots[kSlots];

// Files being made right now, and whether a signal is ending the program:
// the handler waits for the files in the making (so that none appears
// after it removed the held ones) and no new one is begun. A thread keeps
// the signals blocked while it makes a file, so the handler never runs on
// a thread it waits for, and the wait can last as long as a busy machine
// needs (up to 10 s, a bound for a file system that hangs).
std::atomic<int> creating{0};
std::atomic<bool> ending{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs lock-free atomics");

constexpr int kHandled[] = {SIGINT, SIGTERM, SIGHUP};
thread_local sigset_t unblocked;  // the thread's signal mask while it makes no file

void AwaitCreations() {
  for (int i = 0; i < 10000 && creating.load() != 0; ++i) {
    struct timespec pause = {0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
}

// Removes every held file; a slot being filled is not yet a file.
void RemoveHeld() {
  for (Slot& slot : slots) {
    int held = kHeld;
    if (slot.state.compare_exchange_strong(held, kRemoving)) ::unlink(slot.path);
  }
}

void OnSignal(int signal) {
  const int saved = errno;
  ending.store(true);
  AwaitCreations();
  RemoveHeld();
  // The action is the default again (SA_RESETHAND); the signal raised anew
  // is delivered when the handler returns.
  ::raise(signal);
  errno = saved;
}

}  // namespace

bool BeginCreating() {
  sigset_t block;
  sigemptyset(&block);
  for (const int signal : kHandled) sigaddset(&block, signal);
  pthread_sigmask(SIG_BLOCK, &block, &unblocked);
  creating.fetch_add(1);
  if (!ending.load()) return true;
  EndCreating();
  return false;
}

// A signal that came meanwhile is handled here, when it is unblocked.
void EndCreating() {
  creating.fetch_sub(1);
  pthread_sigmask(SIG_SETMASK, &unblocked, nullptr);
}

int Hold(const char* path) {
  const size_t length = std::strlen(path);
  if (length >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = slots[i];
    int free = kFree;
    if (!slot.state.compare_exchange_strong(free, kFilling)) continue;
    std::memcpy(slot.path, path, length + 1);
    slot.state.store(kHeld);
    return i;
  }
  return -1;
}

// A slot that a signal is removing stays as it is: the program is ending.
void Release(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  int held = kHeld;
  slots[slot].state.compare_exchange_strong(held, kFree);
}

void RemoveTemporaryFilesOnSignals() {
  for (const int signal : kHandled) {
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int other : kHandled) sigaddset(&action.sa_mask, other);
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace pelmora::temporary_files
