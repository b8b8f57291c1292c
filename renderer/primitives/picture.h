// SPDX-License-Identifier: Apache-2.0
// Pictures in the GPH format and the built-in label frame.
#pragma once
#include <cstdint>

#include "datafiles/data_file_store.h"
#include "engine/engine.h"
#include "report/records.h"

namespace pelmora {

constexpr int kReadEnd = -1;  // end of data from ReadPictureByte / ReadByteChain

extern const uint8_t kBuiltinFrame[274];  // the same bytes as PRSBLK.GPH

// Fills element index of list (nothing when the list is absent or index lies
// outside it) with the picture that item names, found through store.
void CreatePictureObject(ObjectList& list, int32_t index, const PictureItem& item, DataFileStore& store);
// Fills element index of list with the built-in frame, its top-left corner at (x, y).
void CreateLabelFrame(ObjectList& list, int32_t index, int x, int y);
int ReadPictureByte(PictureData& picture);
int ReadByteChain(PictureData& picture);
void PlainRowCallback(DrawObject& object, uint8_t* row);
void TwoColourRowCallback(DrawObject& object, uint8_t* row);
void FourColourRowCallback(DrawObject& object, uint8_t* row);
// The twin of one of the three row operations above that clips every run to
// the page on its own, as they do for pictures reaching past an edge of the
// page (any other operation is returned as it is). Tests compare the two.
RowOperation ClippedRowOperation(RowOperation op);
// Reads a picture's four header bytes from its stream and chooses the row
// operation and colour slots that its coding needs; false at end of data.
bool ReadPictureHeader(DrawObject& object);

}  // namespace pelmora
