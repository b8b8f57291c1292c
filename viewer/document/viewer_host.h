// SPDX-License-Identifier: Apache-2.0
// What documents and views need from the application: its settings, its
// run-time state and the user interaction (message boxes, file dialogs,
// the zoom box). The application implements it; tests put a fake in its
// place so nothing blocks on a dialog.
#pragma once
#include <QString>
#include <QStringList>

class QWidget;
class CDocument;
namespace printing {
class PrintSettingsStore;
}

enum class MessageIcon { None, Stop };

struct SaveFileRequest {
  QStringList filters;      // name filters in the order offered
  QString defaultSuffix;    // appended to a name typed without a dot
  QString folder;           // initial folder; empty: the current one
};

class CViewerHost {
 public:
  virtual ~CViewerHost() = default;

  // Settings.
  virtual int ColorMode() const = 0;     // "Number of colors": 0 grey, else colour
  virtual int DocumentMode() const = 0;  // "Number of Documents": 0 single, else multiple
  virtual int ZoomSetting() const = 0;   // "zoom", already clamped to 0..3
  virtual QString SaveFolder() const = 0;
  virtual QString PreviousExt() const = 0;
  // Stores "Previous Ext" in the member and in the settings store at once.
  virtual void SavePreviousExt(const QString& ext) = 0;
  // The margins and print scale that printing reads and writes; none: no printing.
  virtual printing::PrintSettingsStore* PrintStore() { return nullptr; }

  // Report documents in existence; a document counts itself in (+1) when it
  // opens and out (-1) when it is released.
  virtual int OpenReportCount() const = 0;
  virtual void CountOpenReport(int change) = 0;

  // User interaction.
  virtual void ShowMessage(const QString& text, MessageIcon icon) = 0;
  // The chosen full path, or an empty string on Cancel.
  virtual QString GetSaveFileName(const SaveFileRequest& request) = 0;
  virtual QWidget* DialogParent() const = 0;

  // The main window and its zoom box.
  virtual bool IsActiveDocument(const CDocument* doc) const = 0;
  virtual void SetZoomBoxSelection(int index) = 0;  // -1 clears it
};
