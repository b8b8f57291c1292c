// Object lists and the row loop of the scanline engine.
#pragma once
#include <cstdint>

namespace pelmora {

struct DrawObject;
struct RenderContext;

// count + 1 zero-filled records, the last one EndMarker; null when memory runs out.
DrawObject* NewObjectList(int32_t count);
void FreeObjectList(DrawObject* list);
// The skip links of a list of count elements (see ObjectList); null when memory runs out.
int32_t* NewSkipLinks(int32_t count);
void FreeSkipLinks(int32_t* links);
int CompareStartRow(const DrawObject& a, const DrawObject& b);
// Stable sort of a list's first n elements by start row.
void SortObjectList(DrawObject* list, int32_t n);
void ResetListCursors(RenderContext& ctx);
void RenderRow(RenderContext& ctx, int16_t row);
// Writes the row buffer to the output row and moves it one row down the page.
void EmitRow(RenderContext& ctx);
// 2400 pixel values -> 1200 bytes of two grey levels, the left pixel in the
// high half. The portable form is the reference for the fast one.
void PackGreyRow(const uint8_t* pixels, uint8_t* out);
void PackGreyRowPortable(const uint8_t* pixels, uint8_t* out);

}  // namespace pelmora
