// SPDX-License-Identifier: Apache-2.0
// The peer of RenderPage: the dense page's objects drawn with QPainter on a
// 2400 x 3150 image, as a developer would write it with Qt instead. Texts
// use system fonts at the size of the page fonts without anti-aliasing,
// pictures are decoded beforehand, and the spectral cells are one small
// indexed image per panel stretched three times.
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "dense_page.h"
#include "page/page_files.h"
#include "pelmora/render.h"
#include "support/report_writer.h"

namespace pelmora::bench {
namespace {

// Draws the plan of the dense page with Qt calls, as a yardstick for RenderPage. The constructor
// of Peer prepares what a program would keep between repaints: decoded pictures, polygons, cell
// images, markers and fonts. Paint then draws from these and from the plan, in an order that
// decides what covers what. curves, envelopesA, envelopesB and cells run parallel to plan.traces,
// so each trace needs an entry in all four. PrintRatios expects this to take at least three times
// as long as the renderer.
constexpr uint8_t kColourToPixel[8] = {7, 3, 5, 1, 6, 2, 4, 0};

QColor PixelColour(int pixel) {
  const page::Rgb c = page::kColorPalette[pixel];
  return QColor(c.red, c.green, c.blue);
}
// Only the low three bits count, so callers may pass a shifted flag byte with higher bits still
// set. Code 7 gives pixel 0 and code 0 gives pixel 7.
QColor CodeColour(int code) { return PixelColour(kColourToPixel[code & 7]); }

// A built-in picture decoded once: rendered alone on a page and cut out.
QImage DecodePicture(const PlannedPicture& p) {
  // The picture is cut out at the place where it was put, column 0 and row 300. Only name, width
  // and height of p are used, so callers may leave its other fields 0.
  testing::ReportWriter w;
  testing::PictureSpec placed;
  placed.x = 0;
  placed.y = 300;
  placed.name = p.name;
  placed.visibleWidth = static_cast<int16_t>(p.width);
  placed.visibleRows = static_cast<int16_t>(p.height);
  w.AddPicture(placed);
  const QImage page = PageAsIndexedImage(RenderedPage(w.Build(), true));
  return page.copy(0, 300, p.width, p.height).convertToFormat(QImage::Format_RGB32);
}

struct Peer {
  const DensePlan& plan = DensePagePlan();
  std::map<std::string, QImage> pictures, mirrored;
  QImage logo, frame, grid;
  std::vector<QImage> cells;    // per spectral trace: sampleCount x 156 indexed
  std::vector<QPolygon> curves, envelopesA, envelopesB;
  QImage markers[8][9];  // by colour code and shape
  QFont fonts[8];  // face 0-3, bold at +4

  Peer() {
    for (const PlannedPicture& p : plan.pictures) {
      // One image per name: the first planned picture with that name decides the decoded size.
      if (pictures.count(p.name)) continue;
      pictures[p.name] = DecodePicture(p);
      mirrored[p.name] = pictures[p.name].mirrored(true, false);
    }
    // The trace grid lets what lies below show through its white.
    if (pictures.count("WAVEGRID.GPH")) {
      grid = pictures["WAVEGRID.GPH"].convertToFormat(QImage::Format_ARGB32_Premultiplied);
      for (int y = 0; y < grid.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(grid.scanLine(y));
        // The mask ignores alpha when looking for white. The pixel becomes 0 as a whole because in
        // a premultiplied format a transparent pixel has zero colour as well.
        for (int x = 0; x < grid.width(); ++x)
          if ((line[x] & 0xFFFFFF) == 0xFFFFFF) line[x] = 0;
      }
    }
    logo = DecodePicture(PlannedPicture{0, 0, "HDRLOGO.GPH", 300, 76, 0, 0});
    frame = DecodePicture(PlannedPicture{0, 0, "PRSBLK.GPH", 138, 72, 0, 0});
    const char* families[4] = {"DejaVu Sans Mono", "DejaVu Sans", "DejaVu Sans", "DejaVu Sans"};
    // The index is the face plus 4 for bold, as DrawText computes it: font 6 is face 2 in bold,
    // condensed.
    for (int f = 0; f < 8; ++f) {
      QFont font(QString::fromLatin1(families[f % 4]));
      font.setPixelSize(48);
      font.setStyleStrategy(QFont::NoAntialias);
      if (f % 4 >= 2) font.setStretch(QFont::Condensed);
      font.setBold(f >= 4);
      fonts[f] = font;
    }
    for (const PlannedTrace& t : plan.traces) {
      // Curves: one point per pixel column, the level mapped to the trace's rows.
      const int rows = t.Spectral() ? 468 : 473;
      // Places three points in each gap between samples, by linear interpolation: levels 10 and 16
      // give 10, 12 and 14. Level 0 lies on the bottom row and the level equal to scale on the top
      // one; with 473 rows and scale 255, level 127 lands on row 237. The last sample merely ends
      // the last gap, so fewer than two samples give an empty polygon.
      auto curve = [&](const uint8_t* values, int scale) {
        QPolygon poly;
        for (int i = 0; i + 1 < t.sampleCount; ++i) {
          for (int s = 0; s < 3; ++s) {
            const int v = values[t.firstSample + i] + (values[t.firstSample + i + 1] - values[t.firstSample + i]) * s / 3;
            poly << QPoint(t.x + 3 * i + s, t.y + rows - 1 - v * (rows - 1) / scale);
          }
        }
        return poly;
      };
      curves.push_back(curve(plan.samples.data(), 255));
      if (t.Spectral()) {
        // Envelope levels run from 0 to 155, matching the 156 cell rows. The second envelope
        // starts at byte 2960, and the cells follow at 5920.
        envelopesA.push_back(curve(plan.spectral.data(), 155));
        envelopesB.push_back(curve(plan.spectral.data() + 2960, 155));
        QImage c(t.sampleCount, 156, QImage::Format_Indexed8);
        // The flag chooses between two runs of sixteen palette colours, 8 to 23 or 24 to 39; a
        // cell value indexes into the chosen run.
        const int base = (t.flags & 0x20) ? 8 : 24;
        QVector<QRgb> table(16);
        for (int i = 0; i < 16; ++i) table[i] = PixelColour(base + i).rgb();
        c.setColorTable(table);
        for (int row = 0; row < 156; ++row) {
          for (int i = 0; i < t.sampleCount; ++i) {
            // Byte 77 holds the top two cells, the low nibble above the high one.
            const uint8_t byte = plan.spectral[5920 + 78 * static_cast<size_t>(t.firstSample + i) + 77 - row / 2];
            // Row 0 is the low nibble of byte 77, row 1 its high nibble, and row 155 the high
            // nibble of byte 0.
            c.scanLine(row)[i] = row % 2 ? byte >> 4 : byte & 0x0F;
          }
        }
        cells.push_back(c);
      } else {
        // Empty entries keep the indexes in step with plan.traces.
        envelopesA.emplace_back();
        envelopesB.emplace_back();
        cells.emplace_back();
      }
    }
    // Nine 23 x 23 marker shapes in each colour, prepared once like the
    // renderer's bit rows.
    for (int code = 0; code < 8; ++code)
    for (int m = 0; m < 9; ++m) {
      QImage shape(23, 23, QImage::Format_ARGB32_Premultiplied);
      shape.fill(Qt::transparent);
      {
      // The painter lives in an inner block so that it has finished before the shape is stored.
      QPainter p(&shape);
      p.setPen(QPen(CodeColour(code), 3));
      p.setBrush(Qt::NoBrush);
      // Shapes are centred on pixel 11. The 3-pixel pen widens the square's edges at 2 and 21 to
      // 0.5 and 22.5, still inside the 23 pixels.
      switch (m) {
        case 0: p.drawEllipse(2, 2, 19, 19); break;
        case 1: p.drawRect(2, 2, 19, 19); break;
        case 2: p.drawPolygon(QPolygon({QPoint(11, 1), QPoint(22, 21), QPoint(0, 21)})); break;
        case 3: p.drawPolygon(QPolygon({QPoint(11, 0), QPoint(22, 11), QPoint(11, 22), QPoint(0, 11)})); break;
        case 4: p.drawLine(0, 0, 22, 22); p.drawLine(0, 22, 22, 0); break;
        case 5: p.drawLine(11, 0, 11, 22); p.drawLine(0, 11, 22, 11); break;
        case 6: p.setBrush(CodeColour(code)); p.drawEllipse(4, 4, 15, 15); break;
        case 7: p.drawPolygon(QPolygon({QPoint(0, 1), QPoint(22, 1), QPoint(11, 21)})); break;
        default: p.drawLine(11, 0, 11, 22); p.drawLine(4, 0, 18, 0); p.drawLine(4, 22, 18, 22); break;
      }
      }
      markers[code][m] = shape;
    }
  }

  // Flag bits 0 and 1 choose the face, bits 2 to 4 the colour, 0x20 bold and 0x40 underline. The
  // frequent 0x1C is therefore face 0 in colour code 7, plain. Underline is set on every call
  // because the font is shared and would keep it from the text before.
  void DrawText(QPainter& p, int x, int y, uint8_t flags, const QString& text) {
    QFont& font = fonts[(flags & 3) + ((flags & 0x20) ? 4 : 0)];
    font.setUnderline((flags & 0x40) != 0);
    p.setFont(font);
    p.setPen(CodeColour(flags >> 2));
    p.drawText(QPoint(x, y + 39), text);  // capitals stand on row 39 of the cell
  }

  // Starts by filling the image with white, so the same image can be painted again and again.
  void Paint(QImage& image) {
    image.fill(Qt::white);
    QPainter p(&image);
    // Pictures first, then frames, traces, lines and texts: the renderer's order.
    p.drawImage(2100, 62, logo);
    for (const PlannedPicture& pic : plan.pictures) {
      p.drawImage(pic.x, pic.y, pictures[pic.name]);
      // The mirrored copy ends mirrorGap pixels left of the original: with x 500, width 100 and
      // gap 10 it starts at 390 and covers 390 to 489.
      if (pic.mirrorMode == 1) p.drawImage(pic.x - pic.mirrorGap - pic.width, pic.y, mirrored[pic.name]);
    }
    for (const PlannedLabel& l : plan.labels)
      if (l.framed) p.drawImage(std::max(0, l.x - 19), std::max(0, l.y - 11), frame);
    for (size_t k = 0; k < plan.traces.size(); ++k) {
      const PlannedTrace& t = plan.traces[k];
      const int w = 3 * t.sampleCount;
      if (t.Spectral()) {
        p.fillRect(t.x, t.y, w, 468, Qt::white);
        // Stretches 156 rows to 468 and each sample to three columns, so a cell becomes 3 x 3
        // pixels.
        p.drawImage(QRect(t.x, t.y, w, 468), cells[k]);
        p.setPen(QPen(PixelColour(1), 1, Qt::DotLine));
        // An outline drawn with a thin pen covers one pixel more than the given size, hence w - 1
        // and 467.
        p.drawRect(t.x, t.y, w - 1, 467);
        for (int tick = 1; tick < 8; ++tick) {
          // Seven ticks at eighths of the height, rounded down: 58 for the first, 234 for the
          // fourth.
          const int y = t.y + tick * 468 / 8;
          p.drawLine(t.x, y, t.x + 22, y);
          p.drawLine(t.x + w - 23, y, t.x + w - 1, y);
        }
        p.setPen(QPen(Qt::black, 2));
        p.drawPolyline(envelopesA[k]);
        p.drawPolyline(envelopesB[k]);
        if (t.flags & 0x80) p.drawPolyline(curves[k]);
      } else {
        // A trace narrower than the grid shows just its left part; a wider one has no grid beyond
        // the picture's width.
        p.drawImage(t.x, t.y, grid, 0, 0, std::min(w, grid.width()), 473);
        if (t.flags & 0x04) {
          p.setPen(QPen(Qt::black, 2));
          // Row 236 is the middle of the 473 rows.
          p.drawLine(t.x, t.y + 236, t.x + w - 1, t.y + 236);
        }
        p.setPen(QPen(Qt::black, 2));
        p.drawPolyline(curves[k]);
        // A negative cursor means none. Otherwise it covers the three columns of its sample:
        // cursor 10 fills columns 30 to 32 of the trace.
        if (t.cursor >= 0) p.fillRect(t.x + 3 * t.cursor, t.y, 3, 473, Qt::black);
      }
    }
    // Both corners belong to the rectangle, so lines and markers stay within columns 11 to 2388
    // and rows 216 to 3138.
    p.setClipRect(QRect(QPoint(11, 216), QPoint(2388, 3138)));
    for (const PlannedLine& l : plan.lines) {
      p.setPen(QPen(CodeColour(l.colourCode), l.thickness, Qt::SolidLine, Qt::SquareCap));
      p.drawLine(l.x1, l.y1, l.x2, l.y2);
      // Marker 0 means none, 1 to 9 choose shapes 0 to 8, and 10 starts over at shape 0.
      // Subtracting 11 centres the image on the end of the line.
      if (l.startMarker) p.drawImage(l.x1 - 11, l.y1 - 11, markers[l.colourCode & 7][(l.startMarker - 1) % 9]);
      if (l.endMarker) p.drawImage(l.x2 - 11, l.y2 - 11, markers[l.colourCode & 7][(l.endMarker - 1) % 9]);
    }
    // The header texts lie above row 216 and would be cut off if the clipping stayed on.
    p.setClipping(false);
    // Header texts, captions, labels and the text items.
    const char* header[][2] = {{"     Name: ", "DENSE, PAGE"}, {"     ID #: ", "0000000-0"},
                               {"Exam Date: ", "01/02/2003 04:05 PM"}};
    for (int i = 0; i < 3; ++i) {
      DrawText(p, 0, 50 * i, 0x1C, QString::fromLatin1(header[i][0]));
      DrawText(p, 330, 50 * i, 0x1C, QString::fromLatin1(header[i][1]));
    }
    DrawText(p, 0, 150, 0x1C, QStringLiteral("      Benchmark page"));
    for (int i = 0; i < 4; ++i) DrawText(p, 1230, 50 * i, 0x1C, QStringLiteral("Right header line"));
    for (const PlannedTrace& t : plan.traces) {
      const int bottom = t.y + (t.Spectral() ? 468 : 473);
      DrawText(p, t.x, bottom + 5, 0x1C, QString::fromStdString(t.caption1));
      DrawText(p, t.x, bottom + 55, 0x1C, QString::fromStdString(t.caption2));
    }
    for (const PlannedLabel& l : plan.labels) DrawText(p, l.x + 40, l.y, 0x1C, QString::fromStdString(l.text));
    for (const PlannedText& t : plan.texts) DrawText(p, t.x, t.y, t.flags, QString::fromStdString(t.text));
  }
};

void QPainterPeer(benchmark::State& state) {
  Peer peer;
  QImage image(kPageWidth, kPageHeight, QImage::Format_RGB32);
  peer.Paint(image);  // fonts and glyph caches warm, as in a running program
  // With the variable set, the first painting is saved in that folder for viewing, before timing
  // begins.
  if (const char* dump = std::getenv("PELMORA_BENCH_DUMP")) image.save(QString::fromLocal8Bit(dump) + "/peer.png");
  for (auto _ : state) {
    peer.Paint(image);
    benchmark::DoNotOptimize(image.constBits());
    // Makes the compiler treat the painted pixels as observed, so their writes cannot be dropped.
    benchmark::ClobberMemory();
  }
}

}  // namespace

void RegisterPeerBenchmarks() { benchmark::RegisterBenchmark("BM_QPainterPeer/dense", QPainterPeer); }

}  // namespace pelmora::bench
