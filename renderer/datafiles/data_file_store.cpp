// The data file store: a list of files loaded during one render, found by
// name without regard to case; emptied after every render.
#include "datafiles/data_file_store.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pelmora {

namespace {

constexpr size_t kNameChars = 14;

void Append(DataFileStore& store, DataFileEntry* e) {
  if (store.last) store.last->next = e; else store.first = e;
  store.last = e;
}

DataFileEntry* NewEntry(const char* name) {
  auto* e = static_cast<DataFileEntry*>(std::calloc(1, sizeof(DataFileEntry)));
  if (e) std::strncpy(e->name, name, kNameChars);  // calloc keeps byte 14 and 15 NUL
  return e;
}

// Reads a whole file into a block one byte longer, zero-filled. False when the
// file cannot be opened or memory runs out; a short read still counts as found.
bool LoadFile(DataFileStore& store, const std::string& path, const char* name) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  std::rewind(f);
  if (size < 0 || static_cast<unsigned long>(size) >= 0xFFFFFFFFul) { std::fclose(f); return false; }
  DataFileEntry* e = NewEntry(name);
  auto* block = e ? static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size) + 1, 1)) : nullptr;
  if (!block) {
    std::free(e);
    std::fclose(f);
    return false;
  }
  if (size > 0) (void)std::fread(block, 1, static_cast<size_t>(size), f);
  std::fclose(f);
  e->data = block;
  e->size = static_cast<uint32_t>(size);
  e->fromResource = false;
  Append(store, e);
  return true;
}

std::string Join(const std::string& folder, const char* name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return (last == '/' || last == '\\') ? folder + name : folder + '/' + name;
}

}  // namespace

const BuiltinDataFile* FindBuiltinDataFile(const char* name) {
  for (const BuiltinDataFile* b = kBuiltinDataFiles; b->name; ++b) {
    if (strcasecmp(b->name, name) == 0) return b;
  }
  return nullptr;
}

bool FindDataFile(DataFileStore& store, ByteStream& stream, const char* name) {
  const DataFileEntry* found = nullptr;
  for (const DataFileEntry* e = store.first; e && !found; e = e->next) {
    if (strcasecmp(e->name, name) == 0) found = e;
  }
  // A name is looked up as a plain file name: one with a folder part is never
  // joined to a folder, so a report cannot reach files elsewhere on disk.
  const bool plainName = name[0] && !std::strpbrk(name, "/\\") && std::strcmp(name, ".") && std::strcmp(name, "..");
  if (!found && plainName && store.graphicFolder && !store.graphicFolder->empty() &&
      LoadFile(store, Join(*store.graphicFolder, name), name)) {
    found = store.last;
  }
  if (!found && plainName && store.programFolder && !store.programFolder->empty() &&
      LoadFile(store, Join(*store.programFolder, name), name)) {
    found = store.last;
  }
  if (!found) {
    const BuiltinDataFile* b = FindBuiltinDataFile(name);
    DataFileEntry* e = b ? NewEntry(name) : nullptr;
    if (!e) return false;
    e->data = b->data;
    e->size = b->size;
    e->fromResource = true;
    Append(store, e);
    found = e;
  }
  stream = ByteStream{found->data, 0, found->size};
  return true;
}

void ReleaseDataFiles(DataFileStore& store) {
  DataFileEntry* e = store.first;
  while (e) {
    DataFileEntry* next = e->next;
    if (!e->fromResource) std::free(const_cast<uint8_t*>(e->data));
    std::free(e);
    e = next;
  }
  store.first = store.last = nullptr;
}

}  // namespace pelmora
