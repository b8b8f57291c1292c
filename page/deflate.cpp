// SPDX-License-Identifier: Apache-2.0
// zlib streams of image data: libdeflate for the data, whole or in strips
// compressed side by side, and zlib for run-only matching.
#include "page/deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "page/le_bytes.h"
#include "page/worker_pool.h"
#include "pelmora/port.h"

namespace pelmora::page {

namespace {

// libdeflate's level 4 matches libpng's default (zlib level 6) in size on
// our pages at less than half its time.
constexpr int kWholeLevel = 4;
constexpr size_t kWindowBytes = 32768;
constexpr size_t kMinStripBytes = 256 * 1024;  // smaller strips are not worth a thread
constexpr int kMaxStrips = 32;

struct FreeCompressor {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, FreeCompressor>;

// Clears the final mark of a complete raw deflate stream of n bytes and ends
// it on a byte boundary with an empty stored block, so that another stream
// can follow it; n grows by up to 5 bytes, for which the buffer has room.
// The last block is found by decoding the stream block by block: zlib stops
// at each block's end and tells where the next block's header begins.
bool EndOnByteBoundary(uint8_t* stream, size_t& n, std::vector<uint8_t>& scratch) {
  z_stream s{};
  if (inflateInit2(&s, -15) != Z_OK) return false;
  s.next_in = stream;
  s.avail_in = static_cast<uInt>(n);
  size_t headerByte = 0;  // where the header of the block being decoded begins
  uint8_t headerBit = 1;
  int unused = -1;  // unused bits of the last byte once the final block has ended
  int r;
  do {
    s.next_out = scratch.data();
    s.avail_out = static_cast<uInt>(scratch.size());
    r = inflate(&s, Z_BLOCK);
    if (r == Z_OK && (s.data_type & 128) && (s.data_type & 0x38) == 0) {
      // At the end of a block (64: the final one): data_type & 7 bits of
      // the last byte read are unused, and the next header starts there.
      const int bits = s.data_type & 7;
      if (s.data_type & 64) {
        unused = bits;
      } else {
        const size_t read = static_cast<size_t>(s.next_in - stream);
        headerByte = bits ? read - 1 : read;
        headerBit = static_cast<uint8_t>(bits ? 1u << (8 - bits) : 1u);
      }
    }
  } while (r == Z_OK);
  const bool whole = r == Z_STREAM_END && unused >= 0 && s.avail_in == 0;
  inflateEnd(&s);
  if (!whole || headerByte >= n || !(stream[headerByte] & headerBit)) return false;
  stream[headerByte] &= static_cast<uint8_t>(~headerBit);
  // The stored block's three header bits (not final, stored) are zero: they
  // lie in the unused bits of the last byte when three are left, else a
  // zero byte holds the rest of them; then length 0 and its complement.
  if (unused < 3) stream[n++] = 0;
  static constexpr uint8_t kEmpty[4] = {0x00, 0x00, 0xFF, 0xFF};
  std::memcpy(stream + n, kEmpty, 4);
  n += 4;
  return true;
}

// One strip of the input as raw deflate blocks that end on a byte boundary
// (but for the last strip), so that the strips join into one stream.
// Whole data: libdeflate, each strip on its own. Runs only: zlib, with the
// window before the strip preset as its dictionary and a sync flush at the end.
struct Strip {
  const uint8_t* data = nullptr;
  size_t size = 0;
  const uint8_t* dictionary = nullptr;
  size_t dictionarySize = 0;
  bool last = false;
  bool runsOnly = false;
  libdeflate_compressor* compressor = nullptr;  // lent by the caller, else one of its own
  std::vector<uint8_t> out;  // sized to what was written when ok
  uint32_t adler = 1;
  bool ok = false;

  void Compress() {
    ok = false;
    try {
      ok = runsOnly ? DeflateRuns() : DeflateBlocks();
    } catch (const std::bad_alloc&) {
      ok = false;
    }
    if (ok) adler = libdeflate_adler32(1, data, size);
  }

  bool DeflateBlocks() {
    Compressor own;
    if (!compressor) own.reset(libdeflate_alloc_compressor(kWholeLevel));
    libdeflate_compressor* const c = compressor ? compressor : own.get();
    if (!c) return false;
    const size_t bound = libdeflate_deflate_compress_bound(c, size) + 5;
    const std::unique_ptr<uint8_t[]> buffer(new uint8_t[bound]);  // only the part written is touched
    size_t n = libdeflate_deflate_compress(c, data, size, buffer.get(), bound - 5);
    if (n == 0) return false;
    if (!last) {
      std::vector<uint8_t> scratch(32768);
      if (!EndOnByteBoundary(buffer.get(), n, scratch)) return false;
    }
    out.assign(buffer.get(), buffer.get() + n);
    return true;
  }

  bool DeflateRuns() {
    z_stream s{};
    if (deflateInit2(&s, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) return false;
    bool done = false;
    try {
      done = Deflate(s);
    } catch (...) {
      deflateEnd(&s);
      throw;
    }
    deflateEnd(&s);
    return done;
  }

  bool Deflate(z_stream& s) {
    if (dictionarySize &&
        deflateSetDictionary(&s, dictionary, static_cast<uInt>(dictionarySize)) != Z_OK)
      return false;
    out.resize(std::max<size_t>(4096, size / 8));
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    size_t fed = 0;
    for (;;) {
      if (s.avail_in == 0 && fed < size) {
        const size_t piece = std::min<size_t>(size - fed, size_t{1} << 30);
        s.next_in = const_cast<Bytef*>(data + fed);
        s.avail_in = static_cast<uInt>(piece);
        fed += piece;
      }
      if (s.avail_out == 0) {
        const size_t written = out.size();
        out.resize(2 * written);
        s.next_out = out.data() + written;
        s.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - written, size_t{1} << 30));
      }
      const bool allIn = fed == size;
      const int flush = !allIn ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
      const int r = deflate(&s, flush);
      if (r == Z_STREAM_END) break;
      if (r == Z_STREAM_ERROR || (r == Z_BUF_ERROR && s.avail_out != 0)) return false;
      // A sync flush is complete once it leaves output space unused.
      if (!last && allIn && s.avail_in == 0 && s.avail_out != 0) break;
    }
    out.resize(static_cast<size_t>(s.next_out - out.data()));
    return true;
  }
};

// Runs work on every item, on the calling thread and up to helpers pool
// threads: each takes the next item not taken.
template <typename Item>
void RunEach(std::vector<Item>& items, void (Item::*work)(), int helpers) {
  struct Team {
    std::vector<Item>* items;
    void (Item::*work)();
    std::atomic<size_t> next{0};
    static void Run(void* self) {
      auto* team = static_cast<Team*>(self);
      for (size_t k; (k = team->next.fetch_add(1)) < team->items->size();) ((*team->items)[k].*team->work)();
    }
  } team{&items, work};
  WorkerPool::Shared().Run(&Team::Run, &team, helpers);
}

Status CompressStrips(const uint8_t* data, size_t size, const DeflateSettings& settings, std::vector<uint8_t>& out) {
  // More strips than threads when the data allows: the threads take the
  // next strip as they come free, so one that a busy machine holds up
  // leaves the rest to the others.
  const int threads = std::max(1, settings.threads);
  const int count = threads == 1 ? 1 : static_cast<int>(std::clamp<size_t>(size / kMinStripBytes, 1, kMaxStrips));
  std::vector<Strip> strips(static_cast<size_t>(count));
  const size_t each = size / static_cast<size_t>(count);
  for (int k = 0; k < count; ++k) {
    Strip& strip = strips[k];
    const size_t begin = each * static_cast<size_t>(k);
    const size_t end = k + 1 == count ? size : begin + each;
    strip.data = data + begin;
    strip.size = end - begin;
    strip.dictionarySize = std::min(begin, kWindowBytes);
    strip.dictionary = data + begin - strip.dictionarySize;
    strip.last = k + 1 == count;
    strip.runsOnly = settings.runsOnly;
  }
  RunEach(strips, &Strip::Compress, std::min(threads, count) - 1);

  size_t total = 2 + 4;
  uint32_t adler = 1;
  for (const Strip& strip : strips) {
    if (!strip.ok) return Status::Error("out of memory");
    total += strip.out.size();
    adler = static_cast<uint32_t>(adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.size)));
  }
  out.resize(total);
  uint8_t* at = out.data();
  *at++ = 0x78;  // deflate with a 32 KiB window
  *at++ = 0x9C;  // default level, no dictionary, header check
  for (const Strip& strip : strips) {
    std::memcpy(at, strip.out.data(), strip.out.size());
    at += strip.out.size();
  }
  PutBig32(at, adler);
  return Status::Ok();
}

Status CompressWhole(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  const Compressor compressor(libdeflate_alloc_compressor(kWholeLevel));
  if (!compressor) return Status::Error("out of memory");
  // Left uninitialised: the bound is about the input's size, and only the
  // part written is ever touched.
  const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), size);
  const std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bound]);
  if (!buffer) return Status::Error("out of memory");
  const size_t written = libdeflate_zlib_compress(compressor.get(), data, size, buffer.get(), bound);
  if (written == 0) return Status::Error("the data could not be compressed");
  out.assign(buffer.get(), buffer.get() + written);
  return Status::Ok();
}

using port::U8x16;
using port::I8x16;

inline U8x16 Load16(const uint8_t* p) {
  U8x16 v;
  std::memcpy(&v, p, 16);
  return v;
}

inline size_t SumLanes(I8x16 counts) {
  size_t sum = 0;
  for (int k = 0; k < 16; ++k) sum += static_cast<uint8_t>(counts[k]);
  return sum;
}

struct RowChanges {
  size_t none, up;
};

// Changes between neighbouring bytes of the row as it is (None) and of its
// difference to the row above (Up).
RowChanges CountChanges(const uint8_t* row, const uint8_t* above, size_t n) {
  RowChanges c{0, 0};
  size_t i = 0;
  // Sixteen neighbour pairs (i, i + 1) at a time, counted in byte lanes
  // (a true comparison is -1) that are summed before they could overflow.
  I8x16 noneLanes = {}, upLanes = {};
  int inLanes = 0;
  for (; i + 17 <= n; i += 16) {
    const U8x16 a = Load16(row + i), b = Load16(row + i + 1);
    noneLanes -= reinterpret_cast<I8x16>(a != b);
    upLanes -= reinterpret_cast<I8x16>((a - Load16(above + i)) != (b - Load16(above + i + 1)));
    if (++inLanes == 127) {
      c.none += SumLanes(noneLanes);
      c.up += SumLanes(upLanes);
      noneLanes = upLanes = I8x16{};
      inLanes = 0;
    }
  }
  c.none += SumLanes(noneLanes);
  c.up += SumLanes(upLanes);
  for (; i + 1 < n; ++i) {
    c.none += row[i] != row[i + 1];
    c.up += static_cast<uint8_t>(row[i] - above[i]) != static_cast<uint8_t>(row[i + 1] - above[i + 1]);
  }
  return c;
}

void WriteUp(const uint8_t* row, const uint8_t* above, size_t n, uint8_t* out) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const U8x16 d = Load16(row + i) - Load16(above + i);
    std::memcpy(out + i, &d, 16);
  }
  for (; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - above[i]);
}

}  // namespace

Status ZlibCompress(const uint8_t* data, size_t size, const DeflateSettings& settings, std::vector<uint8_t>& out) {
  try {
    if (settings.threads <= 1 && !settings.runsOnly) return CompressWhole(data, size, out);
    return CompressStrips(data, size, settings, out);
  } catch (const std::bad_alloc&) {
    return Status::Error("out of memory");
  }
}

Status FilterPngRows(const uint8_t* top, ptrdiff_t stride, int height, size_t rowBytes, PngRows& out) {
  out.changes = 0;
  try {
    out.bytes.resize(static_cast<size_t>(std::max(height, 0)) * (rowBytes + 1));
  } catch (const std::bad_alloc&) {
    return Status::Error("out of memory");
  }
  uint8_t* at = out.bytes.data();
  const uint8_t* above = nullptr;
  for (int r = 0; r < height; ++r, at += rowBytes + 1) {
    const uint8_t* row = top + static_cast<ptrdiff_t>(r) * stride;
    // A row like the one above is a run already when it holds one value
    // (None keeps the runs of blank rows unbroken by filter bytes), else Up
    // turns it into zeros.
    if (above && std::memcmp(row, above, rowBytes) == 0) {
      if (std::memcmp(row, row + 1, rowBytes - 1) == 0) {
        at[0] = 0;
        std::memcpy(at + 1, row, rowBytes);
      } else {
        at[0] = 2;
        std::memset(at + 1, 0, rowBytes);
      }
      above = row;
      continue;
    }
    // The first row has no row above: Up would leave it as it is.
    const RowChanges c = CountChanges(row, above ? above : row, rowBytes);
    if (above && c.up < c.none) {
      at[0] = 2;  // Up
      WriteUp(row, above, rowBytes, at + 1);
      out.changes += c.up;
    } else {
      at[0] = 0;  // None
      std::memcpy(at + 1, row, rowBytes);
      out.changes += c.none;
    }
    above = row;
  }
  return Status::Ok();
}

namespace {

constexpr size_t kRowStripBytes = 256 * 1024;
// Strips at work at once: more would hold a compressor and a strip's rows
// each for little more speed on one page.
constexpr int kMaxStripsAtOnce = 4;

// One strip of rows: filtered, then compressed, its rows let go.
struct RowStrip {
  const uint8_t* top;
  ptrdiff_t stride;
  size_t rowBytes;
  int first, rows;  // rows [first, first + rows) of the image
  bool last;
  libdeflate_compressor* compressor;
  Strip strip;
  Status status;

  const uint8_t* Row(int r) const { return top + static_cast<ptrdiff_t>(r) * stride; }

  void Make() {
    PngRows filtered, window;
    // The row above the strip is the filter's reference for its first row.
    const int before = first > 0 ? 1 : 0;
    status = FilterPngRows(Row(first - before), stride, rows + before, rowBytes, filtered);
    if (!status) return;
    const size_t skip = before * (rowBytes + 1);
    strip = Strip{};
    strip.data = filtered.bytes.data() + skip;
    strip.size = filtered.bytes.size() - skip;
    strip.last = last;
    strip.compressor = compressor;
    strip.runsOnly = filtered.changes < strip.size / 512;
    if (strip.runsOnly && first > 0) {
      // zlib looks back into the filtered rows before the strip, as it
      // would in one stream: up to a window of them, filtered again.
      const int windowRows = static_cast<int>(std::min<size_t>(first, (kWindowBytes + rowBytes) / (rowBytes + 1)));
      const int from = first - windowRows;
      const int above = from > 0 ? 1 : 0;
      status = FilterPngRows(Row(from - above), stride, windowRows + above, rowBytes, window);
      if (!status) return;
      const size_t windowSkip = above * (rowBytes + 1);
      strip.dictionarySize = std::min(kWindowBytes, window.bytes.size() - windowSkip);
      strip.dictionary = window.bytes.data() + window.bytes.size() - strip.dictionarySize;
    }
    strip.Compress();
    strip.data = strip.dictionary = nullptr;
    if (!strip.ok) status = Status::Error("out of memory");
  }
};

}  // namespace

Status CompressPngRows(const uint8_t* top, ptrdiff_t stride, int height, size_t rowBytes, int threads,
                       const std::function<bool(const uint8_t* data, size_t size)>& sink) {
  try {
    const int stripRows = static_cast<int>(std::max<size_t>(1, kRowStripBytes / (rowBytes + 1)));
    const int strips = std::max(1, (std::max(height, 0) + stripRows - 1) / stripRows);
    const int atOnce = std::clamp(threads, 1, kMaxStripsAtOnce);
    std::vector<Compressor> compressors(static_cast<size_t>(atOnce));
    for (Compressor& c : compressors) {
      c.reset(libdeflate_alloc_compressor(kWholeLevel));
      if (!c) return Status::Error("out of memory");
    }
    static constexpr uint8_t kHeader[2] = {0x78, 0x9C};  // deflate, 32 KiB window; default level, no dictionary
    if (!sink(kHeader, 2)) return Status::Error("the compressed data could not be written");
    uint32_t adler = 1;
    std::vector<RowStrip> wave;
    for (int begin = 0; begin < strips; begin += atOnce) {
      const int count = std::min(atOnce, strips - begin);
      wave.assign(static_cast<size_t>(count), RowStrip{});
      for (int k = 0; k < count; ++k) {
        RowStrip& w = wave[k];
        w.top = top;
        w.stride = stride;
        w.rowBytes = rowBytes;
        w.first = (begin + k) * stripRows;
        w.rows = std::min(stripRows, std::max(height, 0) - w.first);
        w.last = begin + k + 1 == strips;
        w.compressor = compressors[k].get();
      }
      RunEach(wave, &RowStrip::Make, count - 1);
      for (RowStrip& w : wave) {
        if (!w.status) return w.status;
        if (!w.strip.out.empty() && !sink(w.strip.out.data(), w.strip.out.size()))
          return Status::Error("the compressed data could not be written");
        adler = static_cast<uint32_t>(adler32_combine(adler, w.strip.adler, static_cast<z_off_t>(w.strip.size)));
        w.strip.out = {};
      }
    }
    uint8_t trailer[4];
    PutBig32(trailer, adler);
    if (!sink(trailer, 4)) return Status::Error("the compressed data could not be written");
    return Status::Ok();
  } catch (const std::bad_alloc&) {
    return Status::Error("out of memory");
  }
}

}  // namespace pelmora::page
