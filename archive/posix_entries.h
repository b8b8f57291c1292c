// SPDX-License-Identifier: Apache-2.0
// What the archive walk does with one folder entry on a POSIX system, for
// every reader of archive folders: what kind of entry it is and the head of
// its file.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pelmora {

// The kind of the entry name in the open folder, links followed, from its
// listing type (a dirent d_type) when that says enough and from the file
// system otherwise: 0 a regular file, 1 a folder, 2 a link to a folder, 3
// anything else (pipes, devices, sockets, broken links).
uint8_t EntryKindAt(int folder, const char* name, unsigned char type);

// Reads up to size bytes of the file name in the open folder from offset on
// into buffer (fewer at its end), opened without blocking; the count, or -1
// when it cannot be opened or read.
int64_t ReadPartAt(int folder, const char* name, uint64_t offset, uint8_t* buffer, size_t size);

}  // namespace pelmora
