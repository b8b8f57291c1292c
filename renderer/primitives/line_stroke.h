// Line strokes with end markers, painted through PutPixel.
#pragma once
#include <cstdint>

namespace pelmora {

struct DrawObject;
struct RenderContext;
struct LineRecord;

struct MarkerState {
  uint8_t patternRow;  // row index into MarkerShapes
  int16_t leftColumn;
  uint8_t rowsPainted; // 23: complete or absent
};

struct StrokeData {
  MarkerState markerA;
  int16_t markerBStartRow;
  MarkerState markerB;
  int16_t column;
  int16_t firstRow;
  int16_t endColumn;
  int16_t endRow;
  int16_t error;
  int16_t rows;
  int16_t quotient;
  int16_t remainder;
  int16_t firstRowCount;
  uint8_t colourByte;  // bits 5-7 direction class, bits 0-4 pixel value
};

struct ClipWindow {
  int16_t left, top, right, bottom;
};

enum DirectionClass : uint8_t {
  kRightShallow = 0x20,
  kRightDiagonal = 0x40,
  kRightSteep = 0x60,
  kLeftSteep = 0x80,
  kLeftDiagonal = 0xA0,
  kLeftShallow = 0xC0,
};

extern const uint8_t kMarkerShapes[207][3];

void NormalizeLineRecord(LineRecord& record);
// Number of strokes of a normalised record: (style >> 4) & 7.
inline int StrokeCount(uint8_t style) { return (style >> 4) & 7; }
uint8_t ClassifyDirection(int x1, int y1, int x2, int y2);
void BuildLineStrokes(RenderContext& ctx, const LineRecord& record);
void SetupStroke(RenderContext& ctx, int x1, int y1, int x2, int y2, const ClipWindow& window,
                 int colourCode);
bool AdvanceStroke(StrokeData& stroke);  // false when the walk passed the end row
void StrokeRowCallback(DrawObject& object);
void PaintMarkerRow(uint8_t* row, MarkerState& marker, uint8_t colourValue);

}  // namespace pelmora
