// SPDX-License-Identifier: Apache-2.0
// The fixed-size drawing object shared by every kind, told apart by its row operation.
#pragma once
#include <cstdint>

#include "engine/object_records.h"

namespace pelmora {

struct DrawObject;

// A row operation paints the object's share of the current row (row: its
// 2400 pixels) and advances its own progress. All else it reads was handed
// to the object when it was made.
using RowOperation = void (*)(DrawObject& object, uint8_t* row);

enum ObjectState : uint8_t { kIdle = 0, kWaiting = 1, kActive = 2, kEndMarker = 3 };

// Trivially constructible: lists are zero-filled arrays of these.
struct DrawObject {
  int16_t startRow;
  uint8_t state;
  RowOperation rowCallback;
  union {
    TextData text;
    StrokeData stroke;
    LineBundleData line;
    PictureData picture;
    TraceData trace;
  };
};

// The line bundle must not make every object larger.
static_assert(sizeof(LineBundleData) <= sizeof(TraceData));

}  // namespace pelmora
