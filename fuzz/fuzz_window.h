// SPDX-License-Identifier: Apache-2.0
// Shared by the fuzz targets: a report prepared as RenderPage prepares it,
// then only a window of rows rendered, so that one input costs a few hundred
// rows instead of a whole page.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pelmora/render.h"

namespace pelmora {
struct DataFileEntry;
}

namespace pelmora::fuzz {

constexpr int kWindowRows = 256;

struct WindowOptions {
  bool eightBit = true;
  // Picks the object whose start row opens the window (modulo their number).
  uint32_t choice = 0;
  int firstRow = -1;  // the window's first row instead, when 0 or more
  int rows = kWindowRows;
  DataFolders folders;  // empty: built-in data only
  // Entries placed in the data file store before the report is prepared,
  // as if loaded from a folder; allocated with std::calloc, freed with the
  // render. Their bytes are not freed.
  DataFileEntry* preloaded = nullptr;
};

// Decodes the report and composes its page, then renders the window of rows
// that starts at a start row of one of its objects. Returns the status of
// the preparation; the raster of the chosen depth is reused between calls.
int16_t RenderWindow(const uint8_t* bytes, size_t size, const WindowOptions& options);

// A store entry for bytes under name, for WindowOptions::preloaded.
DataFileEntry* NewPreloadedEntry(const char* name, const uint8_t* bytes, uint32_t size, DataFileEntry* next);

// Fowler-Noll-Vo hash of a few bytes, to derive a window choice from an input.
uint32_t Hash(const uint8_t* bytes, size_t size);

}  // namespace pelmora::fuzz
