// SPDX-License-Identifier: Apache-2.0
// Reading a file whole and writing one so that it appears complete or not at
// all, and survives a power cut once written.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/byte_sink.h"
#include "base/status.h"

namespace pelmora {

// The system's text for an errno value (thread-safe).
std::string SystemReason(int error);

// Reads the whole file into bytes. Only a regular file is read: the file is
// opened without waiting (a FIFO or a device never blocks the caller) and
// what was opened is checked, not the name. A file of more than limit bytes
// is refused unread (tooLarge: the reason then given).
// Kinds and reasons: kNotFound (the system's text), kInvalidData ("not a
// regular file", the system's text for a folder, tooLarge), kIoError for a
// failure while reading (the system's text), kFailed for any other reason
// the file could not be opened (the system's text).
Status ReadRegularFile(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes,
                       const char* tooLarge = "too large");

// True when both names lead to the same existing file.
bool SameFile(const std::string& a, const std::string& b);

// Makes a file's bytes in order into the sink it is handed. An error status
// stops the write; its reason is shown unless the sink itself failed, whose
// system reason is then shown instead.
using FileWriter = std::function<Status(const ByteSink& sink)>;

// Writes destination through writer: under a temporary name beside it (mode:
// the permission bits of a new file, before the umask), the file synced to
// the disk, renamed onto destination and the folder synced, so that the old
// file stays whole until the new one is, and the new one survives a power
// cut once this returns ok. On any failure the temporary file is removed and
// destination is as it was.
// Only a regular file is ever replaced: an existing destination that is a
// folder, a device, a FIFO or a socket is refused before writer runs. A
// symbolic link is followed, so its target is replaced and the link stays.
// The status holds the bare reason (the caller names the file), kind
// kIoError for a failure of the system, or the writer's own status.
Status WriteAtomically(const std::string& destination, mode_t mode, const FileWriter& writer);
// The same for bytes already made in memory.
Status WriteAtomically(const std::string& destination, mode_t mode, const void* data, size_t size);

}  // namespace pelmora
