// Object lists and the row loop of the scanline engine.
#pragma once
#include <cstdint>

namespace pelmora {

struct DrawObject;
struct RenderContext;

// count + 1 zero-filled records, the last one EndMarker; null when memory runs out.
DrawObject* NewObjectList(int32_t count);
void FreeObjectList(DrawObject* list);
int CompareStartRow(const DrawObject& a, const DrawObject& b);
// Stable sort of a list's first n elements by start row.
void SortObjectList(DrawObject* list, int32_t n);
void ResetListCursors(RenderContext& ctx);
void RenderRow(RenderContext& ctx, int16_t row);
void EmitRow(RenderContext& ctx);

}  // namespace pelmora
