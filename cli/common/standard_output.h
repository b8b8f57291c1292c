// SPDX-License-Identifier: Apache-2.0
// Standard output of a command-line tool, checked: a write that does not
// reach it (a full disk, a closed pipe, a device error) makes the tool end
// with status 1 naming the error instead of reporting success over a
// truncated result.
#pragma once
#include <string_view>

namespace pelmora::cli {

// Writes text to standard output. The first failure is remembered with its
// reason; later writes are skipped.
void WriteStandardOutput(std::string_view text);

// True while every write so far reached standard output (flushes it).
bool StandardOutputOk();

// The reason of the first failed write, "" when there was none.
const char* StandardOutputFailure();

// Ends the use of standard output: flushes and closes it. Returns status
// when every write reached it; otherwise prints "PROGRAM: cannot write
// standard output: REASON" on standard error and returns 1 (or status when
// that is already a failure).
int FinishStandardOutput(const char* program, int status);

}  // namespace pelmora::cli
