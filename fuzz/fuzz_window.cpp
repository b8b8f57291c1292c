// SPDX-License-Identifier: Apache-2.0
#include "fuzz_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "compose/context.h"
#include "engine/engine.h"

namespace pelmora::fuzz {

namespace {

// The start row of the filled object that choice picks, or 0 for an empty page.
int PickStartRow(const RenderContext& ctx, uint32_t choice) {
  uint32_t filled = 0;
  for (const ObjectList& l : ctx.lists)
    for (int32_t i = 0; l.items && i < l.count; ++i) filled += l.items[i].rowCallback != nullptr;
  if (filled == 0) return 0;
  // With 3 filled objects and choice 7, pick is 1, so the second filled object in list order gives
  // the row.
  uint32_t pick = choice % filled;
  for (const ObjectList& l : ctx.lists) {
    for (int32_t i = 0; l.items && i < l.count; ++i) {
      if (!l.items[i].rowCallback) continue;
      if (pick-- == 0) return l.items[i].startRow;
    }
  }
  return 0;
}

}  // namespace

DataFileEntry* NewPreloadedEntry(const char* name, const uint8_t* bytes, uint32_t size, DataFileEntry* next) {
  auto* e = static_cast<DataFileEntry*>(std::calloc(1, sizeof(DataFileEntry)));
  if (!e) std::abort();
  std::strncpy(e->name, name, kDataFileNameChars);
  e->data = bytes;
  e->size = size;
  e->fromResource = true;
  e->next = next;
  return e;
}

uint32_t Hash(const uint8_t* bytes, size_t size) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 16777619u;
  return h;
}

int16_t RenderWindow(const uint8_t* bytes, size_t size, const WindowOptions& options) {
  static std::vector<uint8_t> colour(kColourRasterBytes), grey(kGreyRasterBytes);
  uint8_t* raster = options.eightBit ? colour.data() : grey.data();
  // One context for the process, made afresh for every input: a context is
  // large enough that allocating it anew would map and fault in its pages
  // every time.
  static auto* storage = static_cast<RenderContext*>(::operator new(sizeof(RenderContext)));
  RenderContext* ctx = new (storage) RenderContext();
  struct Destroy {
    RenderContext* c;
    ~Destroy() { c->~RenderContext(); }
  } destroy{ctx};
  // The store needs both ends of the list; with no preloaded entries both stay null.
  DataFileEntry* last = options.preloaded;
  while (last && last->next) last = last->next;
  ctx->store.first = options.preloaded;
  ctx->store.last = last;
  const auto n = static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
  int16_t status = kStatusInvalid;
  try {
    status = PreparePage(*ctx, raster, bytes, n, options.eightBit, options.folders);
    if (status == kStatusOk) {
      const int rows = std::clamp(options.rows, 1, kPageHeight);
      // The window is moved up, not cut: with 256 rows on a page of 3150, a start row of 3000
      // becomes 2894.
      const int first = std::clamp(options.firstRow >= 0 ? options.firstRow : PickStartRow(*ctx, options.choice), 0,
                                     kPageHeight - rows);
      // Page row 0 is the last row in memory, so the address counts back from the bottom.
      ctx->outputRow = raster + static_cast<size_t>(kPageHeight - 1 - first) * ctx->rowStride;
      for (int row = first; row < first + rows; ++row) {
        RenderRow(*ctx, static_cast<int16_t>(row));
        EmitRow(*ctx);
      }
    }
  } catch (const std::bad_alloc&) {
    status = kStatusInvalid;
  }
  // Runs after a refused report or a failed allocation too, and before destroy ends the context's
  // lifetime.
  ReleaseRender(*ctx);
  return status;
}

}  // namespace pelmora::fuzz
