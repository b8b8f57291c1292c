// SPDX-License-Identifier: Apache-2.0
#include "frames/main_frame.h"

#include <QCoreApplication>
#include <QActionGroup>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <algorithm>

#include "document/document.h"
#include "document/pelmora_doc.h"
#include "frames/child_frame.h"
#include "frames/lock_keys.h"
#include "resources/command_ids.h"
#include "resources/icons.h"
#include "resources/resource_tables.h"
#include "view/pelmora_view.h"

namespace {

// A text of the menu tables in the user's language.
QString Menu(const char* text) { return QCoreApplication::translate("Menu", text); }

// "&Open...\tCtrl+O" -> "&Open..." (the shortcut comes from the accelerators).
QString MenuText(const char* text) {
  QString t = Menu(text);
  const qsizetype tab = t.indexOf(QLatin1Char('\t'));
  return tab < 0 ? t : t.left(tab);
}

// A recent-file entry as the menu shows it: long paths keep their first
// folder and their file name.
QString AbbreviatePath(const QString& path) {
  constexpr int kMaxLength = 40;
  if (path.size() <= kMaxLength) return path;
  const QString name = QFileInfo(path).fileName();
  const qsizetype firstSep = path.indexOf(QLatin1Char('/'), 1);
  const QString head = firstSep > 0 ? path.left(firstSep + 1) : QString();
  if (head.size() + 4 + name.size() <= kMaxLength) return head + QStringLiteral(".../") + name;
  return name;
}

}  // namespace

CMainFrame::CMainFrame(CFrameHost& app, QWidget* parent) : QMainWindow(parent), app_(app) {
  setWindowTitle(QString::fromLatin1(res::kAppTitle));
  setWindowIcon(res::ProgramIcon());
  setAcceptDrops(true);
}

CMainFrame::~CMainFrame() {
  // The base class destroys the children after this frame's members are
  // gone; their signals (window activation, bar visibility) must not reach
  // it any more.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

QAction* CMainFrame::MakeAction(int id, const char* text) {
  if (QAction* a = actions_.value(id)) return a;
  auto* a = new QAction(text ? MenuText(text) : QString(), this);
  a->setData(id);
  if (const char* prompt = res::CommandPrompt(id)) {
    const QString p = QCoreApplication::translate("Prompt", prompt);
    const qsizetype nl = p.indexOf(QLatin1Char('\n'));
    a->setStatusTip(nl < 0 ? p : p.left(nl));
    if (nl >= 0) a->setToolTip(p.mid(nl + 1));
  }
  const bool checkable = id == cmd::ZoomActual || id == cmd::FitWindow || id == cmd::FitWidth ||
                         id == cmd::FitHeight || id == cmd::ViewToolbar || id == cmd::ViewStatusBar ||
                         id == cmd::SelectText;
  a->setCheckable(checkable);
  a->setIcon(res::ToolbarIcon(id));
  a->setIconVisibleInMenu(false);
  connect(a, &QAction::triggered, this, [this, id] {
    RouteCommand(id);
    UpdateCmdUI();
  });
  addAction(a);  // accelerators work whichever menu is shown
  actions_.insert(id, a);
  return a;
}

QMenu* CMainFrame::BuildMenu(const char* title, int resource, int index) {
  auto* menu = new QMenu(Menu(title), this);
  for (const res::MenuEntry& e : res::MenuBar(resource)[index].entries) {
    if (e.id == 0) {
      menu->addSeparator();
    } else if (e.id == cmd::RecentFile1) {
      menu->addAction(recentPlaceholder_);
      for (QAction* a : recentActions_) menu->addAction(a);
    } else {
      menu->addAction(MakeAction(e.id, e.text));
    }
  }
  connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCmdUI);
  if (QString::fromLatin1(title) == QLatin1String("&Window"))
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillWindowList(menu); });
  return menu;
}

bool CMainFrame::OnCreate() {
  // Recent-file entries, shared by both File menus.
  recentPlaceholder_ = new QAction(QCoreApplication::translate("main_frame", "Recent File"), this);
  recentPlaceholder_->setEnabled(false);
  for (int i = 0; i < cmd::RecentFileCount; ++i) recentActions_.append(MakeAction(cmd::RecentFile1 + i, nullptr));

  for (int m = 0; m < 2; ++m) {
    const int resource = m == 0 ? cmd::MenuNoDocument : cmd::MenuDocument;
    const auto bar = res::MenuBar(resource);
    for (int i = 0; i < static_cast<int>(bar.size()); ++i) menus_[m].append(BuildMenu(bar[i].title, resource, i));
  }
  for (const res::Accelerator& acc : res::Accelerators()) {
    QAction* a = MakeAction(acc.id, nullptr);
    QList<QKeySequence> keys = a->shortcuts();
    keys.append(QKeySequence(QString::fromLatin1(acc.keys)));
    a->setShortcuts(keys);
  }

  mdi_ = new QMdiArea(this);
  setCentralWidget(mdi_);
  connect(mdi_, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);

  // Toolbar 128 with the zoom box in place of its button 32775.
  toolBar_ = new QToolBar(QCoreApplication::translate("main_frame", "Toolbar"), this);
  toolBar_->setObjectName(QStringLiteral("toolbar128"));
  toolBar_->setIconSize(QSize(16, 16));
  toolBar_->setMovable(true);
  toolBar_->setFloatable(true);
  toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
  for (int id : res::ToolbarButtons()) {
    if (id == 0) {
      toolBar_->addSeparator();
    } else if (id == cmd::ZoomBox) {
      auto* holder = new QWidget(toolBar_);
      auto* box = new QComboBox(holder);
      QFont f = box->font();
      f.setWeight(QFont::Normal);
      box->setFont(f);
      // The four modes, then the zoom steps: index and zoom mode are one.
      for (const char* name : res::kZoomNames) box->addItem(Menu(name));
      for (int percent : zoom::kStepPercents) box->addItem(QStringLiteral("%1%").arg(percent));
      box->setMaxVisibleItems(zoom::kModeCount);
      // 100 pixels, or wider where this platform's font needs it to show
      // every entry whole.
      box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
      const int width = std::max(100, box->sizeHint().width());
      box->setFixedWidth(width);
      box->setCurrentIndex(-1);
      box->setEnabled(false);
      box->setFocusPolicy(Qt::ClickFocus);
      holder->setFixedWidth(width + 6);  // the zoom box and a small gap on either side
      box->move(3, 0);
      holder->setFixedHeight(box->sizeHint().height());
      zoomBox_ = box;
      toolBar_->addWidget(holder);
      connect(box, &QComboBox::activated, this, [this](int index) {
        // A selection change goes to the active report view.
        if (auto* view = dynamic_cast<CPelmoraView*>(ActiveView())) view->OnZoomBoxSelChange(index);
        UpdateCmdUI();
      });
    } else {
      toolBar_->addAction(MakeAction(id, nullptr));
    }
  }
  addToolBar(Qt::TopToolBarArea, toolBar_);

  // Status bar: the message pane ("Ready" when idle) and the lock keys.
  ready_ = new QLabel(Menu(res::kReady), this);
  statusBar()->addWidget(ready_, 1);
  patient_ = new QLabel(this);
  patient_->setTextFormat(Qt::PlainText);
  statusBar()->addPermanentWidget(patient_);
  const char* locks[3] = {QT_TRANSLATE_NOOP("Menu", "CAP"), QT_TRANSLATE_NOOP("Menu", "NUM"),
                          QT_TRANSLATE_NOOP("Menu", "SCRL")};
  for (int i = 0; i < 3; ++i) {
    lockLabels_[i] = new QLabel(this);
    lockLabels_[i]->setMinimumWidth(lockLabels_[i]->fontMetrics().horizontalAdvance(Menu(locks[2])) + 8);
    lockLabels_[i]->setAlignment(Qt::AlignCenter);
    lockLabels_[i]->setProperty("lockText", Menu(locks[i]));
    statusBar()->addPermanentWidget(lockLabels_[i]);
  }
  if (LockKeysAvailable()) {
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, &CMainFrame::UpdateLockIndicators);
    poll->start(300);
  }
  UpdateLockIndicators();

  // Bar toggles follow the bars' visibility.
  connect(toolBar_, &QToolBar::visibilityChanged, this, &CMainFrame::UpdateCmdUI);
  ShowMenu(cmd::MenuNoDocument);
  UpdateCmdUI();
  return true;
}

void CMainFrame::UpdateLockIndicators() {
  const LockKeys keys = ReadLockKeys();
  const bool on[3] = {keys.caps, keys.num, keys.scroll};
  for (int i = 0; i < 3; ++i)
    lockLabels_[i]->setText(on[i] ? lockLabels_[i]->property("lockText").toString() : QString());
}

void CMainFrame::ShowMenu(int resource) {
  const int m = resource == cmd::MenuDocument ? 1 : 0;
  if (currentMenu_ == resource) return;
  currentMenu_ = resource;
  menuBar()->clear();
  for (QMenu* menu : menus_[m]) menuBar()->addMenu(menu);
}

QMenu* CMainFrame::RecentFileMenu() const { return menus_[currentMenu_ == cmd::MenuDocument ? 1 : 0].value(0); }

void CMainFrame::AddChild(CChildFrame* child) {
  mdi_->addSubWindow(child);
  connect(child, &QObject::destroyed, this, [this, child] {
    if (lastActive_ == child) lastActive_ = nullptr;
    // Deferred: the MDI area forgets the window only after this signal.
    QTimer::singleShot(0, this, [this] { OnSubWindowActivated(mdi_->currentSubWindow()); });
  });
  connect(child, &QWidget::windowTitleChanged, this, &CMainFrame::UpdateTitle);
  connect(child, &QMdiSubWindow::windowStateChanged, this, [this, child](Qt::WindowStates, Qt::WindowStates now) {
    // The state of the active window decides how the next one opens.
    if (child == lastActive_ || child == mdi_->currentSubWindow()) childrenMaximized_ = now & Qt::WindowMaximized;
    UpdateTitle();
  });
  // A new window gets three quarters of the area, as document windows do
  // by default; when the active window is maximised the new one is too.
  // Before the main window is first shown its layout has not run yet.
  if (!isVisible() && layout()) layout()->activate();
  const QSize area = mdi_->contentsRect().size();
  if (area.width() > 100 && area.height() > 100) child->resize(area.width() * 3 / 4, area.height() * 3 / 4);
  const bool maximised = lastActive_ ? lastActive_->isMaximized() : childrenMaximized_;
  if (maximised) {
    child->showMaximized();
    return;
  }
  child->show();
  child->move(NextCascadePosition(child));
}

QPoint CMainFrame::NextCascadePosition(const QMdiSubWindow* child) {
  // New windows cascade: each one a title bar lower and further right than
  // the one before, from the top left again when it would reach past the
  // area or when it is the only window.
  QStyleOptionTitleBar option;
  option.initFrom(child);
  const int step = std::max(8, child->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, child));
  const QSize area = mdi_->viewport()->size();
  if (mdi_->subWindowList().size() <= 1) cascade_ = 0;
  QPoint at(cascade_ * step, cascade_ * step);
  if (cascade_ > 0 && (at.x() + child->width() > area.width() || at.y() + child->height() > area.height())) {
    cascade_ = 0;
    at = QPoint(0, 0);
  }
  ++cascade_;
  return at;
}

void CMainFrame::CascadeChildren() {
  // The area's own cascade sizes windows by their size hint, which leaves a
  // report window a few hundred pixels wide.
  QMdiSubWindow* active = mdi_->activeSubWindow();
  const QSize area = mdi_->contentsRect().size();
  const QList<QMdiSubWindow*> windows = mdi_->subWindowList(QMdiArea::StackingOrder);
  cascade_ = 0;
  for (QMdiSubWindow* w : windows) {
    if (w->isHidden() || w->isMinimized()) continue;
    if (w->isMaximized()) w->showNormal();
    if (area.width() > 100 && area.height() > 100) w->resize(area.width() * 3 / 4, area.height() * 3 / 4);
    // Placed as new windows are, counting from the first; the next new
    // window goes on from the last.
    w->move(NextCascadePosition(w));
    w->raise();
  }
  if (active) mdi_->setActiveSubWindow(active);
}

void CMainFrame::ActivateChild(CChildFrame* child) {
  mdi_->setActiveSubWindow(child);
  OnSubWindowActivated(child);
}

CChildFrame* CMainFrame::ActiveChild() const {
  if (!mdi_) return nullptr;
  QMdiSubWindow* w = mdi_->currentSubWindow();
  if (!w) w = lastActive_;
  if (w && !mdi_->subWindowList().contains(w)) return nullptr;
  return qobject_cast<CChildFrame*>(w);
}

QWidget* CMainFrame::ActiveView() const {
  CChildFrame* c = ActiveChild();
  return c ? c->View() : nullptr;
}

CDocument* CMainFrame::ActiveDocument() const {
  CChildFrame* c = ActiveChild();
  return c ? c->GetDocument() : nullptr;
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* window) {
  const QList<QMdiSubWindow*> windows = mdi_->subWindowList();
  // The area reports no active window while the application is inactive;
  // the last active document window stays the frame's active one.
  if (!window && !windows.isEmpty()) window = lastActive_ && windows.contains(lastActive_) ? lastActive_ : nullptr;
  if (window) {
    lastActive_ = window;
    if (auto* child = qobject_cast<CChildFrame*>(window))
      if (auto* view = dynamic_cast<CPelmoraView*>(child->View())) view->OnActivateView(true);
  }
  if (windows.isEmpty()) lastActive_ = nullptr;
  ShowMenu(windows.isEmpty() ? cmd::MenuNoDocument : cmd::MenuDocument);
  UpdateTitle();
  UpdateCmdUI();
}

void CMainFrame::UpdatePatientPane() {
  const auto* report = qobject_cast<const CPelmoraDoc*>(ActiveDocument());
  if (!report) {
    patient_->clear();
    return;
  }
  // Name, ID and exam date, each that the report holds.
  const pelmora::HeadTexts& p = report->Patient();
  QStringList parts;
  if (!p.name.trimmed().isEmpty()) parts << p.name.trimmed();
  if (!p.id.trimmed().isEmpty()) parts << QCoreApplication::translate("main_frame", "ID: %1").arg(p.id.trimmed());
  if (!p.date.trimmed().isEmpty()) parts << QCoreApplication::translate("main_frame", "Exam date: %1").arg(p.date.trimmed());
  patient_->setText(parts.join(QStringLiteral("    ")));
}

void CMainFrame::UpdateTitle() {
  UpdatePatientPane();
  const QString app = QString::fromLatin1(res::kAppTitle);
  CChildFrame* c = ActiveChild();
  if (!c) {
    setWindowTitle(app);
    return;
  }
  const QString doc = c->windowTitle();
  setWindowTitle(c->isMaximized() ? QStringLiteral("%1 - [%2]").arg(app, doc) : QStringLiteral("%1 - %2").arg(app, doc));
}

void CMainFrame::SetZoomBoxSelection(int index) {
  if (!zoomBox_) return;
  zoomBox_->setCurrentIndex(index >= 0 && index < zoomBox_->count() ? index : -1);
}

CCmdTarget* CMainFrame::ActiveTarget() const {
  // A view that takes no commands itself (the search results list) leaves
  // them to its document.
  if (auto* view = dynamic_cast<CCmdTarget*>(ActiveView())) return view;
  return ActiveDocument();
}

bool CMainFrame::RouteCommand(int id) {
  if (CCmdTarget* target = ActiveTarget())
    if (target->OnCmdMsg(id)) return true;
  if (OnFrameCmdMsg(id)) return true;
  return app_.OnCmdMsg(id);
}

void CMainFrame::UpdateCmdUI() {
  CCmdTarget* target = ActiveTarget();
  auto query = [&](CCmdUI& ui) {
    return (target && target->OnUpdateCmdUI(ui)) || OnFrameUpdateCmdUI(ui) || app_.OnUpdateCmdUI(ui);
  };
  const QStringList recent = app_.RecentFileList();
  for (int i = 0; i < recentActions_.size(); ++i) {
    const bool present = i < recent.size();
    recentActions_[i]->setVisible(present);
    if (present) recentActions_[i]->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(AbbreviatePath(recent[i])));
  }
  recentPlaceholder_->setVisible(recent.isEmpty());
  for (auto it = actions_.cbegin(); it != actions_.cend(); ++it) {
    CCmdUI ui(it.key());
    const bool handled = query(ui);
    it.value()->setEnabled(handled && ui.Enabled());
    if (it.value()->isCheckable()) it.value()->setChecked(handled && ui.Checked());
  }
  if (zoomBox_) {
    CCmdUI ui(cmd::ZoomBox);
    const bool handled = query(ui);
    zoomBox_->setEnabled(handled && ui.Enabled());
  }
}

bool CMainFrame::OnFrameCmdMsg(int id) {
  switch (id) {
    case cmd::ViewToolbar: toolBar_->setVisible(!toolBar_->isVisible()); return true;
    case cmd::ViewStatusBar: statusBar()->setVisible(!statusBar()->isVisible()); return true;
    case cmd::WindowCascade: CascadeChildren(); return true;
    case cmd::WindowTile: mdi_->tileSubWindows(); return true;
    case cmd::WindowArrange: ArrangeIcons(); return true;
    case cmd::WindowClose:
      if (QMdiSubWindow* w = ActiveChild()) w->close();
      return true;
    default: return false;
  }
}

bool CMainFrame::OnFrameUpdateCmdUI(CCmdUI& ui) {
  switch (ui.Id()) {
    case cmd::ViewToolbar: ui.SetCheck(!toolBar_->isHidden()); return true;
    case cmd::ViewStatusBar: ui.SetCheck(!statusBar()->isHidden()); return true;
    case cmd::WindowCascade:
    case cmd::WindowTile:
    case cmd::WindowClose:
    case cmd::WindowArrange: ui.Enable(ActiveChild() != nullptr); return true;
    default: return false;
  }
}

void CMainFrame::ArrangeIcons() {
  // Minimised windows in a row along the bottom of the area, left to right.
  int x = 0;
  const int bottom = mdi_->viewport()->height();
  for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::CreationOrder)) {
    if (!w->isMinimized()) continue;
    const QSize s = w->size();
    w->move(x, bottom - s.height());
    x += s.width();
  }
}

void CMainFrame::FillWindowList(QMenu* menu) {
  for (QAction* a : windowListActions_) {
    menu->removeAction(a);
    delete a;
  }
  windowListActions_.clear();
  const QList<QMdiSubWindow*> windows = mdi_->subWindowList(QMdiArea::CreationOrder);
  if (windows.isEmpty()) return;
  windowListActions_.append(menu->addSeparator());
  QMdiSubWindow* active = ActiveChild();
  for (int i = 0; i < windows.size(); ++i) {
    QMdiSubWindow* w = windows[i];
    QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(w->windowTitle()));
    a->setCheckable(true);
    a->setChecked(w == active);
    connect(a, &QAction::triggered, this, [this, w] { mdi_->setActiveSubWindow(w); });
    windowListActions_.append(a);
  }
}

bool CMainFrame::event(QEvent* event) {
  // Status prompts: a menu item or button under the pointer shows its
  // prompt; when it leaves, the message pane returns to "Ready".
  if (event->type() == QEvent::StatusTip) {
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    if (tip.isEmpty())
      statusBar()->clearMessage();
    else
      statusBar()->showMessage(tip);
    return true;
  }
  return QMainWindow::event(event);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.append(url.toLocalFile());
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  activateWindow();
  app_.OpenDroppedFiles(paths);
}
