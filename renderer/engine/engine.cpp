// Object lists and the row loop: every row is cleared, painted by the active
// objects of the five lists in a fixed order, and written out.
#include "engine/engine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "compose/context.h"
#include "engine/pixels.h"

namespace pelmora {

DrawObject* NewObjectList(int32_t count) {
  if (count < 0) count = 0;
  auto* list = static_cast<DrawObject*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(DrawObject)));
  if (list) list[count].state = kEndMarker;
  return list;
}

void FreeObjectList(DrawObject* list) { std::free(list); }

int CompareStartRow(const DrawObject& a, const DrawObject& b) {
  return a.startRow < b.startRow ? -1 : (a.startRow > b.startRow ? 1 : 0);
}

// Stable, so objects of one list that start on the same row keep the order in
// which composition created them.
void SortObjectList(DrawObject* list, int32_t n) {
  if (!list || n < 2) return;
  std::stable_sort(list, list + n,
                   [](const DrawObject& a, const DrawObject& b) { return CompareStartRow(a, b) < 0; });
}

void ResetListCursors(RenderContext& ctx) {
  for (int k = 0; k < kListKinds; ++k) {
    ObjectList& l = ctx.lists[k];
    l.cursor = 0;
    l.walkEnd = (k == kLineList) ? std::min(ctx.acceptedStrokes, l.count) : l.count;
  }
}

void RenderRow(RenderContext& ctx, int16_t row) {
  std::memset(ctx.scanline, kBackgroundPixel, sizeof ctx.scanline);
  for (ObjectList& l : ctx.lists) {
    if (l.items && l.items[l.cursor].state == kIdle) ++l.cursor;
  }
  for (ObjectList& l : ctx.lists) {
    if (!l.items) continue;
    for (int32_t i = l.cursor; i < l.walkEnd; ++i) {
      DrawObject& o = l.items[i];
      if (o.state == kActive) {
        o.rowCallback(o);
      } else if (o.startRow > row) {
        break;
      } else if (o.startRow == row) {
        // An Idle element with a row operation becomes Waiting and runs this
        // one row; one without a row operation is skipped.
        if (!o.rowCallback) continue;
        ++o.state;
        o.rowCallback(o);
      }
    }
  }
  for (uint8_t& p : ctx.scanline) p &= static_cast<uint8_t>(~kPaintMark);
}

void EmitRow(RenderContext& ctx) {
  if (ctx.eightBit) {
    std::memcpy(ctx.outputRow, ctx.scanline, kColourRowBytes);
  } else {
    for (uint32_t i = 0; i < kGreyRowBytes; ++i) {
      ctx.outputRow[i] = static_cast<uint8_t>(MapToGrey(ctx.scanline[2 * i]) << 4 | MapToGrey(ctx.scanline[2 * i + 1]));
    }
  }
  ctx.outputRow -= ctx.rowStride;
}

}  // namespace pelmora
