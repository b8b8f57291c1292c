// Our stand-in for a document template: one document per path, each shown
// in one or more document windows. A document is released when its last
// window closes.
#pragma once
#include <QHash>
#include <QList>
#include <QObject>

#include "document/pelmora_doc.h"

class CChildFrame;
class CMainFrame;
class CViewerHost;

class CDocManager : public QObject {
  Q_OBJECT
 public:
  CDocManager(CViewerHost& host, CMainFrame& frame, CPelmoraDoc::RenderFunction render = nullptr);
  ~CDocManager() override;

  // Opens a report, or activates the window of the report already open
  // under that path. Null when the open failed (after its message).
  CPelmoraDoc* OpenDocumentFile(const QString& path);
  // Takes ownership of any document and shows view (owned by its window)
  // for it; the route for documents other than reports.
  CChildFrame* AttachDocument(CDocument* doc, QWidget* view);
  // A second window on a report document; false for other documents.
  bool NewWindow(CDocument* doc);
  // Closes every window of doc, which releases it.
  void CloseDocument(CDocument* doc);

  const QList<CDocument*>& Documents() const { return docs_; }
  CDocument* FindDocument(const QString& path) const;
  // The key that identifies a report file: its canonical absolute path.
  static QString PathKey(const QString& path);

 private:
  CChildFrame* CreateFrame(CDocument* doc, QWidget* view);
  void OnViewClosed(CDocument* doc, QWidget* view);
  void UpdateTitles(CDocument* doc);

  CViewerHost& host_;
  CMainFrame& frame_;
  CPelmoraDoc::RenderFunction render_;
  QList<CDocument*> docs_;
  QHash<QWidget*, CChildFrame*> frames_;  // view -> its window
};
