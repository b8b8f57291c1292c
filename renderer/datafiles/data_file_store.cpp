// SPDX-License-Identifier: Apache-2.0
// The data file store: a list of files loaded during one render, found by
// name without regard to case; emptied after every render.
#include "datafiles/data_file_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace pelmora {

namespace fs = std::filesystem;

namespace {

enum LoadResult { kNoFile, kLoaded, kOutOfMemory };

// ASCII letters compare without regard to case; other bytes must be equal.
bool SameName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 'a' + 'A');
    if (cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 'a' + 'A');
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
}

// Only plain names reach the folders: no folder part, no drive, no "." or
// "..", so a name from a report cannot point at a file elsewhere on disk.
bool IsPlainName(const char* name) {
  return name[0] && !std::strpbrk(name, "/\\:") && std::strcmp(name, ".") != 0 &&
         std::strcmp(name, "..") != 0;
}

void Append(DataFileStore& store, DataFileEntry* e) {
  if (store.last) store.last->next = e; else store.first = e;
  store.last = e;
}

void* Allocate(const DataFileStore& store, size_t count, size_t size) {
  return store.allocate ? store.allocate(count, size) : std::calloc(count, size);
}

DataFileEntry* NewEntry(const DataFileStore& store, const char* name) {
  auto* e = static_cast<DataFileEntry*>(Allocate(store, 1, sizeof(DataFileEntry)));
  if (!e) return nullptr;
  std::memset(e, 0, sizeof *e);
  std::strncpy(e->name, name, kDataFileNameChars);  // bytes 14 and 15 stay NUL
  return e;
}

// The regular file in folder called name: the exact name first, else the
// first (byte order) whose name differs only in case, so that files copied
// in upper case are found on case-sensitive file systems too. Folders,
// devices and pipes are not files here: opening a pipe could block the render.
fs::path FindInFolder(FolderListing& listing, const std::string& folder, const char* name) {
  if (!listing.listed) {
    listing.listed = true;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code typeError;
      if (it->is_regular_file(typeError)) listing.files.push_back(it->path().filename().string());
    }
  }
  const std::string* best = nullptr;
  for (const std::string& file : listing.files) {
    if (file == name) return fs::path(folder) / file;
    if (SameName(file.c_str(), name) && (!best || file < *best)) best = &file;
  }
  return best ? fs::path(folder) / *best : fs::path();
}

// Reads a whole file into a block one byte longer, zero-filled, and appends
// its entry. A short read still counts as loaded (the rest reads as zeros).
LoadResult LoadFile(DataFileStore& store, const fs::path& path, const char* name) {
  std::FILE* f = std::fopen(path.string().c_str(), "rb");
  if (!f) return kNoFile;
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  // A size that does not fit the 32-bit size (plus the NUL) cannot be held.
  if (size < 0 || static_cast<unsigned long long>(size) >= 0xFFFFFFFFull || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return kNoFile;
  }
  DataFileEntry* e = NewEntry(store, name);
  auto* block = e ? static_cast<uint8_t*>(Allocate(store, static_cast<size_t>(size) + 1, 1)) : nullptr;
  if (!block) {
    std::free(e);
    std::fclose(f);
    return kOutOfMemory;
  }
  if (size > 0) (void)std::fread(block, 1, static_cast<size_t>(size), f);
  std::fclose(f);
  e->data = block;
  e->size = static_cast<uint32_t>(size);
  e->fromResource = false;
  Append(store, e);
  return kLoaded;
}

LoadResult LoadFromFolder(DataFileStore& store, FolderListing& listing, const std::string* folder, const char* name) {
  if (!folder || folder->empty()) return kNoFile;
  const fs::path path = FindInFolder(listing, *folder, name);
  return path.empty() ? kNoFile : LoadFile(store, path, name);
}

}  // namespace

const BuiltinDataFile* FindBuiltinDataFile(const char* name) {
  if (!name) return nullptr;
  for (const BuiltinDataFile* b = kBuiltinDataFiles; b->name; ++b) {
    if (SameName(b->name, name)) return b;
  }
  return nullptr;
}

bool FindDataFile(DataFileStore& store, ByteStream& stream, const char* name) {
  if (!name) return false;
  // Entry names are cut to 14 characters, so a longer name never matches
  // here and is loaded again as a new entry on every lookup.
  const DataFileEntry* found = nullptr;
  for (const DataFileEntry* e = store.first; e && !found; e = e->next) {
    if (SameName(e->name, name)) found = e;
  }
  if (!found && IsPlainName(name)) {
    LoadResult r = LoadFromFolder(store, store.graphicListing, store.graphicFolder, name);
    if (r == kNoFile) r = LoadFromFolder(store, store.programListing, store.programFolder, name);
    if (r == kLoaded) found = store.last;
    // Out of memory: the built-in copy, used in place, is the last chance.
  }
  if (!found) {
    const BuiltinDataFile* b = FindBuiltinDataFile(name);
    DataFileEntry* e = b ? NewEntry(store, name) : nullptr;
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
  store.graphicListing = FolderListing{};
  store.programListing = FolderListing{};
}

}  // namespace pelmora
