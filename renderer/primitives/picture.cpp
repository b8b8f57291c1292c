// Picture objects: one row of a run-length coded GPH picture per page row,
// with left and top skip, a visible width and row budget, and two mirror modes.
#include "primitives/picture.h"

#include <algorithm>
#include <cstring>

#include "engine/pixels.h"

namespace pelmora {

namespace {

// Chains longer than any real picture are cut here so that sums and run
// arithmetic stay far from int overflow; a hostile file only loses pixels.
constexpr int32_t kChainLimit = 1 << 28;

// The read-ahead of one picture held in locals for the length of a row, so
// that the writes into the row buffer do not force it back to memory after
// every pixel. It reads exactly as ReadPictureByte does and hands its state
// back when the row is done.
class RowReader {
 public:
  explicit RowReader(PictureData& p)
      : p_(p), base_(p.stream.base), position_(p.stream.position), end_(p.stream.end), next_(p.aheadNext),
        count_(p.aheadCount) {
    std::memcpy(ahead_, p.ahead, sizeof ahead_);
  }
  ~RowReader() {
    p_.stream.position = position_;
    p_.aheadNext = next_;
    p_.aheadCount = count_;
    std::memcpy(p_.ahead, ahead_, sizeof ahead_);
  }
  RowReader(const RowReader&) = delete;
  RowReader& operator=(const RowReader&) = delete;

  int Byte() {
    if (next_ >= count_) {
      uint8_t n = 0;
      if (base_ && position_ < end_ && end_ - position_ >= sizeof ahead_) {
        std::memcpy(ahead_, base_ + position_, sizeof ahead_);  // a whole block of four
        position_ += sizeof ahead_;
        n = sizeof ahead_;
      }
      while (n < sizeof ahead_ && base_ && position_ < end_) ahead_[n++] = base_[position_++];
      count_ = n;
      next_ = 0;
      if (n == 0) return kReadEnd;
    }
    return ahead_[next_++];
  }

  // A 255-chain; *bytes receives how many bytes it read (also at end of data).
  int Chain(int32_t* bytes) {
    int32_t sum = 0;
    int32_t count = 0;
    for (;;) {
      const int b = Byte();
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

 private:
  PictureData& p_;
  const uint8_t* base_;
  uint32_t position_, end_;
  uint8_t next_, count_;
  uint8_t ahead_[4];
};

// n > 0 pixels of one colour. Runs are mostly short: up to 16 pixels take
// two overlapping stores instead of a call.
inline void Fill(uint8_t* p, uint8_t colour, int32_t n) {
  if (n > 16) {
    std::memset(p, colour, static_cast<size_t>(n));
  } else if (n >= 8) {
    const uint64_t v = colour * 0x0101010101010101ull;
    std::memcpy(p, &v, 8);
    std::memcpy(p + n - 8, &v, 8);
  } else if (n >= 4) {
    const uint32_t v = colour * 0x01010101u;
    std::memcpy(p, &v, 4);
    std::memcpy(p + n - 4, &v, 4);
  } else {
    p[0] = colour;
    p[n - 1] = colour;
    p[n / 2] = colour;
  }
}

// row[mirror - src] = before[src] for src in [from, to), every target on the
// row; 8 pixels at a time by a byte swap where the compiler has one.
void CopyMirrored(uint8_t* row, const uint8_t* before, int32_t from, int32_t to, int32_t mirror) {
  int32_t src = from;
#if defined(__GNUC__)
  for (; src + 8 <= to; src += 8) {
    uint64_t v;
    std::memcpy(&v, before + src, sizeof v);
    v = __builtin_bswap64(v);
    std::memcpy(row + mirror - src - 7, &v, sizeof v);
  }
#endif
  for (; src < to; ++src) row[mirror - src] = before[src];
}

// How a coding splits a code byte: colour bits above lengthBits.
struct Coding {
  int lengthBits;
  bool plain;  // colour is a colour code (through kColorTable), else a slot
};

void Finish(DrawObject& o) { o.state = kIdle; }

// Decodes one picture row into the scanline. Every write is checked against
// 0..2399; the row never reads past its own bytes or the stream's end.
template <int kLengthBits, bool kPlain>
void DecodeRow(DrawObject& o, uint8_t* row) {
  PictureData& p = o.picture;
  constexpr int32_t kMaxField = (1 << kLengthBits) - 1;
  const int32_t step = p.mirrorMode == 2 ? -1 : 1;
  int32_t pen = p.column;
  int32_t skip = p.leftSkip;
  int32_t budget = p.visibleWidth;
  int32_t painted = 0;
  uint8_t slots[4];
  std::memcpy(slots, p.slots, sizeof slots);
  bool finished = false;
  {
    RowReader in(p);
    int32_t count;
    {
      int32_t bytes = 0;
      count = in.Chain(&bytes);
    }
    if (count == kReadEnd) finished = true;
    // A row whose byte count is 0 is an empty row: it paints nothing and still
    // takes one row of the picture.
    while (!finished && count > 0) {
      const int code = in.Byte();
      if (code == kReadEnd) {
        finished = true;
        break;
      }
      --count;
      int32_t run = (code & kMaxField) + 1;
      if ((code & kMaxField) == kMaxField) {
        int32_t chainBytes = 0;
        const int extra = in.Chain(&chainBytes);
        if (extra == kReadEnd) {
          finished = true;
          break;
        }
        // A chain running past the row's byte count is still read whole (it is
        // one value); the row then ends after this run.
        count -= chainBytes;
        run += extra;
      }
      const int colourField = code >> kLengthBits;
      const uint8_t colour = kPlain ? kColorTable[colourField & 7] : slots[colourField & 3];

      if (skip > 0) {
        // The left skip cuts whole runs, then the front of the run it ends in.
        skip -= run;
        run = skip >= 0 ? 0 : -skip;
        if (skip < 0) skip = 0;
      }
      // The run paints min(run, budget) pixels from the pen on, rightwards or
      // (mirror mode 2) leftwards, all of one colour: one fill of the part
      // that lies on the page.
      const int32_t n = budget > 0 ? std::min(run, budget) : 0;
      if (n > 0) {
        const int32_t first = step > 0 ? pen : pen - n + 1;
        const int32_t lo = std::max(first, 0), hi = std::min(first + n, static_cast<int32_t>(kPageWidth));
        if (lo < hi) Fill(row + lo, colour, hi - lo);
        pen += step * n;
        budget -= n;
        painted += n;
      }
      if (budget <= 0) {
        // The rest of the row lies beyond the visible width: drop its bytes.
        while (count > 0) {
          if (in.Byte() == kReadEnd) {
            finished = true;
            break;
          }
          --count;
        }
      }
    }
  }
  if (finished) return Finish(o);

  if (p.mirrorMode == 1 && painted > 0) {
    // Copy from a snapshot of the painted pixels, so that a negative gap that
    // makes the copy overlap them still copies what this row painted.
    const int32_t srcBegin = std::max<int32_t>(p.column, 0);
    const int32_t srcEnd = std::min<int32_t>(p.column + painted, kPageWidth);
    if (srcBegin < srcEnd) {
      uint8_t before[kPageWidth];
      std::memcpy(before + srcBegin, row + srcBegin, static_cast<size_t>(srcEnd - srcBegin));
      // Pixel column + k goes to column - 1 - gap - k; only the sources
      // whose mirror lies on the page are copied.
      const int32_t mirror = p.column + p.column - 1 - p.mirrorGap;
      const int32_t from = std::max<int32_t>(srcBegin, mirror - kPageWidth + 1);
      const int32_t to = std::min<int32_t>(srcEnd, mirror + 1);
      CopyMirrored(row, before, from, to, mirror);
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
  RowReader in(p);
  int32_t bytes = 0;
  return in.Chain(&bytes);
}

void PlainRowCallback(DrawObject& o, uint8_t* row) { DecodeRow<5, true>(o, row); }
void TwoColourRowCallback(DrawObject& o, uint8_t* row) { DecodeRow<7, false>(o, row); }
void FourColourRowCallback(DrawObject& o, uint8_t* row) { DecodeRow<6, false>(o, row); }

bool ReadPictureHeader(DrawObject& o) {
  PictureData& p = o.picture;
  p.aheadNext = p.aheadCount = 0;
  int header[4];
  for (int& h : header) {
    h = ReadPictureByte(p);
    if (h == kReadEnd) return false;
  }
  o.rowCallback = PlainRowCallback;
  const int flagsA = header[1] >> 4;
  const int flagsB = header[3] >> 4;
  if (flagsA & 8) {
    o.rowCallback = (flagsB & 8) ? FourColourRowCallback : TwoColourRowCallback;
    p.slots[1] = kColorTable[flagsA & 7];
    p.slots[2] = kColorTable[flagsB & 7];
  }
  return true;
}

void CreatePictureObject(ObjectList& list, int32_t index, const PictureItem& item, DataFileStore& store) {
  DrawObject* slot = ListSlot(list, index);
  if (!slot) return;
  DrawObject& o = *slot;
  std::memset(&o, 0, sizeof o);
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
  if (!FindDataFile(store, p.stream, name)) return;
  if (!ReadPictureHeader(o)) return;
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
