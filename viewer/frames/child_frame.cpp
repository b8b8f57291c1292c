#include "frames/child_frame.h"

#include "resources/icons.h"

CChildFrame::CChildFrame(CDocument* doc, QWidget* view, QWidget* parent) : QMdiSubWindow(parent), doc_(doc) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(res::ProgramIcon());
  setWidget(view);
}
