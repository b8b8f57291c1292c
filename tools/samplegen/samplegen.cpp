// SPDX-License-Identifier: Apache-2.0
// Writes the sample reports of samples/: realistic exams as the instrument
// prints them, built field by field with the report writer. Deterministic.
//
//   pelmora-samplegen OUT_DIR     (-h, --help: usage)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/report_writer.h"

using pelmora::testing::LabelSlot;
using pelmora::testing::LineSpec;
using pelmora::testing::PictureSpec;
using pelmora::testing::ReportWriter;
using pelmora::testing::TraceSlot;

namespace {

// Text flags: face in bits 0-1, colour code in bits 2-4, bold 0x20, underline 0x40.
constexpr uint8_t Flags(int face, int colour, bool bold = false, bool underline = false) {
  return static_cast<uint8_t>(face | (colour << 2) | (bold ? 0x20 : 0) | (underline ? 0x40 : 0));
}
constexpr int kBlack = 7, kBlue = 3, kRed = 6, kGreen = 5;

// Marker shapes.
constexpr uint8_t kRing = 1, kSquare = 2, kTriangleUp = 3, kDiamond = 4, kCross = 5, kPlus = 6,
                  kTriangleDown = 8, kIBeam = 9;

// A small deterministic generator for recording noise.
struct Noise {
  uint32_t state;
  double Next() {  // -1 .. 1
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
  }
};

uint8_t ClampLevel(double v) { return static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); }

// One arterial pulse, phase t in [0, 1): fast systolic upstroke, peak, dicrotic
// notch and wave, diastolic run-off. damping 0 is a normal triphasic-looking
// pulse volume wave; 1 a rounded, delayed pulse behind an occlusion.
double PulseShape(double t, double damping) {
  const double rise = 0.10 + 0.16 * damping;
  if (t < rise) {
    const double x = t / rise;
    return x * x * (3 - 2 * x);
  }
  const double fall = (t - rise) / (1 - rise);
  double v = std::exp(-fall * (2.2 + 0.8 * damping)) * (1 - fall * 0.25);
  if (damping < 0.5) {
    // Dicrotic notch and wave.
    const double notch = 0.30;
    v -= (0.5 - damping) * 0.22 * std::exp(-std::pow((fall - notch) / 0.045, 2));
    v += (0.5 - damping) * 0.16 * std::exp(-std::pow((fall - notch - 0.09) / 0.07, 2));
  }
  return std::fmax(0.0, v - fall * 0.05);
}

// A recording of pulses into the sample area: n samples from first.
void WritePulses(ReportWriter& w, int first, int n, double beats, double base, double amplitude,
                 double damping, uint32_t seed) {
  Noise noise{seed};
  const double period = n / beats;
  const double offset = period * 0.18;
  for (int k = 0; k < n; ++k) {
    double t = std::fmod((k + offset) / period, 1.0);
    const double wander = std::sin(k * 0.013 + seed) * 2.0;
    w.SetSample(first + k, ClampLevel(base + amplitude * PulseShape(t, damping) + wander + noise.Next() * 1.2));
  }
}

// Sample index of the start of the first upstroke written by WritePulses.
int FirstUpstroke(int n, double beats) {
  const double period = n / beats;
  return static_cast<int>(std::lround(period - period * 0.18));
}

void Header(ReportWriter& w, const char* name, const char* id, const char* date, const char* left4,
            const char* r1, const char* r2, const char* r3, const char* r4) {
  w.SetPatientName(name);
  w.SetPatientId(id);
  w.SetExamDate(date);
  w.SetLeftLine4(left4);
  w.SetRightLine(1, r1);
  w.SetRightLine(2, r2);
  w.SetRightLine(3, r3);
  w.SetRightLine(4, r4);
}

void Rule(ReportWriter& w, int y, int thickness = 2) {
  w.AddLine(LineSpec{.x1 = 20, .y1 = static_cast<int16_t>(y), .x2 = 2380, .y2 = static_cast<int16_t>(y),
                     .style = static_cast<uint8_t>((thickness << 4) | kBlack)});
}

void Label(ReportWriter& w, int slot, int x, int y, const std::string& text, bool framed = true) {
  w.SetLabel(slot, LabelSlot{.x = static_cast<int16_t>(x), .y = static_cast<int16_t>(y),
                             .flags = static_cast<uint8_t>(framed ? 0x01 : 0x00), .text = text});
}

void Trace(ReportWriter& w, int slot, int x, int y, int first, int n, uint8_t flags, const std::string& c1,
           const std::string& c2, int cursor1 = -1, int cursor2 = -1, uint8_t reference = 0) {
  TraceSlot t;
  t.x = static_cast<int16_t>(x);
  t.y = static_cast<int16_t>(y);
  t.firstSample = static_cast<int16_t>(first);
  t.sampleCount = static_cast<int16_t>(n);
  t.flags = flags;
  t.referenceLevel = reference;
  t.cursor1 = static_cast<int16_t>(cursor1);
  t.cursor2 = static_cast<int16_t>(cursor2);
  t.caption1 = w.AddCaption(c1);
  t.caption2 = w.AddCaption(c2);
  w.SetTrace(slot, t);
}

void Leader(ReportWriter& w, int x1, int y1, int x2, int y2, uint8_t startMarker, uint8_t endMarker,
            int colour = kBlack, int thickness = 1) {
  w.AddLine(LineSpec{.x1 = static_cast<int16_t>(x1), .y1 = static_cast<int16_t>(y1),
                     .x2 = static_cast<int16_t>(x2), .y2 = static_cast<int16_t>(y2),
                     .style = static_cast<uint8_t>((thickness << 4) | colour),
                     .markers = static_cast<uint8_t>((startMarker << 4) | endMarker)});
}

bool Save(const ReportWriter& w, const std::string& dir, const char* name) {
  const std::vector<uint8_t> bytes = w.Build();
  const std::string path = dir + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// Lower-limb arterial exam: both legs with segmental pressures, eight pulse
// volume recordings, ankle-brachial indexes and an interpretation.
ReportWriter Arterial() {
  ReportWriter w;
  Header(w, "HARTMANN, WALTER J", "0048213-7", "11/12/2001 10:45 AM", "      Age: 67   Sex: M   Ht: 178 cm",
         "Riverside Vascular Lab", "Tech: A. Moreno RVT", "Ref: Dr. S. Okafor", "Lower Arterial, Bilateral");
  Rule(w, 222);
  w.AddText(40, 245, Flags(1, kBlue, true), "LOWER EXTREMITY ARTERIAL STUDY - SEGMENTAL PRESSURES AND PVR");

  // Both legs: the left one drawn as is, its mirror image to the left is the right leg.
  w.AddPicture(PictureSpec{.x = 560, .y = 360, .name = "LEG.GPH", .mirrorMode = 1, .mirrorGap = 62,
                           .visibleWidth = 197, .visibleRows = 1225});
  w.AddText(300, 315, Flags(0, kBlack, true), "RIGHT");
  w.AddText(585, 315, Flags(0, kBlack, true), "LEFT");

  // Segmental pressures (mmHg): right side labels left of the legs, left side to the right.
  struct Level { const char* right; const char* left; int y; int legY; };
  const Level levels[] = {{"162", "158", 470, 500},   // high thigh
                          {"150", "121", 800, 830},   // above knee
                          {"144", "96", 1130, 1160},  // below knee
                          {"136", "72", 1470, 1500}}; // ankle
  int slot = 0;
  for (const Level& l : levels) {
    Label(w, slot++, 110, l.y, l.right);
    Label(w, slot++, 880, l.y, l.left);
    Leader(w, 229, l.y + 25, 355, l.legY, 0, kRing);
    Leader(w, 700, l.legY, 860, l.y + 25, kRing, 0);
  }
  // Ankle-brachial indexes under the ankles, brachial pressures at the top.
  Label(w, slot++, 110, 1640, "0.84");
  Label(w, slot++, 880, 1640, "0.44");
  w.AddText(40, 1720, Flags(1, kBlack), "ABI RIGHT");
  w.AddText(820, 1720, Flags(1, kBlack), "ABI LEFT");
  Label(w, slot++, 110, 1820, "162", false);
  Label(w, slot++, 880, 1820, "164", false);
  w.AddText(40, 1880, Flags(1, kBlack), "Brachial R (mmHg)");
  w.AddText(780, 1880, Flags(1, kBlack), "Brachial L (mmHg)");

  // Pulse volume recordings: right side in the left column, left side in the right one.
  struct Pvr { const char* site; double amp; double damping; const char* mm; };
  const Pvr right[] = {{"R HIGH THIGH", 150, 0.0, "21"}, {"R LOW THIGH", 142, 0.0, "19"},
                       {"R CALF", 132, 0.1, "17"}, {"R ANKLE", 110, 0.25, "12"}};
  const Pvr left[] = {{"L HIGH THIGH", 138, 0.1, "18"}, {"L LOW THIGH", 86, 0.65, "9"},
                      {"L CALF", 64, 0.85, "6"}, {"L ANKLE", 44, 1.0, "3"}};
  constexpr int kN = 220;
  constexpr int kRows[4] = {330, 910, 1490, 2070};
  for (int i = 0; i < 4; ++i) {
    for (int side = 0; side < 2; ++side) {
      const Pvr& p = side ? left[i] : right[i];
      const int traceSlot = 2 * i + side;
      const int first = 224 * traceSlot;
      const int x = side ? 1705 : 1030;
      const int y = kRows[i];
      WritePulses(w, first, kN, 2.6, 46, p.amp, p.damping, 17u + traceSlot);
      // The lower traces lie on the printed grid picture instead of their own grid.
      const bool onPicture = i >= 2;
      if (onPicture) {
        w.AddPicture(PictureSpec{.x = static_cast<int16_t>(x), .y = static_cast<int16_t>(y), .name = "WAVEGRID.GPH",
                                 .visibleWidth = 3 * kN, .visibleRows = 473});
      }
      const int up = FirstUpstroke(kN, 2.6);
      Trace(w, traceSlot, x, y, first, kN, onPicture ? 0x08 : 0x00, p.site,
            std::string("PVR  Amp ") + p.mm + " mm   25 mm/s", up, i == 0 ? up + 12 : -1);
      // Highlight the first systolic peak, as the instrument marks measured beats.
      for (int k = up; k < up + 22 && k < kN; ++k) w.SetHighlight(first + k, true);
    }
  }

  const int y0 = 2680;
  Rule(w, y0 - 12, 1);
  w.AddText(40, y0, Flags(0, kBlack, true, true), "INTERPRETATION");
  w.AddText(40, y0 + 70, Flags(1, kBlack), "Right: ABI 0.84. Mild disease below the knee; PVR waveforms well preserved.");
  w.AddText(40, y0 + 120, Flags(1, kBlack),
            "Left:  ABI \x06" "0.44\x07. Significant drop above the knee with damped distal waveforms,");
  w.AddText(40, y0 + 170, Flags(1, kBlack), "       consistent with superficial femoral artery occlusion.");
  w.AddText(40, y0 + 240, Flags(2, kBlack), "Pressures in mmHg. Cuffs 12 cm thigh, 10 cm calf and ankle.");
  w.AddText(1500, y0 + 320, Flags(1, kBlack, true), "Reviewed: M. Chen, MD");
  Leader(w, 1500, y0 + 372, 2300, y0 + 372, 0, 0, kBlack, 1);
  return w;
}

// A Doppler spectrum column: envelope (peak velocity) and mean in 0..155, with
// intensity concentrated under the envelope and a clear window near the baseline.
struct SpectrumSpec {
  double beats;
  double peak;      // systolic peak, 0..155
  double diastole;  // end-diastolic level
  double turbulence;  // 0 laminar .. 1 spectral broadening
};

double VelocityShape(double t, double peak, double diastole) {
  // Sharp systolic peak, rounded deceleration, steady diastolic flow.
  const double sys = t < 0.12 ? std::sin(t / 0.12 * 1.5707963) : std::exp(-(t - 0.12) * 9.0);
  return diastole + (peak - diastole) * sys;
}

void WriteSpectrum(ReportWriter& w, int first, int n, const SpectrumSpec& s, uint32_t seed) {
  Noise noise{seed};
  const double period = n / s.beats;
  for (int k = 0; k < n; ++k) {
    const double t = std::fmod((k + period * 0.8) / period, 1.0);
    const double envelope = VelocityShape(t, s.peak, s.diastole) + noise.Next() * 1.5;
    const double mean = envelope * (0.55 + 0.15 * s.turbulence);
    const int i = first + k;
    w.SetEnvelope(0, i, ClampLevel(envelope + 2));  // envelope A: peak, one above the data's zero
    w.SetEnvelope(1, i, ClampLevel(mean + 1));
    w.SetSample(i, ClampLevel(mean * 255.0 / 155.0));
    for (int cell = 0; cell < 156; ++cell) {
      const double h = cell;  // height above the baseline in cells
      double level = 0;
      if (h <= envelope) {
        const double window = (1 - s.turbulence) * envelope * 0.55;  // clear below laminar flow
        const double x = (h - window) / std::fmax(1.0, envelope - window);
        if (h < window) {
          // The spectral window: empty under laminar flow, filled in by broadening.
          level = s.turbulence * 10 - 1 + noise.Next() * 1.5 * s.turbulence;
        } else {
          level = 4 + 11 * std::sin(std::fmin(1.0, std::fmax(0.0, x)) * 2.6) + noise.Next() * 2.5;
        }
      } else if (h < envelope + 4) {
        level = 2 + noise.Next();
      }
      // Cells count from the top: byte 77 low nibble is the top cell.
      const int fromTop = 155 - cell;
      const int byte = 77 - fromTop / 2;
      const int nibble = fromTop % 2 == 0 ? 0 : 1;
      w.SetCell(i, 2 * byte + nibble, static_cast<uint8_t>(std::lround(std::fmin(15.0, std::fmax(0.0, level)))));
    }
  }
}

// Carotid duplex: grey and colour spectra with envelopes, a waveform overlay
// and a reference level, and two pulse waveforms below.
ReportWriter Spectral() {
  ReportWriter w;
  Header(w, "OKONKWO, GRACE", "0051190-2", "03/04/1999 01:30 PM", "      Age: 58   Sex: F",
         "Riverside Vascular Lab", "Tech: J. Lindqvist RVT", "Ref: Dr. P. Raman", "Carotid Duplex");
  w.SetSpectralBlock(std::vector<uint8_t>(236800, 0));
  Rule(w, 222);
  w.AddText(40, 245, Flags(1, kBlue, true), "CAROTID DUPLEX - DOPPLER SPECTRAL ANALYSIS");

  constexpr int kN = 370;
  struct Panel { int x, y; uint8_t flags; SpectrumSpec s; const char* c1; const char* c2; uint8_t ref; };
  const Panel panels[] = {
      {60, 330, 0x70, {3.2, 88, 24, 0.1}, "R ICA PROX   Grey", "PSV 92 cm/s  EDV 26 cm/s", 0},
      {1230, 330, 0x74, {3.2, 62, 20, 0.05}, "R CCA DIST   Grey", "PSV 71 cm/s  Ref 60 cm/s", 128},
      {60, 960, 0xD0, {3.0, 148, 52, 0.7}, "L ICA PROX   Colour", "PSV 268 cm/s  EDV 94 cm/s", 0},
      {1230, 960, 0x58, {3.0, 70, 22, 0.1}, "L CCA DIST   Colour", "PSV 74 cm/s", 0},
  };
  int slot = 0;
  for (const Panel& p : panels) {
    const int first = 376 * slot;
    WriteSpectrum(w, first, kN, p.s, 101u + slot);
    Trace(w, slot, p.x, p.y, first, kN, p.flags, p.c1, p.c2, -1, -1, p.ref);
    ++slot;
  }
  Label(w, 0, 1000, 1590, "268");
  Label(w, 1, 1000, 1680, "3.6");
  w.AddText(560, 1590, Flags(1, kBlack), "L ICA PSV cm/s");
  w.AddText(560, 1680, Flags(1, kBlack), "L ICA/CCA ratio");

  // Ophthalmic and temporal pulses below, on their own grid.
  for (int i = 0; i < 2; ++i) {
    const int first = 1504 + 376 * i;
    WritePulses(w, first, kN, 4.0, 60, 120 - 40 * i, 0.05 + 0.4 * i, 300u + i);
    Trace(w, 4 + i, i ? 1230 : 60, 1800, first, kN, 0x04, i ? "L SUPRAORBITAL PPG" : "R SUPRAORBITAL PPG",
          i ? "Compression: diminished" : "Compression: no change", -1, -1, 60);
  }

  const int y0 = 2440;
  Rule(w, y0 - 12, 1);
  w.AddText(40, y0, Flags(0, kBlack, true, true), "FINDINGS");
  w.AddText(40, y0 + 70, Flags(1, kBlack), "Right ICA: laminar flow, clear spectral window. Less than 50% stenosis.");
  w.AddText(40, y0 + 120, Flags(1, kBlack),
            "Left ICA: \x06" "PSV 268 cm/s, EDV 94 cm/s, marked spectral broadening\x07.");
  w.AddText(40, y0 + 170, Flags(1, kBlack), "          Consistent with 70-99% stenosis.");
  w.AddText(40, y0 + 240, Flags(1, kBlack), "Vertebral arteries: antegrade flow bilaterally.");
  w.AddText(1500, y0 + 340, Flags(1, kBlack, true), "Reviewed: M. Chen, MD");
  Leader(w, 1500, y0 + 392, 2300, y0 + 392, 0, 0);
  return w;
}

// Venous photoplethysmography: refill curves after calf exercise, with and
// without a tourniquet, and the venous diagram.
void WriteRefill(ReportWriter& w, int first, int n, double refillSeconds, uint32_t seed) {
  Noise noise{seed};
  // 25 samples a second: 2 s rest, 5 dorsiflexions over 5 s, then recovery.
  for (int k = 0; k < n; ++k) {
    const double s = k / 25.0;
    double v = 200;
    if (s >= 2 && s < 7) {
      const double e = s - 2;
      v = 200 - 26 * e - 14 * std::fabs(std::sin(e * 3.14159));
    } else if (s >= 7) {
      const double low = 200 - 26 * 5;
      const double r = (s - 7) / (refillSeconds / 3.0);
      v = 200 - (200 - low) * std::exp(-r);
    }
    v += 3 * std::sin(s * 6.28 * 1.1) + noise.Next();
    w.SetSample(first + k, ClampLevel(v));
  }
}

ReportWriter Venous() {
  ReportWriter w;
  Header(w, "BRANDT, ELISE M", "0049907-5", "06/21/2000 09:10 AM", "      Age: 49   Sex: F",
         "Riverside Vascular Lab", "Tech: A. Moreno RVT", "Ref: Dr. K. Haas", "Venous Reflux, Bilateral");
  Rule(w, 222);
  w.AddText(40, 245, Flags(1, kBlue, true), "VENOUS REFLUX STUDY - PHOTOPLETHYSMOGRAPHY");
  w.AddPicture(PictureSpec{.x = 864, .y = 330, .name = "LEGVEN.GPH", .visibleWidth = 672, .visibleRows = 209});

  constexpr int kN = 330;
  struct Curve { const char* c1; const char* c2; double refill; const char* label; };
  const Curve curves[] = {{"R LEG  No tourniquet", "Refill time 24 s", 24, "24"},
                          {"L LEG  No tourniquet", "Refill time 9 s", 9, "9"},
                          {"R LEG  Tourniquet", "Refill time 26 s", 26, "26"},
                          {"L LEG  Tourniquet", "Refill time 21 s", 21, "21"}};
  for (int i = 0; i < 4; ++i) {
    const int x = (i % 2) ? 1290 : 120;
    const int y = (i / 2) ? 1230 : 620;
    const int first = 336 * i;
    WriteRefill(w, first, kN, curves[i].refill, 40u + i);
    Trace(w, i, x, y, first, kN, 0x04, curves[i].c1, curves[i].c2, 50, 175, 200);
    Label(w, 2 * i, x + 3 * kN - 120, y - 72, curves[i].label);  // above the trace
    Leader(w, x + 150, y + 473 - 40, x + 525, y + 473 - 40, kTriangleUp, kTriangleUp, kBlue);
  }
  w.AddText(120, 1880, Flags(2, kBlack), "Cursors: start and end of exercise. Reference line: resting baseline.");

  const int y0 = 2000;
  Rule(w, y0 - 12, 1);
  w.AddText(40, y0, Flags(0, kBlack, true, true), "INTERPRETATION");
  w.AddText(40, y0 + 70, Flags(1, kBlack), "Right: normal venous refill time (> 20 s).");
  w.AddText(40, y0 + 120, Flags(1, kBlack),
            "Left: \x06" "abnormal refill time of 9 s\x07, corrected to 21 s with a below-knee tourniquet:");
  w.AddText(40, y0 + 170, Flags(1, kBlack), "      superficial venous reflux, deep system competent.");
  w.AddText(1500, y0 + 280, Flags(1, kBlack, true), "Reviewed: M. Chen, MD");
  return w;
}

// Upper-extremity arterial exam: both arms with pressures, digit waveforms and hands.
ReportWriter Upper() {
  ReportWriter w;
  Header(w, "NAKAMURA, KENJI", "0050332-9", "09/30/2002 02:15 PM", "      Age: 41   Sex: M   Raynaud's",
         "Riverside Vascular Lab", "Tech: J. Lindqvist RVT", "Ref: Dr. L. Ferreira", "Upper Arterial, Bilateral");
  Rule(w, 222);
  w.AddText(40, 245, Flags(1, kBlue, true), "UPPER EXTREMITY ARTERIAL STUDY - PRESSURES AND DIGIT PPG");
  w.AddPicture(PictureSpec{.x = 560, .y = 340, .name = "ARM.GPH", .mirrorMode = 1, .mirrorGap = 80,
                           .visibleWidth = 239, .visibleRows = 1227});
  w.AddText(290, 300, Flags(0, kBlack, true), "RIGHT");
  w.AddText(580, 300, Flags(0, kBlack, true), "LEFT");
  struct Level { const char* right; const char* left; int y; };
  const Level levels[] = {{"128", "126", 450}, {"124", "122", 800}, {"118", "120", 1150}};
  int slot = 0;
  for (const Level& l : levels) {
    Label(w, slot++, 90, l.y, l.right);
    Label(w, slot++, 900, l.y, l.left);
    Leader(w, 209, l.y + 25, 330, l.y + 60, 0, kDiamond, kBlue);
    Leader(w, 760, l.y + 60, 880, l.y + 25, kDiamond, 0, kBlue);
  }
  w.AddPicture(PictureSpec{.x = 120, .y = 1700, .name = "BIGHAND.GPH", .visibleWidth = 379, .visibleRows = 578});
  w.AddPicture(PictureSpec{.x = 560, .y = 1770, .name = "HAND.GPH", .visibleWidth = 304, .visibleRows = 438});
  w.AddText(140, 2300, Flags(1, kBlack), "Right hand");
  w.AddText(600, 2300, Flags(1, kBlack), "Left hand");

  constexpr int kN = 200;
  const char* digits[6] = {"R DIGIT 2", "L DIGIT 2", "R DIGIT 3", "L DIGIT 3", "R DIGIT 4", "L DIGIT 4"};
  for (int i = 0; i < 6; ++i) {
    const int x = (i % 2) ? 1720 : 1060;
    const int y = 330 + 580 * (i / 2);
    const int first = 208 * i;
    const double damping = (i % 2) ? 0.2 : 0.6 + 0.1 * (i / 2);
    WritePulses(w, first, kN, 3.0, 70, 120 - 25 * (i % 2 ? 0 : 1) - 8 * (i / 2), damping, 500u + i);
    Trace(w, i, x, y, first, kN, 0x00, digits[i], (i % 2) ? "Normal contour" : "Damped, rounded peak");
  }
  const int y0 = 2400;
  Rule(w, y0 - 12, 1);
  w.AddText(40, y0, Flags(0, kBlack, true, true), "INTERPRETATION");
  w.AddText(40, y0 + 70, Flags(1, kBlack), "Symmetric arm pressures; no inflow disease.");
  w.AddText(40, y0 + 120, Flags(1, kBlack),
            "Right digits: \x06" "damped waveforms after cold immersion\x07, consistent with vasospasm.");
  w.AddText(1500, y0 + 230, Flags(1, kBlack, true), "Reviewed: M. Chen, MD");
  w.AddPicture(PictureSpec{.x = 2100, .y = 2800, .name = "ICAVL.GPH", .visibleWidth = 268, .visibleRows = 200});
  return w;
}

// An empty head record: the page shows the logo only.
ReportWriter Minimal() {
  ReportWriter w;
  w.pictureItemsOffset = 0;
  return w;
}

// Lines of every direction, thickness and marker, clipped at every side.
ReportWriter Lines() {
  ReportWriter w;
  w.SetPatientName("LINE TEST");
  w.AddText(40, 245, Flags(1, kBlue, true), "Line strokes: directions, thickness 1-5, markers 1-9, clipping");
  // A fan of directions from a centre, thickness growing around the circle.
  const int cx = 600, cy = 800;
  for (int a = 0; a < 24; ++a) {
    const double r = a * 3.14159265 / 12;
    const int x2 = cx + static_cast<int>(std::lround(420 * std::cos(r)));
    const int y2 = cy + static_cast<int>(std::lround(420 * std::sin(r)));
    Leader(w, cx, cy, x2, y2, 0, static_cast<uint8_t>(1 + a % 9), 1 + a % 7, 1 + a % 5);
  }
  // Every marker shape at both ends, in every colour.
  for (int m = 1; m <= 9; ++m) {
    const int y = 330 + 90 * m;
    Leader(w, 1200, y, 2200, y, static_cast<uint8_t>(m), static_cast<uint8_t>(10 - m), 1 + m % 7, 1 + m % 5);
  }
  // Clipped at every side of a window, drawn again unclipped in another colour.
  const int16_t l = 1300, t = 1500, r = 2100, b = 2300;
  w.AddLine(LineSpec{.x1 = l, .y1 = t, .x2 = r, .y2 = t, .style = 0x17});
  w.AddLine(LineSpec{.x1 = l, .y1 = b, .x2 = r, .y2 = b, .style = 0x17});
  w.AddLine(LineSpec{.x1 = l, .y1 = t, .x2 = l, .y2 = b, .style = 0x17});
  w.AddLine(LineSpec{.x1 = r, .y1 = t, .x2 = r, .y2 = b, .style = 0x17});
  for (int k = 0; k < 12; ++k) {
    const int16_t x1 = static_cast<int16_t>(1150 + 90 * k), x2 = static_cast<int16_t>(2250 - 60 * k);
    w.AddLine(LineSpec{.x1 = x1, .y1 = 1400, .x2 = x2, .y2 = 2400, .clipLeft = l, .clipTop = t, .clipRight = r,
                       .clipBottom = b, .style = static_cast<uint8_t>(((1 + k % 5) << 4) | (1 + k % 6)),
                       .markers = static_cast<uint8_t>(kCross << 4 | kPlus)});
  }
  // A window given with its sides exchanged, and lines reaching past the page edges.
  w.AddLine(LineSpec{.x1 = 100, .y1 = 2600, .x2 = 1000, .y2 = 3000, .clipLeft = 900, .clipTop = 2900,
                     .clipRight = 200, .clipBottom = 2650, .style = 0x36, .markers = kSquare << 4 | kIBeam});
  w.AddLine(LineSpec{.x1 = -200, .y1 = 2700, .x2 = 2600, .y2 = 3300, .style = 0x23, .markers = kTriangleDown});
  w.AddLine(LineSpec{.x1 = 2390, .y1 = 150, .x2 = 1800, .y2 = 3140, .style = 0x45});
  return w;
}

}  // namespace

constexpr char kUsage[] =
    "usage: pelmora-samplegen OUT_DIR\n"
    "Writes the sample reports (arterial, spectral, venous, upper, minimal, lines) into OUT_DIR.\n"
    "Exit status: 0 written, 1 a file could not be written, 2 usage error.\n";

int main(int argc, char** argv) {
  // An option is never taken for the folder; "--" lets a folder begin with "-".
  int first = 1;
  if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::fputs(kUsage, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  if (argc > 1 && std::strcmp(argv[1], "--") == 0) {
    first = 2;
  } else if (argc > 1 && argv[1][0] == '-' && argv[1][1] != 0) {
    std::fprintf(stderr, "pelmora-samplegen: unknown option '%s'\nTry 'pelmora-samplegen --help' for more information.\n",
                 argv[1]);
    return 2;
  }
  if (argc - first != 1) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string dir = argv[first];
  bool ok = Save(Arterial(), dir, "arterial.kxr");
  ok = Save(Spectral(), dir, "spectral.kxr") && ok;
  ok = Save(Venous(), dir, "venous.kxr") && ok;
  ok = Save(Upper(), dir, "upper.kxr") && ok;
  ok = Save(Minimal(), dir, "minimal.kxr") && ok;
  ok = Save(Lines(), dir, "lines.kxr") && ok;
  return ok ? 0 : 1;
}
