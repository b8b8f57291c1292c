// SPDX-License-Identifier: Apache-2.0
// Test doubles for the offscreen viewer tests: a host that records what
// would have been shown to the user, and a page "renderer" that needs no
// report format.
#pragma once
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <cstring>

#include "document/viewer_host.h"

class TestingHost : public CViewerHost {
 public:
  int colorMode = 1, documentMode = 1, zoomSetting = 0;
  QString saveFolder, previousExt = QStringLiteral("kxr");
  int openReportCount = 0;
  QList<QPair<QString, MessageIcon>> messages;
  QList<SaveFileRequest> saveRequests;
  QString saveAnswer;  // what the save dialog "returns"
  const CDocument* activeDocument = nullptr;
  bool everyDocumentActive = false;
  int zoomBox = -1;

  int ColorMode() const override { return colorMode; }
  int DocumentMode() const override { return documentMode; }
  int ZoomSetting() const override { return zoomSetting; }
  QString SaveFolder() const override { return saveFolder; }
  QString PreviousExt() const override { return previousExt; }
  void SavePreviousExt(const QString& ext) override { previousExt = ext; }
  int OpenReportCount() const override { return openReportCount; }
  void CountOpenReport(int change) override { openReportCount += change; }
  void ShowMessage(const QString& text, MessageIcon icon) override { messages.append({text, icon}); }
  QString GetSaveFileName(const SaveFileRequest& request) override {
    saveRequests.append(request);
    return saveAnswer;
  }
  QWidget* DialogParent() const override { return nullptr; }
  bool IsActiveDocument(const CDocument* doc) const override { return everyDocumentActive || doc == activeDocument; }
  void SetZoomBoxSelection(int index) override { zoomBox = index; }
};

// Renders any file that does not start with "BAD": the page is white with
// a black pixel wherever (x + y) % 7 == 0 in its top half. Returns 3 for
// an empty file and 104 for "BAD".
inline int16_t FakeRender(uint8_t* raster, const uint8_t* bytes, uint32_t size, int eightBit) {
  if (size == 0) return 3;
  if (size >= 3 && std::memcmp(bytes, "BAD", 3) == 0) return 104;
  const int rowBytes = eightBit ? 2400 : 1200;
  for (int y = 0; y < 3150; ++y) {
    uint8_t* row = raster + static_cast<size_t>(3149 - y) * rowBytes;  // bottom-up
    for (int x = 0; x < 2400; ++x) {
      const bool black = y < 1575 && (x + y) % 7 == 0;
      const uint8_t v = eightBit ? (black ? 0 : 7) : (black ? 15 : 0);
      if (eightBit)
        row[x] = v;
      else
        row[x / 2] = static_cast<uint8_t>(x & 1 ? (row[x / 2] & 0xF0) | v : (row[x / 2] & 0x0F) | (v << 4));
    }
  }
  return 0;
}

inline QString WriteTestFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  return path;
}
