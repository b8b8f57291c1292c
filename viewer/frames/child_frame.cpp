// SPDX-License-Identifier: Apache-2.0
#include "frames/child_frame.h"

#include <QLayout>
#include <QMenu>

#include "resources/icons.h"

CChildFrame::CChildFrame(CDocument* doc, QWidget* view, QWidget* parent) : QMdiSubWindow(parent), doc_(doc) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(res::ProgramIcon());
  setWidget(view);
  // The window keys (Ctrl+W, Ctrl+F4) belong to the main window's commands;
  // the same keys on the window's own menu would make both ambiguous.
  if (QMenu* menu = systemMenu())
    for (QAction* a : menu->actions()) a->setShortcuts({});
}

QWidget* CChildFrame::ReplaceView(CDocument* doc, QWidget* view) {
  QWidget* old = widget();
  const QRect area = old ? old->geometry() : QRect();
  doc_ = doc;
  // The old view is released to no parent; the new one gets its place at
  // once, so that it is sized right before it first shows the page.
  setWidget(view);
  if (area.isValid()) view->setGeometry(area);
  if (layout()) layout()->activate();
  view->show();
  return old;
}
