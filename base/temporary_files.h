// SPDX-License-Identifier: Apache-2.0
// Temporary files that a signal must not leave behind. Writers hold the
// name of each temporary file here while it exists; a program that calls
// RemoveTemporaryFilesOnSignals has them removed when SIGINT, SIGTERM or
// SIGHUP ends it. What the handler touches is a fixed table of lock-free
// atomics and path buffers, so it stays async-signal-safe.
#pragma once

namespace pelmora::temporary_files {

// More files than any tool writes at once (one a job); beyond that a file
// is not held and a signal may leave it.
constexpr int kSlots = 256;

// Holds path (before the file is made, so that no moment leaves it
// unheld) and returns its slot, or -1 when the table is full or the path
// too long.
int Hold(const char* path);

// Bracket the making of a file that is held: between them the thread keeps
// the handled signals blocked, and a signal's handler on another thread
// waits before it removes the held files, so that no file appears after.
// BeginCreating is false when a signal is ending the program (make no file
// then).
bool BeginCreating();
void EndCreating();
// Gives the slot back once the file is renamed or removed (-1: nothing).
void Release(int slot);

// Installs the handler for SIGINT, SIGTERM and SIGHUP: it removes every held
// file and raises the signal again with its default action, so the program
// ends with the status a shell expects. A signal the program was started
// with ignored (a background job's SIGINT) stays ignored.
void RemoveTemporaryFilesOnSignals();

}  // namespace pelmora::temporary_files
