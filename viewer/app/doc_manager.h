// SPDX-License-Identifier: Apache-2.0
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
  // Opens a report in the report window child in place of the report it
  // shows: the window keeps its place, size, state and zoom, and the report
  // shown before is released when that was its last window. A report open
  // already is activated instead and child stays as it is; so does child
  // when the open fails (after its message). Null then, or when child shows
  // no report; *loadFailed (when given) tells a file that could not be
  // loaded from a refusal by the single-report limit.
  CPelmoraDoc* OpenInFrame(CChildFrame* child, const QString& path, bool* loadFailed = nullptr);
  // Takes ownership of any document and shows view (owned by its window)
  // for it; the route for documents other than reports.
  CChildFrame* AttachDocument(CDocument* doc, QWidget* view);
  // A second window on a report document; false for other documents.
  bool NewWindow(CDocument* doc);
  // Closes every window of doc, which releases it.
  void CloseDocument(CDocument* doc);

  const QList<CDocument*>& Documents() const { return docs_; }
  CDocument* FindDocument(const QString& path) const;
  // The document window that shows view; null when it shows none.
  CChildFrame* FrameOf(QWidget* view) const { return frames_.value(view); }
  // The key that identifies a report file: its canonical absolute path.
  static QString PathKey(const QString& path);

 private:
  CChildFrame* CreateFrame(CDocument* doc, QWidget* view);
  // Records view as child's view of doc.
  void AttachView(CChildFrame* child, CDocument* doc, QWidget* view);
  void Adopt(CDocument* doc);  // takes ownership of doc
  // The report under path: the open one, activated, or else one loaded
  // from the file and adopted (loaded set), replaced not counting against
  // the single-report limit. Null when the load failed (after its message).
  CPelmoraDoc* FindOrLoad(const QString& path, const CPelmoraDoc* replaced, bool& loaded, bool* loadFailed = nullptr);
  // Brings the first window of an open document to the front.
  void Activate(CDocument* doc);
  void OnViewClosed(CDocument* doc, QWidget* view);
  void UpdateTitles(CDocument* doc);

  CViewerHost& host_;
  CMainFrame& frame_;
  CPelmoraDoc::RenderFunction render_;
  QList<CDocument*> docs_;
  QHash<QWidget*, CChildFrame*> frames_;  // view -> its window
};
