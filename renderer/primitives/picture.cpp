// Picture objects: one row of a run-length coded GPH picture per page row,
// with left and top skip, a visible width and row budget, and two mirror modes.
#include "primitives/picture.h"

#include <cstring>

#include "compose/context.h"
#include "engine/pixels.h"

namespace pelmora {

namespace {

// Chains longer than any real picture are cut here so that sums and run
// arithmetic stay far from int overflow; a hostile file only loses pixels.
constexpr int32_t kChainLimit = 1 << 28;

// A 255-chain; *bytes receives how many bytes it read (also at end of data).
int ReadChainCounted(PictureData& p, int32_t* bytes) {
  int32_t sum = 0;
  int32_t count = 0;
  for (;;) {
    const int b = ReadPictureByte(p);
    if (b == kReadEnd) {
      *bytes = count;
      return kReadEnd;
    }
    ++count;
    if (sum < kChainLimit) sum += b;
    if (b != 255) break;
  }
  *bytes = count;
  return sum < kChainLimit ? sum : kChainLimit;
}

// How a coding splits a code byte: colour bits above lengthBits.
struct Coding {
  int lengthBits;
  bool plain;  // colour is a colour code (through kColorTable), else a slot
};

void Finish(DrawObject& o) { o.state = kIdle; }

// Decodes one picture row into the scanline. Every write is checked against
// 0..2399; the row never reads past its own bytes or the stream's end.
void DecodeRow(DrawObject& o, Coding coding) {
  PictureData& p = o.picture;
  uint8_t* row = o.ctx->scanline;
  const int32_t maxField = (1 << coding.lengthBits) - 1;
  const int32_t step = p.mirrorMode == 2 ? -1 : 1;
  int32_t pen = p.column;
  int32_t skip = p.leftSkip;
  int32_t budget = p.visibleWidth;
  int32_t painted = 0;

  int32_t count = ReadByteChain(p);
  if (count == kReadEnd) return Finish(o);
  // A row whose byte count is 0 is an empty row: it paints nothing and still
  // takes one row of the picture.
  while (count > 0) {
    const int code = ReadPictureByte(p);
    if (code == kReadEnd) return Finish(o);
    --count;
    int32_t run = (code & maxField) + 1;
    if ((code & maxField) == maxField) {
      int32_t chainBytes = 0;
      const int extra = ReadChainCounted(p, &chainBytes);
      if (extra == kReadEnd) return Finish(o);
      // A chain running past the row's byte count is still read whole (it is
      // one value); the row then ends after this run.
      count -= chainBytes;
      run += extra;
    }
    const int colourField = code >> coding.lengthBits;
    const uint8_t colour = coding.plain ? kColorTable[colourField & 7] : p.slots[colourField & 3];

    if (skip > 0) {
      // The left skip cuts whole runs, then the front of the run it ends in.
      skip -= run;
      run = skip >= 0 ? 0 : -skip;
      if (skip < 0) skip = 0;
    }
    for (; run > 0 && budget > 0; --run, --budget, ++painted, pen += step) {
      if (pen >= 0 && pen < kPageWidth) row[pen] = colour;
    }
    if (budget <= 0) {
      // The rest of the row lies beyond the visible width: drop its bytes.
      while (count > 0) {
        if (ReadPictureByte(p) == kReadEnd) return Finish(o);
        --count;
      }
    }
  }

  if (p.mirrorMode == 1 && painted > 0) {
    // Copy from a snapshot of the row, so that a negative gap that makes the
    // copy overlap the painted pixels still copies what this row painted.
    uint8_t before[kPageWidth];
    std::memcpy(before, row, sizeof before);
    for (int32_t k = 0; k < painted; ++k) {
      const int32_t src = p.column + k;
      const int32_t dst = p.column - 1 - p.mirrorGap - k;
      if (src >= 0 && src < kPageWidth && dst >= 0 && dst < kPageWidth) row[dst] = before[src];
    }
  }

  // Rows left that start at 0 or below never count down to 0: such a picture
  // runs until its data (or the page) ends.
  if (p.rowsLeft > 0 && --p.rowsLeft == 0) Finish(o);
}

}  // namespace

int ReadPictureByte(PictureData& p) {
  if (p.aheadNext >= p.aheadCount) {
    ByteStream& s = p.stream;
    uint8_t n = 0;
    while (n < sizeof p.ahead && s.base && s.position < s.end) p.ahead[n++] = s.base[s.position++];
    p.aheadCount = n;
    p.aheadNext = 0;
    if (n == 0) return kReadEnd;
  }
  return p.ahead[p.aheadNext++];
}

int ReadByteChain(PictureData& p) {
  int32_t bytes = 0;
  return ReadChainCounted(p, &bytes);
}

void PlainRowCallback(DrawObject& o) { DecodeRow(o, Coding{5, true}); }
void TwoColourRowCallback(DrawObject& o) { DecodeRow(o, Coding{7, false}); }
void FourColourRowCallback(DrawObject& o) { DecodeRow(o, Coding{6, false}); }

void CreatePictureObject(RenderContext& ctx, int32_t index, const PictureItem& item) {
  ObjectList& list = ctx.lists[kPictureList];
  if (!list.items || index < 0 || index >= list.count) return;
  DrawObject& o = list.items[index];
  std::memset(&o, 0, sizeof o);
  o.ctx = &ctx;
  o.startRow = item.y;
  o.rowCallback = PlainRowCallback;
  PictureData& p = o.picture;
  p.column = item.x;
  p.mirrorGap = item.mirrorGap;
  p.leftSkip = item.leftSkip;
  p.visibleWidth = item.visibleWidth;
  p.rowsLeft = item.visibleRows;
  p.mirrorMode = item.mirrorMode;
  p.slots[0] = kBackgroundPixel;

  // The name field is 13 bytes and may lack its NUL in a hostile item.
  char name[sizeof item.name + 1];
  std::memcpy(name, item.name, sizeof item.name);
  name[sizeof item.name] = 0;
  if (!FindDataFile(ctx.store, p.stream, name)) return;

  p.aheadNext = p.aheadCount = 0;
  int header[4];
  for (int& h : header) {
    h = ReadPictureByte(p);
    if (h == kReadEnd) return;
  }
  const int flagsA = header[1] >> 4;
  const int flagsB = header[3] >> 4;
  if (flagsA & 8) {
    o.rowCallback = (flagsB & 8) ? FourColourRowCallback : TwoColourRowCallback;
    p.slots[1] = kColorTable[flagsA & 7];
    p.slots[2] = kColorTable[flagsB & 7];
  }
  for (int32_t r = 0; r < item.topSkip; ++r) {
    int32_t count = ReadByteChain(p);
    if (count == kReadEnd) return;
    for (; count > 0; --count) {
      if (ReadPictureByte(p) == kReadEnd) return;
    }
  }
  o.state = kWaiting;
}

}  // namespace pelmora
