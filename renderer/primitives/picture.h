// Pictures in the GPH format and the built-in label frame.
#pragma once
#include <cstdint>

#include "report/byte_stream.h"

namespace pelmora {

struct DrawObject;
struct RenderContext;
struct PictureItem;

struct PictureData {
  int16_t column;
  int16_t leftSkip;
  int16_t visibleWidth;
  int16_t rowsLeft;
  ByteStream stream;  // bytes belong to the data file store
  uint8_t mirrorMode;
  int16_t mirrorGap;
  uint8_t slots[4];
  uint8_t aheadNext;   // index of the next buffered byte
  uint8_t aheadCount;  // buffered bytes
  uint8_t ahead[4];
};

struct FrameData {
  int16_t column;
  int16_t rowsLeft;
  uint16_t readPosition;  // into the built-in frame picture
  uint8_t colour;
};

constexpr int kReadEnd = -1;  // end of data from ReadPictureByte / ReadByteChain

extern const uint8_t kBuiltinFrame[274];  // the same bytes as PRSBLK.GPH

void CreatePictureObject(RenderContext& ctx, int32_t index, const PictureItem& item);
void CreateLabelFrame(RenderContext& ctx, int32_t index, int x, int y);
int ReadPictureByte(PictureData& picture);
int ReadByteChain(PictureData& picture);
void PlainRowCallback(DrawObject& object);
void TwoColourRowCallback(DrawObject& object);
void FourColourRowCallback(DrawObject& object);
void FrameRowCallback(DrawObject& object);

}  // namespace pelmora
