// SPDX-License-Identifier: Apache-2.0
// The document window of every report view and of the search results: an
// MDI child window that shows one view of one document.
#pragma once
#include <QMdiSubWindow>

class CDocument;

class CChildFrame : public QMdiSubWindow {
  Q_OBJECT
 public:
  // Takes ownership of view.
  CChildFrame(CDocument* doc, QWidget* view, QWidget* parent = nullptr);
  CDocument* GetDocument() const { return doc_; }
  QWidget* View() const { return widget(); }
  // Shows view (taking ownership) of doc in place of the view shown now,
  // which is handed back to the caller; the window keeps its place, size
  // and state.
  QWidget* ReplaceView(CDocument* doc, QWidget* view);

 private:
  CDocument* doc_;
};
