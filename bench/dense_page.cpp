// SPDX-License-Identifier: Apache-2.0
#include "dense_page.h"

#include <cmath>
#include <cstdio>

#include "bench_support.h"
#include "datafiles/data_file_store.h"
#include "support/random.h"
#include "support/report_writer.h"

namespace pelmora::bench {

namespace {

using testing::Random;

// Limits before rounding, so the cast to a byte cannot wrap.
uint8_t Clamp(double v) { return static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); }

// Width and height from a built-in picture's four header bytes.
void PictureSize(const char* name, int& width, int& height) {
  const BuiltinDataFile* file = FindBuiltinDataFile(name);
  // An unknown name or a file shorter than its header leaves the size at 0 x 0.
  width = height = 0;
  if (!file || file->size < 4) return;
  // The two bytes form a little-endian word of which the low 12 bits are kept: 0x2C, 0x11 gives
  // 0x112C and then 0x12C, which is 300.
  width = (file->data[0] | file->data[1] << 8) & 0x0FFF;
  height = (file->data[2] | file->data[3] << 8) & 0x0FFF;
}

DensePlan MakePlan() {
  DensePlan plan;
  Random random(0x2545F491u);  // the same page everywhere
  // The traces use 4 * 248 + 8 * 240 = 2912 of the 2960 samples; the rest stay 0.
  plan.samples.assign(2960, 0);
  plan.spectral.assign(236800, 0);

  // Twelve traces on a 3 x 4 grid: four spectral panels of 248 samples
  // (744 pixels), then eight waveforms of 240 samples (720 pixels).
  int first = 0;
  for (int k = 0; k < 12; ++k) {
    PlannedTrace t;
    t.x = 30 + 800 * (k % 3);
    t.y = 260 + 700 * (k / 3);
    const bool spectral = k < 4;
    t.sampleCount = spectral ? 248 : 240;  // first samples fall on multiples of 8
    t.firstSample = first;
    first += t.sampleCount;
    // Both spectral values have bits of 0x50 set and both waveform values have none, which is what
    // PlannedTrace::Spectral tests.
    t.flags = spectral ? (k % 2 ? 0xD0 : 0x70) : (k % 3 == 0 ? 0x04 : 0x00);
    // For k from 4 to 11 this gives 80 to 150, inside the 240 samples of a waveform.
    t.cursor = spectral ? -1 : 40 + 10 * k;
    char c1[24], c2[24];
    std::snprintf(c1, sizeof c1, "TRACE %02d", k + 1);
    std::snprintf(c2, sizeof c2, "%s %d", spectral ? "SPECTRUM" : "PVR", t.sampleCount);
    t.caption1 = c1;
    t.caption2 = c2;
    for (int i = 0; i < t.sampleCount; ++i) {
      // One cycle takes 80 samples, so a 240-sample waveform shows three; adding k starts each
      // trace at a different phase.
      const double phase = i * 6.2831853 / 80.0 + k;
      const int s = t.firstSample + i;
      plan.samples[s] = Clamp(128 + 90 * std::sin(phase) + 20 * std::sin(3 * phase) + random.Below(9) - 4);
      if (spectral) {
        const double envelope = 60 + 55 * std::sin(phase) + random.Below(7);
        plan.spectral[s] = Clamp(envelope + 2);                 // envelope A
        plan.spectral[2960 + s] = Clamp(envelope * 0.6 + 1);    // envelope B
        for (int cell = 0; cell < 156; ++cell) {
          // Cells up to the envelope get levels from 3, the next few a faint fringe, and the rest
          // 0. A level has to fit in four bits.
          const int level = cell <= envelope ? 3 + random.Below(13) : (cell < envelope + 4 ? random.Below(3) : 0);
          // The cells follow two envelope arrays of 2960 bytes each, hence 5920. A sample has 156
          // cells at two per byte, so 78 bytes, and 5920 + 78 * 2960 fills the block's 236800
          // exactly. Cell 5 of sample 1 is in byte 5920 + 78 + 2 = 6000.
          uint8_t& byte = plan.spectral[5920 + 78 * static_cast<size_t>(s) + cell / 2];
          // Even cells take the low half and odd cells the high half; the mask preserves the
          // neighbour already written.
          byte = static_cast<uint8_t>(cell % 2 ? (byte & 0x0F) | level << 4 : (byte & 0xF0) | level);
        }
      }
    }
    plan.traces.push_back(std::move(t));
  }

  // 26 value labels, half framed, spread over the page.
  for (int i = 0; i < 26; ++i) {
    const char* texts[] = {"162", "0.84", "96", "1.2", "72", "268"};
    plan.labels.push_back(PlannedLabel{60 + 180 * (i % 13), 230 + 1450 * (i / 13) + 37 * (i % 5), i % 2 == 0,
                                       texts[i % 6]});
  }

  // 300 texts of 20 characters in every face, some bold, underlined or coloured.
  for (int i = 0; i < 300; ++i) {
    char text[32];
    // The remainder keeps the number within eight digits, so all texts have the same length.
    std::snprintf(text, sizeof text, "Finding %03d: %08u", i, random.Next() % 100000000u);
    const int face = i % 4;
    const int colour = (i % 7 == 3) ? 3 : 7;
    // For i = 10, face 2, colour 3 and bold combine to 0x02 | 0x0C | 0x20 = 0x2E.
    const uint8_t flags =
        static_cast<uint8_t>(face | colour << 2 | (i % 5 == 0 ? 0x20 : 0) | (i % 11 == 0 ? 0x40 : 0));
    plan.texts.push_back(PlannedText{20 + random.Below(1780), 220 + random.Below(2870), flags, text});
  }

  // 30 pictures: every built-in one, some twice, some mirrored.
  const char* names[] = {"ARM.GPH",  "BIGHAND.GPH", "BIGLEG.GPH", "FOOT.GPH",   "HAND.GPH",
                         "ICAVL.GPH", "LEG.GPH",    "LEGVEN.GPH", "PRSBLK.GPH", "WAVEGRID.GPH"};
  for (int i = 0; i < 30; ++i) {
    PlannedPicture p;
    p.name = names[i % 10];
    PictureSize(p.name.c_str(), p.width, p.height);
    p.mirrorMode = (i % 10 == 0 || i % 10 == 6) ? 1 : 0;
    p.mirrorGap = p.mirrorMode ? 40 : 0;
    // A mirrored picture keeps its own width plus the gap free to the left of x.
    const int minX = p.mirrorMode ? p.width + p.mirrorGap : 0;
    // Leaves the picture's width free before column 2400. The lower limit of 1 keeps the argument
    // positive when a picture leaves no room.
    p.x = minX + random.Below(std::max(1, 2400 - p.width - minX));
    p.y = 220 + random.Below(std::max(1, 3150 - 220 - p.height));
    plan.pictures.push_back(std::move(p));
  }

  // 600 line records of every direction, thickness and colour, each with markers.
  for (int i = 0; i < 600; ++i) {
    PlannedLine l;
    l.x1 = 20 + random.Below(2360);
    l.y1 = 230 + random.Below(2900);
    const int length = 20 + random.Below(400);
    // Tenths of a degree turned into radians: 900 becomes a quarter turn.
    const double angle = random.Below(3600) * 3.14159265 / 1800.0;
    // Clamping keeps the end on the 2400 x 3150 page, so lines near an edge may be shorter and
    // change slope.
    l.x2 = std::clamp(static_cast<int>(l.x1 + length * std::cos(angle)), 0, 2399);
    l.y2 = std::clamp(static_cast<int>(l.y1 + length * std::sin(angle)), 0, 3149);
    l.thickness = 1 + i % 5;
    l.colourCode = 1 + i % 7;
    l.startMarker = static_cast<uint8_t>(1 + i % 9);
    // The end marker advances once per nine lines, so the first 81 lines go through every pair of
    // shapes.
    l.endMarker = static_cast<uint8_t>(1 + (i / 9) % 9);
    plan.lines.push_back(l);
  }
  return plan;
}

}  // namespace

const DensePlan& DensePagePlan() {
  // Built on the first call and shared by reference afterwards.
  static const DensePlan plan = MakePlan();
  return plan;
}

std::vector<uint8_t> DenseReportBytes() {
  using namespace pelmora::testing;
  const DensePlan& plan = DensePagePlan();
  ReportWriter w;
  w.SetPatientName("DENSE, PAGE");
  w.SetPatientId("0000000-0");
  w.SetExamDate("01/02/2003 04:05 PM");
  w.SetLeftLine4("      Benchmark page");
  for (int i = 1; i <= 4; ++i) w.SetRightLine(i, "Right header line");
  w.SetSpectralBlock(plan.spectral);
  for (size_t i = 0; i < plan.samples.size(); ++i) w.SetSample(static_cast<int>(i), plan.samples[i]);
  for (size_t k = 0; k < plan.traces.size(); ++k) {
    const PlannedTrace& t = plan.traces[k];
    TraceSlot slot;
    slot.x = static_cast<int16_t>(t.x);
    slot.y = static_cast<int16_t>(t.y);
    slot.firstSample = static_cast<int16_t>(t.firstSample);
    slot.sampleCount = static_cast<int16_t>(t.sampleCount);
    slot.flags = t.flags;
    slot.referenceLevel = 128;
    slot.cursor1 = static_cast<int16_t>(t.cursor);
    // Captions are stored apart from the slot, which keeps only what AddCaption returns, so they
    // are added before SetTrace.
    slot.caption1 = w.AddCaption(t.caption1);
    slot.caption2 = w.AddCaption(t.caption2);
    w.SetTrace(static_cast<int>(k), slot);
  }
  for (size_t i = 0; i < plan.labels.size(); ++i) {
    const PlannedLabel& l = plan.labels[i];
    w.SetLabel(static_cast<int>(i), LabelSlot{static_cast<int16_t>(l.x), static_cast<int16_t>(l.y),
                                              static_cast<uint8_t>(l.framed ? 0x01 : 0x00), l.text});
  }
  for (const PlannedText& t : plan.texts) w.AddText(static_cast<int16_t>(t.x), static_cast<int16_t>(t.y), t.flags, t.text);
  for (const PlannedPicture& p : plan.pictures) {
    PictureSpec placed;
    placed.x = static_cast<int16_t>(p.x);
    placed.y = static_cast<int16_t>(p.y);
    placed.name = p.name;
    placed.mirrorMode = p.mirrorMode;
    placed.mirrorGap = static_cast<int16_t>(p.mirrorGap);
    placed.width = static_cast<int16_t>(p.width);
    placed.height = static_cast<int16_t>(p.height);
    // The visible part equals the full size, so nothing is cropped.
    placed.visibleWidth = static_cast<int16_t>(p.width);
    placed.visibleRows = static_cast<int16_t>(p.height);
    w.AddPicture(placed);
  }
  for (const PlannedLine& l : plan.lines) {
    LineSpec placed;
    placed.x1 = static_cast<int16_t>(l.x1);
    placed.y1 = static_cast<int16_t>(l.y1);
    placed.x2 = static_cast<int16_t>(l.x2);
    placed.y2 = static_cast<int16_t>(l.y2);
    // Thickness goes in the high half and colour in the low half: 3 and 5 give 0x35. The markers
    // are packed the same way, and their maximum of 9 fits in four bits.
    placed.style = static_cast<uint8_t>(l.thickness << 4 | l.colourCode);
    placed.markers = static_cast<uint8_t>(l.startMarker << 4 | l.endMarker);
    w.AddLine(placed);
  }
  return w.Build();
}

std::string DenseReportFile() {
  // The file is written during the first call only. If writing throws, the static stays
  // uninitialised and the next call tries again.
  static const std::string path = [] {
    const std::string file = ScratchDir() + "/dense.kxr";
    WriteFileBytes(file, DenseReportBytes());
    return file;
  }();
  return path;
}

}  // namespace pelmora::bench
