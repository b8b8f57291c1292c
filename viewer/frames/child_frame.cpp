#include "frames/child_frame.h"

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
