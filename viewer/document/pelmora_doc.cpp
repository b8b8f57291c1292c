// SPDX-License-Identifier: Apache-2.0
#include "document/pelmora_doc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QCursor>
#include <QGuiApplication>
#include <QThread>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "archive/head_texts.h"
#include "exchange/report_info.h"
#include "archive/local_name.h"
#include "page/read_report.h"
#include "page/render_status.h"
#include "pelmora/render.h"
#include "resources/command_ids.h"

namespace page = pelmora::page;

namespace {

int16_t DefaultRender(uint8_t* raster, const uint8_t* bytes, uint32_t size, int eightBit) {
  return pelmora::RenderPage(raster, bytes, size, eightBit);
}

// Shows the wait cursor for as long as it lives.
class WaitCursor {
 public:
  WaitCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

CPelmoraDoc::CPelmoraDoc(CViewerHost& host, RenderFunction render)
    : host_(host), render_(render ? render : DefaultRender) {}

CPelmoraDoc::~CPelmoraDoc() {
  DeleteContents();
  if (counted_) host_.CountOpenReport(-1);
}

void CPelmoraDoc::DeleteContents() {
  pixels_.reset();
  displayCache_.clear();
}

bool CPelmoraDoc::OnOpenDocument(const QString& path, const CPelmoraDoc* replaced) {
  // The limit applies to documents that already exist; every open counts
  // itself, and a refused or failed document lowers the count again when
  // it is released.
  const int others = host_.OpenReportCount() - (replaced && replaced != this && replaced->counted_ ? 1 : 0);
  const bool refused = host_.DocumentMode() == 0 && others != 0;
  if (refused) host_.ShowMessage(QCoreApplication::translate("pelmora_doc", "Only one document can be viewed at a time."), MessageIcon::Stop);
  if (!counted_) {
    host_.CountOpenReport(+1);
    counted_ = true;
  }
  if (refused) return false;

  loaded_ = false;
  loadFailed_ = false;
  // The message names the file and, on a line of its own, why it could not
  // be loaded, in the words pelmora-render uses.
  auto fail = [&](const std::string& reason) {
    pixels_.reset();
    loadFailed_ = true;
    host_.ShowMessage(QCoreApplication::translate("pelmora_doc", "There was an error loading this document:\n%1\n%2")
                          .arg(QDir::toNativeSeparators(path), QString::fromStdString(reason)),
                      MessageIcon::Stop);
    return false;
  };

  // Only a regular file of at most the report limit is read, and a FIFO or
  // a device never makes the viewer wait.
  std::vector<uint8_t> bytes;
  // The name's own bytes: a row of the archive search may name a file whose
  // name is not UTF-8.
  if (const pelmora::Status read = page::ReadReport(pelmora::EncodeLocalName(path).toStdString(), bytes); !read)
    return fail(read.reason());
  patient_ = pelmora::HeadTextsOf(bytes.data(), bytes.size());
  pelmora::exchange::ReportInfo info;
  pdfTitle_ = pelmora::exchange::ReadReportInfo(bytes, info).ok() ? pelmora::exchange::DocumentTitle(info) : std::string();

  const bool eight = host_.ColorMode() != 0;
  info_ = page::MakePageBitmapInfo(eight);
  eightBit_ = eight;
  // Not cleared: a render that succeeds writes every row, and the page of one
  // that fails is dropped. Clearing 7.5 MB first took as long as the render.
  pixels_.reset(new (std::nothrow) uint8_t[page::ImageBytes(eight)]);
  if (!pixels_) return fail(pelmora::SystemReason(ENOMEM));
  width_ = pelmora::kPageWidth;
  height_ = pelmora::kPageHeight;

  const int16_t status = render_(pixels_.get(), bytes.data(), static_cast<uint32_t>(bytes.size()), eight ? 1 : 0);
  // The words of the page for finding and copying; no pixels are drawn for it.
  if (status == 0) pelmora::ReadPageText(text_, bytes.data(), static_cast<uint32_t>(bytes.size()));
  bytes = {};
  if (status != 0) return fail(page::FromRenderStatus(status).reason());
  loaded_ = true;
  SetPathName(path);
  return true;
}

QVector<QRgb> CPelmoraDoc::ColorTable() const {
  // All 256 slots so that any byte value stays inside the table.
  QVector<QRgb> table(256);
  for (int i = 0; i < 256; ++i) {
    const uint8_t* slot = info_.data() + page::kInfoHeaderBytes + 4 * i;  // blue, green, red, 0
    table[i] = qRgb(slot[2], slot[1], slot[0]);
  }
  return table;
}

QImage CPelmoraDoc::PageRegion(const QRect& pageRect) const {
  if (!pixels_) return {};
  const QRect r = pageRect.intersected(QRect(0, 0, width_, height_));
  if (r.isEmpty()) return {};
  QImage img(r.size(), QImage::Format_Indexed8);
  if (img.isNull()) return {};
  img.setColorTable(ColorTable());
  img.setDotsPerMeterX(page::kPixelsPerMetre);
  img.setDotsPerMeterY(page::kPixelsPerMetre);
  const uint8_t* base = pixels_.get();
  for (int y = r.top(); y <= r.bottom(); ++y) {
    // Bottom-up raster: page row y is memory row height - 1 - y.
    const uint8_t* src = base + static_cast<size_t>(height_ - 1 - y) * page::RowBytes(eightBit_);
    uchar* dst = img.scanLine(y - r.top());
    if (eightBit_) {
      std::copy_n(src + r.left(), r.width(), dst);
    } else {
      for (int x = r.left(); x <= r.right(); ++x)
        *dst++ = static_cast<uchar>(x & 1 ? src[x >> 1] & 15 : src[x >> 1] >> 4);
    }
  }
  return img;
}

QImage CPelmoraDoc::PrepareDisplayBitmap(int w, int h) {
  if (w <= 0 || h <= 0 || !pixels_) return {};
  for (qsizetype i = 0; i < displayCache_.size(); ++i)
    if (displayCache_[i].size() == QSize(w, h)) {
      displayCache_.move(i, 0);
      return displayCache_.front();
    }
  QImage scaled = ScaleForDisplay(w, h);
  if (scaled.isNull()) return {};
  displayCache_.prepend(scaled);
  while (displayCache_.size() > kCachedSizes) displayCache_.removeLast();
  return scaled;
}

QImage CPelmoraDoc::ScaleForDisplay(int w, int h) {
  WaitCursor wait;
  ++displayBuilds_;
  // Reductions take the integer area average. Only a true reduction in both
  // directions goes that way, so every output pixel averages at least one
  // page pixel; enlargements, the unchanged size and a size larger in one
  // direction are smoothly scaled instead.
  if (loaded_ && w <= width_ && h <= height_ && (w < width_ || h < height_)) {
    page::RgbImage reduced;
    if (page::AverageDownscale(pixels_.get(), eightBit_, w, h, reduced, QThread::idealThreadCount())) {
      // One pass from the bottom-up blue-green-red rows to the top-down
      // screen format, instead of a mirror and a conversion.
      QImage display(w, h, QImage::Format_RGB32);
      if (!display.isNull()) {
        for (int y = 0; y < h; ++y) {
          const uint8_t* src = reduced.pixels.data() + static_cast<size_t>(h - 1 - y) * reduced.stride;
          auto* dst = reinterpret_cast<QRgb*>(display.scanLine(y));
          int x = 0;
          if constexpr (std::endian::native == std::endian::little) {
            // Blue, green, red in memory are a screen pixel's first three
            // bytes: four bytes read and the fourth set opaque. The last
            // pixel of a row is read alone, so no read leaves the image.
            for (; x + 1 < w; ++x, src += 3) {
              uint32_t v;
              std::memcpy(&v, src, sizeof v);
              dst[x] = v | 0xFF000000u;
            }
          }
          for (; x < w; ++x, src += 3) dst[x] = qRgb(src[2], src[1], src[0]);
        }
        return display;
      }
    }
  }
  const QImage page = PageImage().convertToFormat(QImage::Format_RGB32);
  if (page.isNull()) return {};
  return page.size() == QSize(w, h) ? page : page.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool CPelmoraDoc::OnCmdMsg(int id) {
  switch (id) {
    case cmd::EditCopy: OnEditCopy(); return true;
    case cmd::FileSaveAs: OnFileSaveAs(); return true;
    default: return CDocument::OnCmdMsg(id);
  }
}

bool CPelmoraDoc::OnUpdateCmdUI(CCmdUI& ui) {
  switch (ui.Id()) {
    case cmd::EditCopy: ui.Enable(true); return true;
    case cmd::FileSaveAs: ui.Enable(loaded_); return true;
    default: return CDocument::OnUpdateCmdUI(ui);
  }
}
