// SPDX-License-Identifier: Apache-2.0
// Writes the fuzz seeds: small reports that reach every kind of record, made
// with the report writer. Usage: pelmora-fuzz-seeds FOLDER
#include <cstdio>
#include <string>
#include <vector>

#include "support/report_writer.h"

namespace {

using pelmora::testing::ReportWriter;
using Bytes = std::vector<uint8_t>;

Bytes Minimal() { return ReportWriter().Build(); }

// Fills the head texts and all 26 label slots.
Bytes Header() {
  ReportWriter w;
  w.SetPatientName("DOE, JANE");
  w.SetPatientId("0042-17");
  w.SetExamDate("03/14/2021");
  // The literal is split because B is a hex digit and would otherwise become part of the \x03
  // escape.
  w.SetLeftLine4("Referring: Dr. A\x03" "B");
  for (int n = 1; n <= 4; ++n) w.SetRightLine(n, "Right line " + std::to_string(n));
  const char* texts[] = {"1", "12", "123", "1234", "\x04" "12", ""};
  // Labels stand six to a row: k = 25 lands at x = 480, y = 880, in the fifth row. The flags run
  // through 0 to 7 while the texts repeat every six slots, so the same text appears with different
  // flags.
  for (int k = 0; k < 26; ++k) {
    w.SetLabel(k, {static_cast<int16_t>(100 + (k % 6) * 380), static_cast<int16_t>(400 + (k / 6) * 120),
                   static_cast<uint8_t>(k % 8), texts[k % 6]});
  }
  return w.Build();
}

Bytes Traces() {
  ReportWriter w;
  // 37 is odd, so any 256 samples in a row take every byte value once.
  for (int i = 0; i < 2960; ++i) w.SetSample(i, static_cast<uint8_t>((i * 37) % 256));
  for (int i = 0; i < 2960; i += 13) w.SetHighlight(i, true);
  // The four traces take every combination of the bits 0x04 and 0x08.
  const uint8_t flags[4] = {0x00, 0x04, 0x08, 0x0C};
  for (int k = 0; k < 4; ++k) {
    pelmora::testing::TraceSlot t;
    t.x = static_cast<int16_t>(100 + 1150 * (k % 2));
    t.y = static_cast<int16_t>(300 + 700 * (k / 2));
    // Gives 0, 320, 640 and 960. The starts are kept at multiples of 8, the same step the mutator
    // uses for first samples that decode.
    t.firstSample = static_cast<int16_t>(8 * 40 * k);
    t.sampleCount = 350;
    t.referenceLevel = 128;
    t.flags = flags[k];
    t.cursor1 = 10;
    // Gives -1, 49, 99 and 149, so the first trace has a negative cursor and the others lie within
    // its 350 samples.
    t.cursor2 = static_cast<int16_t>(k * 50 - 1);
    t.caption1 = w.AddCaption("Caption " + std::to_string(k));
    t.caption2 = w.AddCaption("Second caption");
    w.SetTrace(k, t);
  }
  return w.Build();
}

Bytes Spectral() {
  ReportWriter w;
  // The same size as the mutator's kSpectral, which reads a spectral block back only when it is
  // whole.
  Bytes block(236800);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>((i * 29) % 256);
  w.SetSpectralBlock(block);
  const uint8_t flags[4] = {0x30, 0x50, 0x40, 0xF8};
  for (int k = 0; k < 4; ++k) {
    pelmora::testing::TraceSlot t;
    t.x = static_cast<int16_t>(100 + 1150 * (k % 2));
    t.y = static_cast<int16_t>(300 + 700 * (k / 2));
    t.firstSample = static_cast<int16_t>(8 * 45 * k);
    t.sampleCount = 300;
    t.referenceLevel = 255;
    // The last trace combines 0xF8 with 0x04 into 0xFC; the others use their table value
    // unchanged.
    t.flags = static_cast<uint8_t>(flags[k] | (k == 3 ? 0x04 : 0));
    t.caption1 = w.AddCaption("Spectrum");
    w.SetTrace(k, t);
  }
  return w.Build();
}

Bytes Items() {
  ReportWriter w;
  // The low two bits follow the column, and 0x20 and 0x40 follow bits 2 and 3 of i: item 5 gets
  // 0x3D and item 11 gets 0x5F.
  for (int i = 0; i < 12; ++i) {
    w.AddText(static_cast<int16_t>(100 + 150 * (i % 4)), static_cast<int16_t>(300 + 60 * i),
              static_cast<uint8_t>(0x1C | (i % 4) | (i & 4 ? 0x20 : 0) | (i & 8 ? 0x40 : 0)),
              "Text item \x02" "colour 2, " + std::to_string(i));
  }
  const char* names[] = {"ARM.GPH", "BIGHAND.GPH", "BIGLEG.GPH", "FOOT.GPH",  "HAND.GPH",    "HDRLOGO.GPH",
                         "ICAVL.GPH", "LEG.GPH",   "LEGVEN.GPH", "PRSBLK.GPH", "WAVEGRID.GPH", "missing.gph"};
  // The left skip is set for odd i and the top skip for i = 1, 5 and 9, so pictures occur with no
  // skip, with one and with both. The last picture starts at x = 2280 and, at 160 wide, runs past
  // the page width of 2400.
  for (int i = 0; i < 12; ++i) {
    pelmora::testing::PictureSpec p;
    p.x = static_cast<int16_t>(300 + 180 * i);
    p.y = static_cast<int16_t>(1200 + 100 * (i % 3));
    p.name = names[i];
    p.mirrorMode = static_cast<uint8_t>(i % 3);
    p.mirrorGap = 20;
    p.leftSkip = static_cast<int16_t>(i % 2 ? 10 : 0);
    p.topSkip = static_cast<int16_t>(i % 4 == 1 ? 5 : 0);
    p.visibleWidth = 160;
    p.visibleRows = 300;
    w.AddPicture(p);
  }
  return w.Build();
}

Bytes Lines() {
  ReportWriter w;
  // The ends cross over as i grows: up to i = 12 a line runs to the right, from i = 13 (1270 to
  // 1260) to the left.
  for (int i = 0; i < 24; ++i) {
    pelmora::testing::LineSpec l;
    l.x1 = static_cast<int16_t>(100 + 90 * i);
    l.y1 = 400;
    l.x2 = static_cast<int16_t>(2300 - 80 * i);
    l.y2 = static_cast<int16_t>(600 + 100 * i);
    // The nibbles repeat after 8 and 7 lines, so no two of the 24 lines share a style. The marker
    // nibbles add up to 9: i = 3 gives 0x36.
    l.style = static_cast<uint8_t>((i % 8) | ((i % 7) << 4));
    l.markers = static_cast<uint8_t>((i % 10) << 4 | (9 - i % 10));
    if (i % 5 == 0) l.clipLeft = 600;
    w.AddLine(l);
  }
  return w.Build();
}

// Chunks of a skipped type, two line chunks and a chain that loops back.
Bytes Chain() {
  ReportWriter w;
  w.AddLine({100, 500, 2000, 500});
  w.AddLine({100, 600, 100, 2000});
  Bytes b = w.Build();
  auto u32 = [&b](uint32_t at) {
    return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
  };
  // The head keeps the offset of the first chunk at 4863, and a chunk keeps the offset of the next
  // one at its byte 4. Both are read before the links below are rewritten.
  const uint32_t lines = u32(4863);
  const uint32_t end = u32(lines + 4);
  b[end] = 5;  // the end chunk becomes a skipped chunk that leads back to the lines
  ReportWriter::PutU32(b, end + 4, lines);
  // Taken before the resize, so it is the offset of the appended chunk. That chunk is a bare
  // 8-byte header, and the walk becomes: new chunk, lines, former end, lines again.
  const auto first = static_cast<uint32_t>(b.size());
  b.resize(first + 8, 0);
  b[first] = 7;  // another skipped type, first in the chain
  ReportWriter::PutU32(b, first + 4, lines);
  ReportWriter::PutU32(b, 4863, first);
  return b;
}

// Many text items, all drawing one long pool text that runs far past the
// right page edge: costly when every row walks the whole text. A few
// hundred keep each execution short; the fuzzer can add more.
Bytes LongTexts() {
  ReportWriter w;
  std::string text;
  for (int i = 0; i < 15000; ++i) text += static_cast<char>(i % 11 == 0 ? 1 + i % 7 : 'A' + i % 26);
  // The pool is filled directly so that all items can share offset 0; the zero byte appended next
  // ends the text.
  w.pool().assign(text.begin(), text.end());
  w.pool().push_back(0);
  const int items = 300;
  for (int i = 0; i < items; ++i) {
    // x runs from 2100 to 2395, so each item starts just inside the right edge. y grows by one row
    // per item, which makes the items overlap on many rows.
    w.AddTextAtOffset(static_cast<int16_t>(2100 + i % 60 * 5), static_cast<int16_t>(i % 3150), static_cast<uint8_t>(i % 128),
                      0);
  }
  return w.Build();
}

// Head texts that no DICOM value takes as they stand: DEL and other control
// characters, DICOM's delimiters, a field without its end.
Bytes HostileTexts() {
  ReportWriter w;
  w.SetPatientName("DOE\x7f^J=X\\Y, JO\tHN");
  w.SetPatientId("12\x7f\x1b" "34\\5");
  w.SetExamDate("01/02/2003 04:05 PM\x7f\x7f\x7f");
  return w.Build();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const struct {
    const char* name;
    Bytes (*make)();
  } seeds[] = {{"minimal.kxr", Minimal}, {"header.kxr", Header}, {"traces.kxr", Traces}, {"spectral.kxr", Spectral},
               {"items.kxr", Items},     {"lines.kxr", Lines},   {"chain.kxr", Chain},
               {"long_texts.kxr", LongTexts}, {"hostile_texts.kxr", HostileTexts}};
  for (const auto& s : seeds) {
    const Bytes bytes = s.make();
    const std::string path = std::string(argv[1]) + "/" + s.name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
