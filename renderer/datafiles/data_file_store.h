// Fonts and pictures found by name: the graphic folder, the program's folder,
// then the built-in copies; each loaded once per render.
#pragma once
#include <cstdint>
#include <string>

#include "report/byte_stream.h"

namespace pelmora {

struct DataFileEntry {
  char name[16];  // cut to 14 characters, NUL-terminated
  const uint8_t* data;
  uint32_t size;
  bool fromResource;  // built-in bytes, not freed
  DataFileEntry* next;
};

struct DataFileStore {
  DataFileEntry* first = nullptr;
  DataFileEntry* last = nullptr;
  const std::string* graphicFolder = nullptr;  // may be null or empty: skipped
  const std::string* programFolder = nullptr;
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

bool FindDataFile(DataFileStore& store, ByteStream& stream, const char* name);
void ReleaseDataFiles(DataFileStore& store);

}  // namespace pelmora
