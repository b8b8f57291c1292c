// SPDX-License-Identifier: Apache-2.0
// Fonts and pictures found by name: the graphic folder, the program's folder,
// then the built-in copies; each loaded once per render.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report/byte_stream.h"

namespace pelmora {

constexpr size_t kDataFileNameChars = 14;  // an entry keeps this much of its name

struct DataFileEntry {
  char name[16];  // cut to 14 characters, NUL-terminated
  const uint8_t* data;
  uint32_t size;
  bool fromResource;  // built-in bytes, not freed
  DataFileEntry* next;
};

// Zero-filled allocation of count x size bytes, released with std::free;
// null when out of memory.
using DataFileAllocator = void* (*)(size_t count, size_t size);

// The regular files of one folder (links to them included), listed at the
// folder's first lookup of a render: every later lookup of that render
// sees the folder as it was then, without reading it again.
struct FolderListing {
  bool listed = false;
  std::vector<std::string> files;
};

struct DataFileStore {
  DataFileEntry* first = nullptr;
  DataFileEntry* last = nullptr;
  const std::string* graphicFolder = nullptr;  // may be null or empty: skipped
  const std::string* programFolder = nullptr;
  DataFileAllocator allocate = nullptr;        // null: std::calloc (tests replace it)
  FolderListing graphicListing, programListing;
};

struct BuiltinDataFile {
  const char* name;  // upper case, e.g. "HDRLOGO.GPH"
  const uint8_t* data;
  uint32_t size;
};

// Built-in data files, generated from renderer/data; ends with a null name.
extern const BuiltinDataFile kBuiltinDataFiles[];

// The built-in copy of a data file, compared without regard to case; null when none.
const BuiltinDataFile* FindBuiltinDataFile(const char* name);

// Finds name (a plain file name) in the loaded entries, the graphic folder,
// the program's folder and the built-in copies, in that order, loading it
// into a new entry on first use. On success stream covers the bytes, which
// stay valid until ReleaseDataFiles; otherwise stream is left untouched.
bool FindDataFile(DataFileStore& store, ByteStream& stream, const char* name);
// Frees every entry and every block read from a file; the store is empty after.
void ReleaseDataFiles(DataFileStore& store);

}  // namespace pelmora
