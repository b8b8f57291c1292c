// SPDX-License-Identifier: Apache-2.0
// A report-aware mutator for libFuzzer: the input is read back into its
// records (head, text items, string pool, pictures, line records, spectral
// block), one record or field is changed, and the report writer builds the
// file again with consistent offsets and counts. So most mutations still
// decode and reach composition and the primitives; now and then the built
// bytes get one of libFuzzer's own mutations, for what a writer never makes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "report/records.h"
#include "support/random.h"
#include "support/report_writer.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

using pelmora::testing::LineSpec;
using pelmora::testing::PictureSpec;
using pelmora::testing::Random;
using pelmora::testing::ReportWriter;

constexpr size_t kHead = 4869;
constexpr size_t kSpectral = 236800;

struct TextSpec {
  int16_t x, y;
  uint8_t flags;
  int16_t offset;
};

struct Model {
  std::vector<uint8_t> head;
  std::vector<TextSpec> texts;
  std::vector<uint8_t> pool;
  std::vector<PictureSpec> pictures;
  std::vector<LineSpec> lines;
  std::vector<uint8_t> spectral;
};

int16_t I16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Whatever of the records lies inside the bytes; false when there is no head.
bool Parse(const uint8_t* d, size_t n, Model& m) {
  if (n < kHead) return false;
  m.head.assign(d, d + kHead);
  // Offsets in size_t, so that an offset near 2^32 plus a record size
  // cannot wrap around and pass the bounds checks.
  const size_t textAt = U32(d + 4851), pictureAt = U32(d + 4857), chainAt = U32(d + 4863);
  const int textCount = std::max<int>(I16(d + 4855), 0), pictureCount = std::max<int>(I16(d + 4861), 0);
  const size_t textBase = textAt ? textAt : kHead;
  for (int i = 0; i < textCount && textBase + 7 * (i + 1) <= n; ++i) {
    const pelmora::TextItem t = pelmora::ReadTextItem(d + textBase + 7 * i);
    m.texts.push_back({t.x, t.y, t.flags, t.textOffset});
  }
  const size_t poolAt = textBase + 7 * m.texts.size();
  if (pictureAt >= poolAt && pictureAt <= n) m.pool.assign(d + poolAt, d + pictureAt);
  for (int i = 0; i < pictureCount && pictureAt + 36 * (i + 1) <= n; ++i) {
    const pelmora::PictureItem item = pelmora::ReadPictureItem(d + pictureAt + 36 * i);
    PictureSpec s;
    s.x = item.x;
    s.y = item.y;
    s.name.assign(item.name, strnlen(item.name, sizeof item.name));
    s.mirrorMode = item.mirrorMode;
    s.mirrorGap = item.mirrorGap;
    s.width = item.width;
    s.height = item.height;
    s.leftSkip = item.leftSkip;
    s.topSkip = item.topSkip;
    s.visibleWidth = item.visibleWidth;
    s.visibleRows = item.visibleRows;
    m.pictures.push_back(s);
  }
  for (size_t at = chainAt, chunks = 0; at && chunks < 16 && at + 8 <= n; ++chunks) {
    const uint8_t type = d[at];
    if (type == 1) {
      const int count = std::max<int>(I16(d + at + 2), 0);
      for (int i = 0; i < count && at + 8 + 18 * (i + 1) <= n; ++i) {
        const pelmora::LineRecord l = pelmora::ReadLineRecord(d + at + 8 + 18 * i);
        m.lines.push_back(
            {l.x1, l.y1, l.x2, l.y2, l.clipLeft, l.clipTop, l.clipRight, l.clipBottom, l.style, l.markers});
      }
    } else if (type == 2 && at + 8 + kSpectral <= n) {
      m.spectral.assign(d + at + 8, d + at + 8 + kSpectral);
    } else {
      break;
    }
    const size_t next = U32(d + at + 4);
    if (next <= at) break;
    at = next;
  }
  return true;
}

std::vector<uint8_t> Build(const Model& m) {
  ReportWriter w;
  w.head() = m.head;
  w.pool() = m.pool;
  for (const TextSpec& t : m.texts) w.AddTextAtOffset(t.x, t.y, t.flags, t.offset);
  for (const PictureSpec& p : m.pictures) w.AddPicture(p);
  for (const LineSpec& l : m.lines) w.AddLine(l);
  if (m.spectral.size() == kSpectral) w.SetSpectralBlock(m.spectral);
  return w.Build();
}

// Values at the edges that the decoder and the primitives treat specially.
int16_t Interesting(Random& r) {
  static constexpr int16_t kValues[] = {0,    1,    -1,   2,    3,    7,    8,     15,     16,  49,
                                        50,   63,   64,   127,  128,  255,  256,   1199,   1200, 2399,
                                        2400, 2401, 3149, 3150, 3151, 4096, 32767, -32768, -2,   -2400};
  if (r.Below(3) == 0) return static_cast<int16_t>(r.Below(3400) - 100);
  return kValues[r.Below(static_cast<int>(std::size(kValues)))];
}

void MutateI16(int16_t& v, Random& r) {
  switch (r.Below(3)) {
    case 0: v = Interesting(r); break;
    case 1: v = static_cast<int16_t>(v + r.Below(33) - 16); break;
    default: v = static_cast<int16_t>(r.Next()); break;
  }
}

void MutateByte(uint8_t& v, Random& r) {
  if (r.Below(2)) v ^= static_cast<uint8_t>(1u << r.Below(8));
  else v = static_cast<uint8_t>(r.Next());
}

// libFuzzer's own mutation on a stretch of bytes inside a record.
void MutateSpan(uint8_t* p, size_t size, Random& r) {
  if (size == 0) return;
  const size_t at = static_cast<size_t>(r.Below(static_cast<int>(size)));
  const size_t n = std::min<size_t>(size - at, 1 + r.Below(64));
  std::vector<uint8_t> span(p + at, p + at + n);
  const size_t got = LLVMFuzzerMutate(span.data(), n, n);
  std::memcpy(p + at, span.data(), std::min(got, n));
}

void PutI16(std::vector<uint8_t>& b, size_t at, int16_t v) { ReportWriter::PutI16(b, at, v); }

// A field of a trace slot, a label slot, the head texts, the captions, the
// samples or the highlight bits.
void MutateHead(Model& m, Random& r) {
  std::vector<uint8_t>& h = m.head;
  switch (r.Below(6)) {
    case 0: {  // trace slot: x, y, first sample, sample count, cursors, captions (16-bit); level, flags
      const size_t at = 245 + 18 * static_cast<size_t>(r.Below(12));
      const int field = r.Below(9);
      if (field == 4 || field == 5) {
        MutateByte(h[at + 8 + (field - 4)], r);
      } else {
        static constexpr int kOffsets[] = {0, 2, 4, 6, 0, 0, 10, 12, 14};
        const size_t f = at + static_cast<size_t>(field == 8 && r.Below(2) ? 16 : kOffsets[field]);
        int16_t v = I16(&h[f]);
        if (field == 2 && r.Below(16) != 0) {
          v = static_cast<int16_t>(8 * r.Below(2952 / 8 + 1));  // a first sample the decoder accepts
        } else {
          MutateI16(v, r);
        }
        PutI16(h, f, v);
      }
      break;
    }
    case 1: {  // label slot: x, y, flags, text
      const size_t at = 4591 + 10 * static_cast<size_t>(r.Below(26));
      const int field = r.Below(4);
      if (field < 2) {
        int16_t v = I16(&h[at + 2 * field]);
        MutateI16(v, r);
        PutI16(h, at + 2 * field, v);
      } else if (field == 2) {
        MutateByte(h[at + 4], r);
      } else {
        MutateSpan(&h[at + 5], 5, r);
      }
      break;
    }
    case 2: MutateSpan(&h[2], 243, r); break;      // head texts
    case 3: MutateSpan(&h[461], 800, r); break;    // captions
    case 4: MutateSpan(&h[1261], 2960, r); break;  // samples
    default: MutateSpan(&h[4221], 370, r); break;  // highlight bits
  }
}

// An offset at the start of one of the pool's strings, now and then
// anywhere up to its end or before it (the decoder refuses offsets past it).
int16_t PoolOffset(const Model& m, Random& r) {
  if (m.pool.empty() || r.Below(8) == 0) {
    return static_cast<int16_t>(r.Below(4) == 0 ? -1 - r.Below(100) : r.Below(static_cast<int>(m.pool.size()) + 1));
  }
  int16_t at = static_cast<int16_t>(r.Below(static_cast<int>(m.pool.size())));
  while (at > 0 && m.pool[at - 1] != 0) --at;
  return at;
}

// Adds a record (up to most), removes one, or changes one.
template <typename T, typename Make, typename Change>
void MutateList(std::vector<T>& list, size_t most, Random& r, Make make, Change change) {
  const int what = list.empty() ? 0 : r.Below(4);
  if (what == 0) {
    if (list.size() < most) list.push_back(make());
  } else if (what == 1) {
    list.erase(list.begin() + r.Below(static_cast<int>(list.size())));
  } else {
    change(list[r.Below(static_cast<int>(list.size()))]);
  }
}

void MutateTexts(Model& m, Random& r) {
  MutateList(
      m.texts, 150, r,
      [&] {
        return TextSpec{static_cast<int16_t>(r.Below(2500)), static_cast<int16_t>(r.Below(3200)),
                        static_cast<uint8_t>(r.Next()), PoolOffset(m, r)};
      },
      [&](TextSpec& t) {
        switch (r.Below(4)) {
          case 0: MutateI16(t.x, r); break;
          case 1: MutateI16(t.y, r); break;
          case 2: MutateByte(t.flags, r); break;
          default: t.offset = PoolOffset(m, r); break;
        }
      });
}

void MutatePool(Model& m, Random& r) {
  if (m.pool.empty() || r.Below(4) == 0) {
    // A new string: letters, colour codes 1 to 7 and bytes above 127.
    const int n = 1 + r.Below(r.Below(4) == 0 ? 400 : 40);
    for (int i = 0; i < n; ++i) {
      const int kind = r.Below(8);
      m.pool.push_back(static_cast<uint8_t>(kind == 0 ? 1 + r.Below(7) : kind == 1 ? 128 + r.Below(128) : 32 + r.Below(95)));
    }
    m.pool.push_back(0);
    if (m.pool.size() > 30000) m.pool.resize(30000);
    return;
  }
  const size_t size = m.pool.size();
  m.pool.resize(size + 64);
  m.pool.resize(LLVMFuzzerMutate(m.pool.data(), size, size + 64));
}

const char* const kPictureNames[] = {"ARM.GPH",  "BIGHAND.GPH", "BIGLEG.GPH", "FOOT.GPH",   "HAND.GPH",
                                     "HDRLOGO.GPH", "ICAVL.GPH", "LEG.GPH", "LEGVEN.GPH", "PRSBLK.GPH",
                                     "WAVEGRID.GPH", "leg.gph", "NONE.GPH"};

const char* PictureName(Random& r) { return kPictureNames[r.Below(static_cast<int>(std::size(kPictureNames)))]; }

void MutatePictures(Model& m, Random& r) {
  MutateList(
      m.pictures, 40, r,
      [&] {
        PictureSpec p;
        p.x = static_cast<int16_t>(r.Below(2400));
        p.y = static_cast<int16_t>(r.Below(3150));
        p.name = PictureName(r);
        p.mirrorMode = static_cast<uint8_t>(r.Below(4) == 0 ? r.Next() : r.Below(2));
        p.visibleWidth = static_cast<int16_t>(r.Below(800));
        p.visibleRows = static_cast<int16_t>(r.Below(800));
        return p;
      },
      [&](PictureSpec& p) {
        int16_t* fields[] = {&p.x,       &p.y,       &p.mirrorGap,    &p.width,      &p.height,
                             &p.leftSkip, &p.topSkip, &p.visibleWidth, &p.visibleRows};
        const int field = r.Below(static_cast<int>(std::size(fields)) + 2);
        if (field < static_cast<int>(std::size(fields))) MutateI16(*fields[field], r);
        else if (field == static_cast<int>(std::size(fields))) MutateByte(p.mirrorMode, r);
        else p.name = PictureName(r);
      });
}

void MutateLines(Model& m, Random& r) {
  MutateList(
      m.lines, 400, r,
      [&] {
        LineSpec l;
        l.x1 = static_cast<int16_t>(r.Below(2400));
        l.y1 = static_cast<int16_t>(r.Below(3150));
        l.x2 = static_cast<int16_t>(r.Below(2400));
        l.y2 = static_cast<int16_t>(l.y1 + r.Below(400) - 200);
        l.style = static_cast<uint8_t>(r.Next());
        l.markers = static_cast<uint8_t>(r.Next());
        return l;
      },
      [&](LineSpec& l) {
        int16_t* fields[] = {&l.x1, &l.y1, &l.x2, &l.y2, &l.clipLeft, &l.clipTop, &l.clipRight, &l.clipBottom};
        const int field = r.Below(10);
        if (field < 8) MutateI16(*fields[field], r);
        else MutateByte(field == 8 ? l.style : l.markers, r);
      });
}

void MutateSpectral(Model& m, Random& r) {
  if (m.spectral.empty()) {
    m.spectral.assign(kSpectral, 0);
    for (int i = 0; i < 64; ++i) MutateSpan(m.spectral.data(), kSpectral, r);
  } else if (r.Below(8) == 0) {
    m.spectral.clear();
  } else {
    // Envelopes (the first 5920 bytes) or the columns of 4-bit cells.
    if (r.Below(2)) MutateSpan(m.spectral.data(), 5920, r);
    else MutateSpan(m.spectral.data() + 5920, kSpectral - 5920, r);
  }
}

size_t Mutate(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  Random r(seed);
  Model m;
  if (r.Below(10) == 0 || !Parse(data, size, m)) return LLVMFuzzerMutate(data, size, maxSize);
  for (int steps = 1 + (r.Below(4) == 0 ? r.Below(4) : 0); steps > 0; --steps) {
    switch (r.Below(12)) {
      case 0: case 1: case 2: MutateHead(m, r); break;
      case 3: case 4: MutateTexts(m, r); break;
      case 5: MutatePool(m, r); break;
      case 6: case 7: MutatePictures(m, r); break;
      case 8: case 9: MutateLines(m, r); break;
      default: if (maxSize >= kHead + kSpectral + 64) MutateSpectral(m, r); else MutateLines(m, r); break;
    }
  }
  std::vector<uint8_t> bytes = Build(m);
  if (bytes.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::memcpy(data, bytes.data(), bytes.size());
  return bytes.size();
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  return Mutate(data, size, maxSize, seed);
}
