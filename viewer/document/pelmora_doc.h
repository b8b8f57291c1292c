// SPDX-License-Identifier: Apache-2.0
// A report document: one report file turned into its page raster, held as
// RenderPage wrote it (bottom-up, 4 bits a pixel with the grey palette or 8
// bits with the colour palette), plus the page scaled to the sizes its views
// show, cached by size.
#pragma once
#include <QImage>
#include <QList>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "archive/head_texts.h"
#include "document/document.h"
#include "document/viewer_host.h"
#include "base/file_io.h"
#include "page/page_files.h"
#include "pelmora/render.h"

class CPelmoraDoc : public CDocument {
  Q_OBJECT
 public:
  using RenderFunction = int16_t (*)(uint8_t* raster, const uint8_t* fileBytes, uint32_t fileSize,
                                     int eightBit);
  // render defaults to the renderer's RenderPage.
  explicit CPelmoraDoc(CViewerHost& host, RenderFunction render = nullptr);
  ~CPelmoraDoc() override;

  // Reads and renders the report; false (after its message) when refused.
  // replaced: a report this one takes the place of (closed once this one
  // is open), which does not count against the single-report limit.
  bool OnOpenDocument(const QString& path, const CPelmoraDoc* replaced = nullptr);
  void DeleteContents() override;
  bool IsReport() const override { return true; }

  bool HasPage() const { return pixels_ != nullptr; }
  bool Loaded() const { return loaded_; }
  // True after an open failed because of the file (it could not be read or
  // rendered), not because of the single-report limit.
  bool LoadFailed() const { return loadFailed_; }
  bool EightBit() const { return eightBit_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The 1064-byte header and palette of the page, as saved and copied.
  const pelmora::page::PageBitmapInfo& BitmapInfo() const { return info_; }
  uint32_t ImageBytes() const { return pelmora::page::ImageBytes(eightBit_); }
  const uint8_t* Pixels() const { return pixels_.get(); }
  // The patient's name, ID and exam date of the report as read at open.
  const pelmora::HeadTexts& Patient() const { return patient_; }
  // Every text the page draws, with its place, in reading order.
  const pelmora::PageText& Text() const { return text_; }

  // Part of the page (top-down page coordinates, clipped to the page) as a
  // top-down 8-bit image with the page's colour table; null without a page.
  QImage PageRegion(const QRect& pageRect) const;
  QImage PageImage() const { return PageRegion(QRect(0, 0, width_, height_)); }

  // The page scaled to w x h for the screen (a reduction takes the area
  // average); null for an empty size or without a page. The last few sizes
  // are kept, so views of one document at one size share one scaling; each
  // view holds its own copy, whatever the others show.
  QImage PrepareDisplayBitmap(int w, int h);
  int DisplayBuilds() const { return displayBuilds_; }  // scalings done so far

  // Page export.
  void OnEditCopy();
  void OnFileSaveAs();
  // Save As after its dialog: path is the chosen full path.
  void SaveAsTo(const QString& path);

  bool OnCmdMsg(int id) override;
  bool OnUpdateCmdUI(CCmdUI& ui) override;

 private:
  // Writes the page through write into a temporary file that replaces path
  // once complete; a failure shows its message and leaves path as it was.
  void WritePageFile(const QString& path, const pelmora::FileWriter& write);
  void WriteBitmapFile(const QString& path);
  void WritePdfFile(const QString& path);
  void WritePngFile(const QString& path);
  void CopyReportFile(const QString& path);
  QVector<QRgb> ColorTable() const;

  CViewerHost& host_;
  RenderFunction render_;
  std::unique_ptr<uint8_t[]> pixels_;  // the page raster, imageSize bytes
  QImage ScaleForDisplay(int w, int h);
  static constexpr int kCachedSizes = 3;
  QList<QImage> displayCache_;  // most recently used first
  int width_ = 0;
  int height_ = 0;
  bool loaded_ = false;
  bool loadFailed_ = false;
  pelmora::page::PageBitmapInfo info_{};
  bool eightBit_ = false;
  pelmora::HeadTexts patient_;
  pelmora::PageText text_;
  std::string pdfTitle_;  // "<patient name> - <exam date>", UTF-8
  bool counted_ = false;  // raised OpenReportCount, lowers it when released
  int displayBuilds_ = 0;
};
