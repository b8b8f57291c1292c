// zlib streams of image data: libdeflate for a whole buffer on one thread,
// zlib for strips compressed side by side and for run-only matching.
#include "page/deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "page/le_bytes.h"
#include "page/worker_thread.h"

namespace pelmora::page {

namespace {

// libdeflate's level 4 matches libpng's default (zlib level 6) in size on
// our pages at less than half its time; zlib keeps its default for strips.
constexpr int kWholeLevel = 4;
constexpr int kStripLevel = 6;
constexpr size_t kWindowBytes = 32768;
constexpr size_t kMinStripBytes = 256 * 1024;  // smaller strips are not worth a thread
constexpr int kMaxStrips = 32;

// One strip of the input as raw deflate blocks: the window before it is
// preset as the dictionary, and all but the last strip end with a sync
// flush (an empty stored block), so the strips join on byte boundaries.
struct Strip {
  const uint8_t* data = nullptr;
  size_t size = 0;
  const uint8_t* dictionary = nullptr;
  size_t dictionarySize = 0;
  bool last = false;
  int level = kStripLevel;
  int strategy = Z_DEFAULT_STRATEGY;
  std::vector<uint8_t> out;  // sized to what was written when ok
  uint32_t adler = 1;
  bool ok = false;

  static void Run(void* self) { static_cast<Strip*>(self)->Compress(); }

  void Compress() {
    ok = false;
    z_stream s{};
    if (deflateInit2(&s, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) return;
    try {
      ok = Deflate(s);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
    deflateEnd(&s);
    if (ok) adler = libdeflate_adler32(1, data, size);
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

Status CompressStrips(const uint8_t* data, size_t size, const DeflateSettings& settings, std::vector<uint8_t>& out) {
  const size_t byCount = std::max<size_t>(1, size / kMinStripBytes);
  const int count = static_cast<int>(std::clamp<size_t>(static_cast<size_t>(std::max(1, settings.threads)), 1,
                                                        std::min<size_t>(byCount, kMaxStrips)));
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
    strip.strategy = settings.runsOnly ? Z_RLE : Z_DEFAULT_STRATEGY;
  }
  std::vector<WorkerThread> workers(static_cast<size_t>(count));
  for (int k = 1; k < count; ++k) {
    if (!workers[k].Start(&Strip::Run, &strips[k])) strips[k].Compress();  // no thread to spare
  }
  strips[0].Compress();
  for (auto& w : workers) w.Join();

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
  struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
  };
  const std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(libdeflate_alloc_compressor(kWholeLevel));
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

using U8x16 = uint8_t __attribute__((vector_size(16)));
using I8x16 = int8_t __attribute__((vector_size(16)));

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

}  // namespace pelmora::page
