// SPDX-License-Identifier: Apache-2.0
#include "exchange/pacs/journal_path.h"

#include <stdlib.h>

#include <cerrno>

#include "base/file_io.h"

namespace pelmora::exchange {

Status JournalPath(const std::string& path, std::string& real) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return Status::Error(errno == ENOENT ? StatusKind::kNotFound : StatusKind::kIoError,
                                      SystemReason(errno));
  real = resolved;
  ::free(resolved);
  return Status::Ok();
}

}  // namespace pelmora::exchange
