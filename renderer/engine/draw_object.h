// The fixed-size drawing object shared by every kind, told apart by its row operation.
#pragma once
#include <cstdint>

#include "primitives/line_stroke.h"
#include "primitives/picture.h"
#include "primitives/trace.h"
#include "text/text_object.h"

namespace pelmora {

struct DrawObject;
struct RenderContext;

// A row operation paints the object's share of the current row and advances
// its own progress; it reaches the row buffer through object.ctx.
using RowOperation = void (*)(DrawObject& object);

enum ObjectState : uint8_t { kIdle = 0, kWaiting = 1, kActive = 2, kEndMarker = 3 };

// Trivially constructible: lists are zero-filled arrays of these.
struct DrawObject {
  int16_t startRow;
  uint8_t state;
  RowOperation rowCallback;
  RenderContext* ctx;
  union {
    TextData text;
    StrokeData stroke;
    PictureData picture;
    FrameData frame;
    TraceData trace;
  };
};

}  // namespace pelmora
