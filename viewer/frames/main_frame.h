// SPDX-License-Identifier: Apache-2.0
// The main window: menu bar (menu 128 without a document window, 129 with
// one), the dockable toolbar with the zoom box, the status bar, and the MDI
// area that holds the document windows. Commands from menus, toolbar and
// accelerators are routed to the active view (and its document), then to
// the frame, then to the application.
#pragma once
#include <QMainWindow>
#include <QMap>

#include "document/cmd_target.h"

class CChildFrame;
class CDocument;
class QComboBox;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

// What the frame needs from the application.
class CFrameHost : public CCmdTarget {
 public:
  virtual QStringList RecentFileList() const = 0;
  virtual void OpenDroppedFiles(const QStringList& paths) = 0;
};

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit CMainFrame(CFrameHost& app, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // Builds menus, toolbar, zoom box and status bar; false on failure.
  bool OnCreate();

  QMdiArea* MdiArea() const { return mdi_; }
  // Shows a new document window; ActivateChild then makes it the active one.
  void AddChild(CChildFrame* child);
  void ActivateChild(CChildFrame* child);
  CChildFrame* ActiveChild() const;
  QWidget* ActiveView() const;
  CDocument* ActiveDocument() const;

  QComboBox* ZoomBox() const { return zoomBox_; }
  void SetZoomBoxSelection(int index);  // -1 clears it
  QToolBar* ToolBar() const { return toolBar_; }
  // The status bar pane with the active report's patient name, ID and exam date.
  QLabel* PatientPane() const { return patient_; }
  // Whether new report windows open maximised: they do when the report
  // window active before was maximised, also after it closed.
  bool ChildrenMaximized() const { return childrenMaximized_; }
  void SetChildrenMaximized(bool maximized) { childrenMaximized_ = maximized; }
  QAction* Action(int id) const { return actions_.value(id); }
  int CurrentMenu() const { return currentMenu_; }
  QMenu* RecentFileMenu() const;  // the File menu shown now

  // Runs a command through the routing chain; false when nobody took it.
  bool RouteCommand(int id);
  // The command-update pass over menus, toolbar and zoom box.
  void UpdateCmdUI();

 protected:
  bool event(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QAction* MakeAction(int id, const char* text);
  QMenu* BuildMenu(const char* title, int resource, int index);
  void ShowMenu(int resource);
  void OnSubWindowActivated(QMdiSubWindow* window);
  void UpdateTitle();
  void UpdatePatientPane();
  void FillWindowList(QMenu* menu);
  void ArrangeIcons();
  CCmdTarget* ActiveTarget() const;  // the active view, or its document
  QPoint NextCascadePosition(const QMdiSubWindow* child);
  // Window > Cascade: every window not minimised restored to the size a new
  // window gets and placed as new windows cascade, in their stacking order,
  // so that the active one stays in front with every title bar in sight.
  void CascadeChildren();
  bool OnFrameCmdMsg(int id);
  bool OnFrameUpdateCmdUI(class CCmdUI& ui);
  void UpdateLockIndicators();

  CFrameHost& app_;
  QMdiArea* mdi_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QComboBox* zoomBox_ = nullptr;
  QLabel* ready_ = nullptr;
  QLabel* patient_ = nullptr;
  QLabel* lockLabels_[3] = {};
  QMap<int, QAction*> actions_;
  QList<QAction*> recentActions_;
  QAction* recentPlaceholder_ = nullptr;
  QList<QMenu*> menus_[2];  // menus 128 and 129
  QList<QAction*> windowListActions_;
  int currentMenu_ = 0;
  QMdiSubWindow* lastActive_ = nullptr;
  int cascade_ = 0;  // place of the next new window in the cascade
  bool childrenMaximized_ = false;
};
