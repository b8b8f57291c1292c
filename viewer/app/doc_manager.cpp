// SPDX-License-Identifier: Apache-2.0
#include "app/doc_manager.h"

#include <QFileInfo>
#include <QMdiArea>

#include "frames/child_frame.h"
#include "frames/main_frame.h"
#include "view/pelmora_view.h"

CDocManager::CDocManager(CViewerHost& host, CMainFrame& frame, CPelmoraDoc::RenderFunction render)
    : host_(host), frame_(frame), render_(render) {}

CDocManager::~CDocManager() {
  // Windows still open belong to the frame; documents left are ours.
  for (CDocument* doc : docs_) delete doc;
}

QString CDocManager::PathKey(const QString& path) {
  const QFileInfo info(path);
  // Qt returns an empty canonical path when the file does not exist, so a report deleted while
  // open is keyed by its absolute path instead. For existing files, symbolic links and ".."
  // resolve to one key.
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

CDocument* CDocManager::FindDocument(const QString& path) const {
  const QString key = PathKey(path);
  for (CDocument* doc : docs_)
    if (doc->IsReport() && PathKey(doc->PathName()) == key) return doc;
  return nullptr;
}

void CDocManager::Activate(CDocument* doc) {
  if (!doc->Views().isEmpty())
    if (CChildFrame* child = frames_.value(doc->Views().first())) frame_.ActivateChild(child);
}

void CDocManager::Adopt(CDocument* doc) {
  if (docs_.contains(doc)) return;
  docs_.append(doc);
  connect(doc, &CDocument::CloseRequested, this, [this, doc] { CloseDocument(doc); });
}

CPelmoraDoc* CDocManager::FindOrLoad(const QString& path, const CPelmoraDoc* replaced, bool& loaded,
                                     bool* loadFailed) {
  loaded = false;
  if (loadFailed) *loadFailed = false;
  // An open report is activated, before the open-document limit is asked.
  if (CDocument* open = FindDocument(path)) {
    Activate(open);
    return static_cast<CPelmoraDoc*>(open);
  }
  auto* doc = new CPelmoraDoc(host_, render_);
  if (!doc->OnOpenDocument(QFileInfo(path).absoluteFilePath(), replaced)) {
    if (loadFailed) *loadFailed = doc->LoadFailed();
    delete doc;  // lowers the open-report count again
    return nullptr;
  }
  Adopt(doc);
  loaded = true;
  return doc;
}

CPelmoraDoc* CDocManager::OpenDocumentFile(const QString& path) {
  bool loaded;
  CPelmoraDoc* doc = FindOrLoad(path, nullptr, loaded);
  if (!loaded) return doc;
  auto* view = new CPelmoraView(doc, host_);
  CChildFrame* child = CreateFrame(doc, view);
  view->OnInitialUpdate();
  frame_.ActivateChild(child);
  return doc;
}

CPelmoraDoc* CDocManager::OpenInFrame(CChildFrame* child, const QString& path, bool* loadFailed) {
  if (loadFailed) *loadFailed = false;
  auto* shown = child ? dynamic_cast<CPelmoraView*>(child->View()) : nullptr;
  CPelmoraDoc* before = shown ? shown->GetDocument() : nullptr;
  if (!before) return nullptr;
  // The report shown before gives up its place under the single-report
  // limit when this window is its last.
  bool loaded;
  CPelmoraDoc* doc = FindOrLoad(path, before->Views().size() == 1 ? before : nullptr, loaded, loadFailed);
  if (!loaded) return doc;
  auto* view = new CPelmoraView(doc, host_);
  disconnect(before, &CDocument::TitleChanged, child, nullptr);
  QWidget* old = child->ReplaceView(doc, view);
  AttachView(child, doc, view);
  view->SetZoomMode(shown->ZoomMode());
  frame_.ActivateChild(child);
  view->setFocus();
  delete old;  // closes that view of the report before, which may release it
  return doc;
}

CChildFrame* CDocManager::AttachDocument(CDocument* doc, QWidget* view) {
  Adopt(doc);
  CChildFrame* child = CreateFrame(doc, view);
  frame_.ActivateChild(child);
  return child;
}

bool CDocManager::NewWindow(CDocument* doc) {
  auto* report = qobject_cast<CPelmoraDoc*>(doc);
  if (!report || !docs_.contains(doc)) return false;
  auto* view = new CPelmoraView(report, host_);
  CChildFrame* child = CreateFrame(doc, view);
  view->OnInitialUpdate();
  frame_.ActivateChild(child);
  return true;
}

CChildFrame* CDocManager::CreateFrame(CDocument* doc, QWidget* view) {
  auto* child = new CChildFrame(doc, view);
  AttachView(child, doc, view);
  frame_.AddChild(child);
  return child;
}

void CDocManager::AttachView(CChildFrame* child, CDocument* doc, QWidget* view) {
  doc->AddView(view);
  frames_.insert(view, child);
  connect(view, &QObject::destroyed, this, [this, doc, view] { OnViewClosed(doc, view); });
  connect(doc, &CDocument::TitleChanged, child, [this, doc] { UpdateTitles(doc); });
  UpdateTitles(doc);
}

void CDocManager::UpdateTitles(CDocument* doc) {
  const QList<QWidget*>& views = doc->Views();
  for (int i = 0; i < views.size(); ++i) {
    CChildFrame* child = frames_.value(views[i]);
    if (!child) continue;
    // A lone window shows the plain title; with two, "A" becomes "A:1" and "A:2". Numbers follow
    // view order, so they shift when an earlier window closes.
    child->setWindowTitle(views.size() == 1 ? doc->Title() : QStringLiteral("%1:%2").arg(doc->Title()).arg(i + 1));
  }
}

void CDocManager::OnViewClosed(CDocument* doc, QWidget* view) {
  frames_.remove(view);
  // Compares pointers only, so a document no longer listed is not dereferenced.
  if (!docs_.contains(doc)) return;
  if (!doc->RemoveView(view)) {
    UpdateTitles(doc);
    return;
  }
  docs_.removeAll(doc);
  doc->DeleteContents();
  delete doc;
}

void CDocManager::CloseDocument(CDocument* doc) {
  for (QWidget* view : doc->Views())
    if (CChildFrame* child = frames_.value(view)) child->close();
}
