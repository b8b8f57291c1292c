// Line strokes with end markers, painted through PutPixel.
#pragma once
#include <cstdint>

#include "engine/engine.h"
#include "report/line_records.h"
#include "report/records.h"

namespace pelmora {

struct ClipWindow {
  int16_t left, top, right, bottom;
};

extern const uint8_t kMarkerShapes[207][3];

// The strokes of a normalised record, in the line list's elements from
// accepted on; accepted counts the strokes that survived clipping.
void BuildLineStrokes(ObjectList& list, int32_t& accepted, const LineRecord& record);
void SetupStroke(ObjectList& list, int32_t& accepted, int x1, int y1, int x2, int y2, const ClipWindow& window,
                 int colourCode);
bool AdvanceStroke(StrokeData& stroke);  // false when the walk passed the end row
void StrokeRowCallback(DrawObject& object, uint8_t* row);
// Folds the strokes that one record left in the line list's elements from
// first on into the element first, whose row operation paints them all;
// accepted then counts that one. Strokes that do not share their walk are
// left as they are. Painting order within the line list does not change a
// pixel (PutPixel keeps a value or marks a conflict, whatever the order).
void BundleLineStrokes(ObjectList& list, int32_t& accepted, int32_t first);
void LineRowCallback(DrawObject& object, uint8_t* row);
void PaintMarkerRow(uint8_t* row, MarkerState& marker, uint8_t colourValue);

}  // namespace pelmora
