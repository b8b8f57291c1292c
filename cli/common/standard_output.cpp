// SPDX-License-Identifier: Apache-2.0
#include "cli/common/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pelmora::cli {

namespace {

// errno of the first failed write or flush; -1 for a failure whose reason
// was lost (the stream's error flag set by a write made elsewhere).
int gFirstError = 0;

void Remember(int error) {
  if (gFirstError == 0) gFirstError = error ? error : -1;
}

// Notes a failure of the stream itself, made by writes that did not pass here.
void CheckStream() {
  if (gFirstError == 0 && std::ferror(stdout)) Remember(0);
}

}  // namespace

void WriteStandardOutput(std::string_view text) {
  CheckStream();
  if (gFirstError != 0 || text.empty()) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) Remember(errno);
}

bool StandardOutputOk() {
  CheckStream();
  if (gFirstError == 0) {
    errno = 0;
    if (std::fflush(stdout) != 0) Remember(errno);
  }
  return gFirstError == 0;
}

const char* StandardOutputFailure() {
  if (gFirstError == 0) return "";
  return gFirstError > 0 ? std::strerror(gFirstError) : "write error";
}

int FinishStandardOutput(const char* program, int status) {
  StandardOutputOk();
  // Closing reports what only the close learns (a file system that writes
  // late). A standard output that was never open is no failure when nothing
  // was left to write to it.
  errno = 0;
  if (std::fclose(stdout) != 0 && errno != EBADF) Remember(errno);
  if (gFirstError == 0) return status;
  std::fprintf(stderr, "%s: cannot write standard output: %s\n", program, StandardOutputFailure());
  return status == 0 ? 1 : status;
}

}  // namespace pelmora::cli
