// SPDX-License-Identifier: Apache-2.0
// The base of the viewer's documents: a path, a title, the views that show
// it, and the Close command. The application's document manager owns every
// document and releases it when its last view closes.
#pragma once
#include <QList>
#include <QObject>
#include <QString>

#include "document/cmd_target.h"

class QWidget;

class CDocument : public QObject, public CCmdTarget {
  Q_OBJECT
 public:
  CDocument() = default;
  ~CDocument() override = default;

  const QString& PathName() const { return path_; }
  // Sets the path and the title (its file name).
  void SetPathName(const QString& path);
  const QString& Title() const { return title_; }
  void SetTitle(const QString& title);

  // Releases the document's data (called before the document is destroyed).
  virtual void DeleteContents() {}
  // True for report documents, which count towards the open-report limit.
  virtual bool IsReport() const { return false; }

  const QList<QWidget*>& Views() const { return views_; }
  void AddView(QWidget* view);
  // Returns true when that was the last view.
  bool RemoveView(QWidget* view);

  bool OnCmdMsg(int id) override;
  bool OnUpdateCmdUI(CCmdUI& ui) override;

 signals:
  void TitleChanged();
  void CloseRequested();  // Close: every window of this document closes

 private:
  QString path_;
  QString title_;
  QList<QWidget*> views_;
};
