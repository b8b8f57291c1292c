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

 private:
  CDocument* doc_;
};
