// SPDX-License-Identifier: Apache-2.0
// Object lists and the row loop of the scanline engine.
#pragma once
#include <cstdint>

#include "engine/draw_object.h"
#include "pelmora/render.h"

namespace pelmora {

// The five lists, in the order the row loop serves them.
enum ListKind { kPictureList = 0, kFrameList, kTraceList, kLineList, kTextList, kListKinds };

struct ObjectList {
  DrawObject* items;  // null: the list is absent
  int32_t count;      // elements before the EndMarker
  int32_t cursor;
  int32_t walkEnd;
  // Optional, room for count indices: the elements a row's walk has reached
  // that may still paint, in list order, so that a list of many finished or
  // unfilled objects costs nothing on later rows and the walk reads a dense
  // array. Null: every element from the cursor on is walked.
  int32_t* live;
  int32_t liveCount = 0;
  int32_t frontier = 0;  // the first element no walk has reached
};

// The lists and the state of the row loop: the row buffer that row
// operations paint and where the next row of the page raster goes.
struct RowLoop {
  ObjectList lists[kListKinds];
  // Strokes the line list holds, filled from its front; its walk ends there.
  int32_t acceptedStrokes;
  alignas(32) uint8_t scanline[kPageWidth];
  uint8_t* outputRow;  // memory row of the next page row; null after the last
  uint32_t rowStride;
  bool eightBit;
  uint8_t* raster;  // first byte of the page raster memory, the last memory row written
  bool rowBlank;    // PaintRow ran no row operation: the row buffer is all background; EmitRow clears it
  // The row buffer still holds the background of a row that no object
  // painted, so the next row need not clear it again.
  bool scanlineBlank;
};

// count + 1 zero-filled records, the last one EndMarker; null when memory runs out.
DrawObject* NewObjectList(int32_t count);
void FreeObjectList(DrawObject* list);
// The live index of a list of count elements (see ObjectList); null when memory runs out.
int32_t* NewLiveIndex(int32_t count);
void FreeLiveIndex(int32_t* index);
// Element index of list, or null when the list is absent or index lies outside it.
inline DrawObject* ListSlot(ObjectList& list, int32_t index) {
  return list.items && index >= 0 && index < list.count ? &list.items[index] : nullptr;
}
int CompareStartRow(const DrawObject& a, const DrawObject& b);
// Stable sort of a list's first n elements by start row.
void SortObjectList(DrawObject* list, int32_t n);
void ResetListCursors(RowLoop& loop);
// Paints row into the row buffer; painted pixels keep no paint mark.
void RenderRow(RowLoop& loop, int16_t row);
// RenderRow, leaving the paint marks for EmitRow to drop as it writes the
// row; true when any row operation ran.
bool PaintRow(RowLoop& loop, int16_t row);
// Writes the row buffer, without paint marks, to the output row and moves it
// one row down the page.
void EmitRow(RowLoop& loop);
// After a row's PaintRow: whether no object of any list can paint on a later
// row, because every present list has been walked to its end and keeps
// nothing that may still paint. The rest of the page is then background.
bool NothingLeftToPaint(const RowLoop& loop);
// 2400 pixel values -> 1200 bytes of two grey levels, the left pixel in the
// high half. The portable form is the reference for the fast one.
void PackGreyRow(const uint8_t* pixels, uint8_t* out);
void PackGreyRowPortable(const uint8_t* pixels, uint8_t* out);

}  // namespace pelmora
