// SPDX-License-Identifier: Apache-2.0
// The report view: one report's page in an MDI child window, at 100% with
// scrolling, scaled to fit the window, its width or its height, or at one
// of the zoom steps. Each view keeps its own mode and its own scaled page.
#pragma once
#include <QAbstractScrollArea>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include "document/cmd_target.h"
#include "printing/print_job.h"
#include "view/text_layer.h"
#include "view/zoom_math.h"

class CFindBar;
class CPelmoraDoc;
class CViewerHost;
class QMenu;
class QPainter;
class QScreen;

class CPelmoraView : public QAbstractScrollArea, public CCmdTarget, public printing::PrintHooks {
  Q_OBJECT
 public:
  CPelmoraView(CPelmoraDoc* doc, CViewerHost& host, QWidget* parent = nullptr);

  CPelmoraDoc* GetDocument() const { return doc_; }
  int ZoomMode() const { return mode_; }

  // Applies a zoom mode (one of the four or a step): sizes the page for the
  // window, has the document scale it, sets the scroll range and repaints.
  void SetZoomMode(int mode);
  // Applies a mode keeping the page point under anchor (a viewport
  // position) where it is.
  void ZoomAround(int mode, QPoint anchor);
  // One zoom step up (direction > 0) or down from the scale shown, around
  // the middle of the window; false when there is no further step.
  bool StepZoom(int direction);
  bool StepZoom(int direction, QPoint anchor);
  // Called once the view is in its frame: the zoom mode of the settings.
  void OnInitialUpdate();
  // The view became (or stopped being) the active one.
  void OnActivateView(bool activate);
  // A selection change in the zoom box while this view is active: the four
  // modes, then the steps.
  void OnZoomBoxSelChange(int index);

  // Where the page goes on the printer page, in printer pixels.
  struct PrintRect {
    int width = 0, height = 0, left = 0, top = 0;
  };
  PrintRect printRect;
  // Draws the whole page stretched into printRect.
  void OnPrint(QPainter& painter) const;
  // The print command: one page at the stored scale, with the print dialog
  // unless direct.
  void OnFilePrint(bool direct = false);
  // Printing hooks: the dialog and the page size; the print rectangle
  // before the page is drawn; the page drawn into it.
  bool OnPreparePrinting(QPrinter& printer, printing::PrintInfo& info) override;
  void OnPrepareDC(QPrinter& printer, printing::PrintInfo& info) override;
  void OnDraw(QPainter& painter, printing::PrintInfo& info) override;

  // The popup menu of the right mouse button.
  QMenu* CreateContextMenu();

  // The page's text: Find in Report shows the find bar below the page and
  // highlights every match; F3 and Shift+F3 step through them. In the
  // text-selection mode a drag selects the texts it touches (otherwise it
  // moves the page); Copy Text puts them, or the whole page's text, on the
  // clipboard.
  void OpenFindBar();
  void CloseFindBar();
  bool FindBarVisible() const;
  CFindBar* FindBar() const { return findBar_; }  // null until first opened
  void FindStep(int direction);
  bool SelectingText() const { return selecting_; }
  void SetSelectingText(bool on);
  void CopyText() const;
  const TextLayer& Text() const { return text_; }
  // A page rectangle as the viewport shows it at the present zoom and scroll.
  QRect PageToViewport(const QRect& pageRect) const;

  bool OnCmdMsg(int id) override;
  bool OnUpdateCmdUI(CCmdUI& ui) override;

  // State seen by the frame and by tests.
  QSize ScrollSize() const { return scrollSize_; }       // the scroll range
  QPoint BitmapOrigin() const;                             // where painting puts the page
  QImage ShownBitmap() const { return display_; }          // this view's scaled page; null when painted from the page
  bool ResizeTimerActive() const { return timer_.isActive(); }
  void OnResizeTimer();                                    // the debounce timer's tick
  int ZoomApplications() const { return zoomApplications_; }
  QRect OuterRect() const;                                 // outer rectangle, screen coordinates

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void SetScrollSizes(QSize total);
  // The screen's device pixel ratio may have changed (the window moved to
  // another screen, or its screen was rescaled): a zoom sized at another
  // ratio is applied again, the page point at the middle staying there.
  void OnRatioChange();
  // Follows the ratio of the screen the view is on.
  void WatchScreen();
  void PageAction(Qt::Orientation o, int action);
  void PaintEnlarged(QPainter& p, const QRect& exposed, QPoint origin) const;
  void UpdateCursor();
  // The client area that the page may take: the frame's inside, scroll bars
  // included, less the find bar.
  QRect ClientArea() const;
  void LayoutFindBar();
  void OnFindQuery(const QString& query);
  void ShowCurrentMatch();
  QRect ViewportToPage(const QRect& viewRect) const;
  // How many view pixels a page pixel takes at the present zoom, across and down.
  QPointF ViewPixelsPerPagePixel() const;
  // Device pixels of the screen per view pixel (2 on a screen scaled 200%).
  qreal Dpr() const;
  int Device(int logical) const;           // whole device pixels within a length
  QSize LogicalSize(QSize device) const;   // view pixels that hold a device size
  QPoint DevicePoint(QPoint logical) const;
  QRect DeviceRect(const QRect& logical) const;  // the device pixels a view rectangle touches

  CPelmoraDoc* doc_;
  CViewerHost& host_;
  int mode_ = zoom::Zoom100;
  QRect zoomWindowRect_;
  QSize scrollSize_;        // the page as shown: the scroll range, in view pixels
  QSize shownDevice_;       // the page as shown, in device pixels
  QImage display_;          // the page reduced or fitted for this view; null: painted from the page
  QPoint dragFrom_;         // pointer position where a left-button drag started
  QPoint dragScroll_;       // the scroll position then
  bool dragging_ = false;
  int wheelDelta_ = 0;      // Ctrl+wheel turns not yet taken as a step
  QTimer timer_;  // the 250 ms resize debounce
  CFindBar* findBar_ = nullptr;
  TextLayer text_;
  bool selecting_ = false;     // the text-selection mode
  bool selectDrag_ = false;    // a selecting drag in progress
  QPoint selectFrom_;          // where it started, viewport coordinates
  int zoomApplications_ = 0;
  qreal appliedDpr_ = 0;    // the ratio the zoom was sized at; 0: never sized
  QPointer<QScreen> watched_;
  QMetaObject::Connection screenDpi_;
};
