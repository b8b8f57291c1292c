// SPDX-License-Identifier: Apache-2.0
#include "app/pelmora_app.h"

#include <QCoreApplication>
#include <QApplication>
#include <cstdio>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <algorithm>

#include "app/doc_manager.h"
#include "app/folder_report_cache.h"
#include "app/user_settings.h"
#include "app/shell_registration.h"
#include "archive/folder_reports.h"
#include "archive/index/archive_index.h"
#include "dialogs/about_box.h"
#include "document/page_export.h"
#include "dialogs/options_dialog.h"
#include "exchange/pacs/dicom_converter.h"
#include "frames/child_frame.h"
#include "printing/page_setup.h"
#include "printing/print_job.h"
#include "resources/command_ids.h"
#include "resources/resource_tables.h"
#include "search/result_view.h"
#include "search/search_result_doc.h"
#include "view/pelmora_view.h"

namespace {

// The Save As dialog where it is Qt's own: the file type chosen decides the
// extension added to a name typed without one ("All Files" adds none). It is
// added to the typed name before the dialog takes it, so that replacing an
// existing file is confirmed under its whole name.
class SaveAsFileDialog : public QFileDialog {
 public:
  SaveAsFileDialog(QWidget* parent, const QString& folder) : QFileDialog(parent, QString(), folder) {}

  // The line edit is looked up by the object name that Qt's own dialog gives it. Where there is no
  // such child, only the default suffix is set and the typed name stays as it is.
  void accept() override {
    auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString suffix = FilterSuffix(selectedNameFilter());
    setDefaultSuffix(suffix);  // whether or not the dialog told of the choice
    if (name && !suffix.isEmpty()) {
      const QString typed = name->text().trimmed();
      const bool plainName = !typed.isEmpty() && !typed.contains(QLatin1Char('"'));
      // With the suffix "pdf", "scan" becomes "scan.pdf" and "a.b/scan" becomes "a.b/scan.pdf",
      // since only the last part is searched for a dot; "scan.v2" stays. An existing folder is
      // left alone so that its name still means the folder, and quoted text because it can hold
      // several names.
      if (plainName && !QFileInfo(typed).fileName().contains(QLatin1Char('.')) &&
          !QFileInfo(QDir(directory()).filePath(typed)).isDir())
        name->setText(typed + QLatin1Char('.') + suffix);
    }
    QFileDialog::accept();
  }
};

}  // namespace

CPelmoraApp::CPelmoraApp(CPelmoraDoc::RenderFunction render)
    : render_(render), reportFolders_(std::make_unique<FolderReportCache>()) {
  // A change in the active report's folder may enable or disable the steps.
  connect(reportFolders_.get(), &FolderReportCache::Changed, this, [this] {
    if (frame_) frame_->UpdateCmdUI();
  });
  sendSetup.converter = [](const QString& kind, const QString& colour) {
    pelmora::exchange::DicomOptions options;
    options.kind = kind == QLatin1String("pdf") ? pelmora::exchange::DicomKind::Pdf : pelmora::exchange::DicomKind::Image;
    options.colour = colour == QLatin1String("palette") ? pelmora::exchange::DicomColour::Palette
                                                        : pelmora::exchange::DicomColour::Rgb;
    options.folders = pelmora::DefaultDataFolders();
    return pelmora::exchange::MakeDicomConverter(options);
  };
}

// Members are destroyed in reverse order of declaration, which would take docs_ before frame_. The
// explicit resets turn that round; after ExitInstance both are already null and nothing happens
// here.
CPelmoraApp::~CPelmoraApp() {
  // Windows first: closing them releases their documents, which reach
  // back to this object.
  frame_.reset();
  docs_.reset();
}

QString CPelmoraApp::DefaultArchiveFolder() {
  return QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/Pelmora/Archive"));
}

QString CPelmoraApp::ArchiveIndexFile(const QString& folder) const {
  const QString data = UserDataHome() + QStringLiteral("/Pelmora");
  // The index holds patients' names: its folder is the user's alone. When
  // it cannot be made, the search walks the folder and says why.
  if (!QDir(data).exists() && QDir().mkpath(data))
    QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return pelmora::DefaultIndexPath(data, folder);
}

void CPelmoraApp::RegisterWithDesktop() {
  RegisterOpenCommand(QCoreApplication::applicationFilePath(), UserDataHome(), SystemDataDirs(), true);
}

bool CPelmoraApp::InitInstance(const QStringList& files) {
  RegisterWithDesktop();
  LoadSettings();
  // This must come before the first return: main calls ExitInstance after a failed start too, and
  // that writes recent_ back. Still unread, it would be empty and wipe the stored list.
  recent_ = settings::ReadRecentFiles();

  frame_ = std::make_unique<CMainFrame>(*this);
  // On failure docs_ is still null and placed_ false, so ExitInstance leaves the stored placement
  // untouched.
  if (!frame_->OnCreate()) return false;
  docs_ = std::make_unique<CDocManager>(*this, *frame_, render_);
  PlaceMainWindow();
  // Reports named on the command line, in order, in the shown frame so that
  // their windows cascade. One that fails shows its message and the others
  // stay; the program ends only when none of them opened.
  int opened = 0;
  for (const QString& file : files)
    if (OpenDocumentFile(file)) ++opened;
  if (!files.isEmpty() && opened == 0) {
    frame_->hide();
    placed_ = false;  // a start that ends at once keeps the place stored before
    return false;
  }
  frame_->UpdateCmdUI();
  return true;
}

void CPelmoraApp::PlaceMainWindow() {
  const settings::WindowPlacement stored = settings::ReadWindowPlacement();
  frame_->SetChildrenMaximized(stored.childrenMaximized);
  // A stored place is used while a screen still shows most of its title
  // bar; the first time, or when none does, most of the main screen.
  bool onScreen = false;
  if (!stored.geometry.isEmpty()) {
    // The title bar is taken as a strip 32 pixels high along the top of the stored rectangle.
    const QRect titleBar(stored.geometry.topLeft(), QSize(stored.geometry.width(), 32));
    for (const QScreen* screen : QGuiApplication::screens()) {
      const QRect shown = screen->availableGeometry().intersected(titleBar);
      // One screen alone must show 200 pixels of the strip's width, or all of it when the window
      // is narrower. A window 1000 wide at x = -850, with a single screen starting at 0, shows 150
      // and so gets the default place.
      if (shown.width() >= std::min(titleBar.width(), 200) && shown.height() > 0) onScreen = true;
    }
  }
  if (onScreen) {
    frame_->setGeometry(stored.geometry);
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect avail = screen->availableGeometry();
    // Multiplying before dividing matters in whole numbers, as 9 / 10 alone is 0. An available
    // area of 1920 by 1080 gives 1728 by 972, centred at (96, 54).
    const QSize size(avail.width() * 9 / 10, avail.height() * 9 / 10);
    frame_->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, avail));
  }
  // The geometry is set before the window is maximised, so that restoring it later has a normal
  // size to go back to. A maximised state whose stored place is off screen is dropped with that
  // place.
  if (onScreen && stored.maximized)
    frame_->showMaximized();
  else
    frame_->show();
  placed_ = true;
}

void CPelmoraApp::SaveMainWindowPlacement() const {
  if (!frame_) return;
  settings::WindowPlacement p;
  // A maximised or full-screen window reports the screen's size as its geometry, so the normal one
  // is stored instead. Full screen itself is not recorded; the next start shows a normal or
  // maximised window.
  p.geometry = frame_->isMaximized() || frame_->isFullScreen() ? frame_->normalGeometry() : frame_->geometry();
  p.maximized = frame_->isMaximized();
  p.childrenMaximized = frame_->ChildrenMaximized();
  settings::WriteWindowPlacement(p);
}

int CPelmoraApp::PrintFromCommandLine(const QString& report, const QString& pdf) {
  messagesToStderr_ = true;
  LoadSettings();
  CPelmoraDoc doc(*this, render_);
  if (!doc.OnOpenDocument(report)) return 1;
  doc.SetPathName(report);
  const QImage page = doc.PageImage();
  QString error, warning;
  const bool printed = pdf.isEmpty()
                           ? printing::RunPrintCommand(nullptr, page, *PrintStore(), true, doc.Title(), &error, &warning)
                           : printing::PrintToPdf(page, pdf, *PrintStore(), &error, doc.Title(), &warning) == 0;
  if (!printed) ShowMessage(error, MessageIcon::None);
  if (printed && !warning.isEmpty()) ShowMessage(QCoreApplication::translate("pelmora_app", "warning: %1: %2").arg(report, warning), MessageIcon::None);
  doc.DeleteContents();
  return printed ? 0 : 1;
}

void CPelmoraApp::ExitInstance() {
  SaveRecentFileList();
  // The frame is closed (hidden) by now when the user ended the program.
  if (frame_ && placed_) SaveMainWindowPlacement();
  frame_.reset();
  docs_.reset();
}

void CPelmoraApp::LoadSettings() {
  values = settings::ReadOptions(DefaultArchiveFolder());
  settingsFile_ = settings::OpenUserFile();
  printStore_ = std::make_unique<printing::SettingsPrintStore>(*settingsFile_);
}

printing::PrintSettingsStore* CPelmoraApp::PrintStore() {
  // Loads on first use when no settings were read yet; this fills values as well.
  if (!printStore_) LoadSettings();
  return printStore_.get();
}

void CPelmoraApp::SavePreviousExt(const QString& ext) {
  values.previousExt = ext;
  settings::WriteOption(settings::kPreviousExt, ext);
}

void CPelmoraApp::OnFilePageSetup() { printing::RunPageSetup(DialogParent(), *PrintStore()); }

CSearchResultDoc* CPelmoraApp::CreateSearchResultsDocument(CViewResult* view) {
  // The document receives the address of the searchResults member, not its present value. The
  // member itself is set by the caller, as AddResultsWindow does.
  auto* doc = new CSearchResultDoc(&searchResults);
  CViewResult* list = view ? view : new CViewResult;
  docs_->AttachDocument(doc, list);
  // With this object as the receiver, Qt drops the connection when either the list or the
  // application object is destroyed.
  connect(list, &CViewResult::sendReports, this, &CPelmoraApp::OnSendToPacs);
  if (frame_) frame_->UpdateCmdUI();
  return doc;
}

void CPelmoraApp::OnFind() { RunFindCommand(*this); }

void CPelmoraApp::OnSendToPacs(const QStringList& paths) { pacsui::RunSendCommand(*this, paths); }

std::unique_ptr<QSettings> CPelmoraApp::OpenSendSettings() { return settings::OpenUserFile(); }

CViewResult* CPelmoraApp::RaiseResultsWindow() {
  // Null is returned when a link is missing: no results document, no frame, no view, or a view
  // without a document window.
  if (!searchResults || !frame_) return nullptr;
  CViewResult* view = searchResults->ResultView();
  CChildFrame* child = view ? docs_->FrameOf(view) : nullptr;
  if (!child) return nullptr;
  if (child->isMinimized()) child->showNormal();
  frame_->ActivateChild(child);
  return view;
}

void CPelmoraApp::AddResultsWindow(CViewResult* view, const QString& title) {
  CSearchResultDoc* doc = CreateSearchResultsDocument(view);
  doc->SetTitle(title);
  searchResults = doc;
}

pelmora::SearchCriteria CPelmoraApp::LastCriteria() const {
  return {lastSearchName, lastSearchId, lastSearchDate, lastSearchText};
}

void CPelmoraApp::SetLastCriteria(const pelmora::SearchCriteria& criteria) {
  lastSearchName = criteria.name;
  lastSearchId = criteria.id;
  lastSearchDate = criteria.date;
  lastSearchText = criteria.text;
}

CPelmoraDoc* CPelmoraApp::OpenDocumentFile(const QString& path) {
  CPelmoraDoc* doc = docs_->OpenDocumentFile(path);
  // The document's own path is recorded, not the argument, so the list holds the name the document
  // goes by. A failed open leaves the list unchanged.
  if (doc) AddToRecentFileList(doc->PathName());
  if (frame_) frame_->UpdateCmdUI();
  return doc;
}

void CPelmoraApp::AddToRecentFileList(const QString& path) {
  // Removing before prepending moves a known path to the front without a duplicate: a, b, c
  // becomes c, a, b when c is opened. Paths are compared as exact text, so two spellings of one
  // file make two entries.
  recent_.removeAll(path);
  recent_.prepend(path);
  while (recent_.size() > cmd::RecentFileCount) recent_.removeLast();
  SaveRecentFileList();
}

void CPelmoraApp::SaveRecentFileList() const { settings::WriteRecentFiles(recent_); }

void CPelmoraApp::OnOpenRecentFile(int index) {
  // OnCmdMsg passes on the whole range of recent-file commands, which can be longer than the list.
  if (index < 0 || index >= recent_.size()) return;
  // A copy is needed, since a successful open reorders recent_ while the path is still in use.
  const QString path = recent_[index];
  // An entry that no longer opens leaves the list.
  if (!OpenDocumentFile(path)) {
    recent_.removeAll(path);
    SaveRecentFileList();
  }
}

QStringList CPelmoraApp::GetOpenFileNames(const QStringList& filters, const QString& folder) {
  QFileDialog dialog(DialogParent(), QString(), folder);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(filters);
  dialog.setOption(QFileDialog::ReadOnly, false);
  // Cancelling gives an empty list, so the loop in OnFileOpen opens nothing.
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

void CPelmoraApp::OnFileOpen() {
  const QStringList files = GetOpenFileNames(
      {QCoreApplication::translate("pelmora_app", "Patient Data files (*.kxr)"), QCoreApplication::translate("pelmora_app", "All files (*)")}, values.archive);
  for (const QString& file : files) OpenDocumentFile(file);
}

QString CPelmoraApp::StepTarget(int direction, bool fresh) {
  // Report windows only: the search results are no report.
  const auto* view = frame_ ? dynamic_cast<const CPelmoraView*>(frame_->ActiveView()) : nullptr;
  const CPelmoraDoc* doc = view ? view->GetDocument() : nullptr;
  if (!doc || doc->PathName().isEmpty()) return {};
  const QFileInfo current(doc->PathName());
  const QString folder = current.absolutePath();
  const QStringList* reports = fresh ? reportFolders_->Refresh(folder) : reportFolders_->Reports(folder);
  if (!reports) return {};
  const QString name = pelmora::NeighbourReport(*reports, current.fileName(), direction);
  return name.isEmpty() ? QString() : QDir(folder).filePath(name);
}

void CPelmoraApp::OnStepReport(int direction) {
  // The folder as it is now: files come and go between steps.
  QString target = StepTarget(direction, true);
  CChildFrame* child = frame_ ? frame_->ActiveChild() : nullptr;
  // A report that cannot be loaded shows its message and the step goes on
  // to the next one that loads, in the listing just read; the status bar
  // names those skipped. A refusal by the single-report limit ends it.
  QStringList skipped;
  const QString folder = QFileInfo(target).absolutePath();
  const QStringList* listing = target.isEmpty() ? nullptr : reportFolders_->Reports(folder);
  const QStringList names = listing ? *listing : QStringList();
  while (!target.isEmpty() && child) {
    bool loadFailed = false;
    if (CPelmoraDoc* doc = docs_->OpenInFrame(child, target, &loadFailed)) {
      AddToRecentFileList(doc->PathName());
      break;
    }
    if (!loadFailed) break;
    const QString name = QFileInfo(target).fileName();
    skipped.append(name);
    const QString after = pelmora::NeighbourReport(names, name, direction);
    target = after.isEmpty() ? QString() : QDir(folder).filePath(after);
  }
  if (frame_ && !skipped.isEmpty())
    frame_->statusBar()->showMessage(
        QCoreApplication::translate("pelmora_app", "Skipped, could not be loaded: %1").arg(skipped.join(QStringLiteral(", "))));
  if (frame_) frame_->UpdateCmdUI();
}

void CPelmoraApp::OpenDroppedFiles(const QStringList& paths) {
  // Each path is tried on its own; one that fails does not stop those after it.
  for (const QString& path : paths) OpenDocumentFile(path);
}

int CPelmoraApp::RunDialog(QDialog& dialog) { return dialog.exec(); }

int CPelmoraApp::RunOptionsDialog(COptionsDialog& dialog) { return dialog.DoModal(); }

void CPelmoraApp::OnAppAbout() {
  CAboutBox box(DialogParent());
  RunDialog(box);
}

void CPelmoraApp::OnOptions() {
  COptionsDialog dialog(DialogParent());
  dialog.values = {values.archive, values.images, values.zoom, values.colors, values.documents};
  if (RunOptionsDialog(dialog) != QDialog::Accepted) return;
  values.archive = dialog.values.archive;
  values.images = dialog.values.images;
  values.zoom = dialog.values.zoom;
  values.colors = dialog.values.colors;
  values.documents = dialog.values.documents;
  settings::WriteOption(settings::kArchive, values.archive);
  settings::WriteOption(settings::kImages, values.images);
  settings::WriteOption(settings::kZoom, values.zoom);
  settings::WriteOption(settings::kColors, values.colors);
  settings::WriteOption(settings::kDocuments, values.documents);
}

void CPelmoraApp::ShowMessage(const QString& text, MessageIcon icon) {
  if (messagesToStderr_) {
    fprintf(stderr, "pelmora: %s\n", qUtf8Printable(text));
    return;
  }
  QMessageBox box(icon == MessageIcon::Stop ? QMessageBox::Critical : QMessageBox::NoIcon,
                  QString::fromLatin1(res::kAppTitle), text, QMessageBox::Ok, DialogParent());
  box.exec();
}

QString CPelmoraApp::GetSaveFileName(const SaveFileRequest& request) {
  SaveAsFileDialog dialog(DialogParent(), request.folder);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(request.filters);
  // Sets the suffix for the filter shown first; filterSelected is emitted only once the user picks
  // another.
  dialog.setDefaultSuffix(request.defaultSuffix);
  // A system's own dialog adds the default suffix itself: it follows the
  // file type chosen.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog](const QString& filter) { dialog.setDefaultSuffix(FilterSuffix(filter)); });
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  // An empty string tells the caller that no file was chosen.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QWidget* CPelmoraApp::DialogParent() const {
  // A hidden or missing frame gives null, which makes a dialog a top-level window; this is the
  // case when printing from the command line.
  return frame_ && frame_->isVisible() ? frame_.get() : nullptr;
}

bool CPelmoraApp::IsActiveDocument(const CDocument* doc) const {
  // The test of doc keeps a null argument from matching when there is no active document.
  return frame_ && doc && frame_->ActiveDocument() == doc;
}

void CPelmoraApp::SetZoomBoxSelection(int index) {
  if (frame_) frame_->SetZoomBoxSelection(index);
}

bool CPelmoraApp::OnCmdMsg(int id) {
  if (id >= cmd::RecentFile1 && id < cmd::RecentFile1 + cmd::RecentFileCount) {
    OnOpenRecentFile(id - cmd::RecentFile1);
    return true;
  }
  switch (id) {
    case cmd::FileOpen: OnFileOpen(); return true;
    case cmd::AppAbout: OnAppAbout(); return true;
    case cmd::Options: OnOptions(); return true;
    case cmd::Find: OnFind(); return true;
    case cmd::FilePageSetup: OnFilePageSetup(); return true;
    case cmd::FileSendToPacs:
      if (frame_) OnSendToPacs(pacsui::SendTargets(frame_->ActiveView(), frame_->ActiveDocument()));
      return true;
    case cmd::WindowNew: return frame_ && docs_->NewWindow(frame_->ActiveDocument());
    case cmd::NextReport: OnStepReport(1); return true;
    case cmd::PreviousReport: OnStepReport(-1); return true;
    case cmd::AppExit:
      if (frame_) frame_->close();
      return true;
    default: return false;
  }
}

bool CPelmoraApp::OnUpdateCmdUI(CCmdUI& ui) {
  const int id = ui.Id();
  if (id >= cmd::RecentFile1 && id < cmd::RecentFile1 + cmd::RecentFileCount) return true;
  switch (id) {
    case cmd::FileOpen:
    case cmd::AppAbout:
    case cmd::Options:
    case cmd::Find:
    case cmd::FilePageSetup:
    case cmd::AppExit: return true;
    case cmd::FileSendToPacs:
      ui.Enable(frame_ && !pacsui::SendTargets(frame_->ActiveView(), frame_->ActiveDocument()).isEmpty());
      return true;
    case cmd::WindowNew: {
      // Further windows are for report documents only.
      const CDocument* doc = frame_ ? frame_->ActiveDocument() : nullptr;
      ui.Enable(doc && doc->IsReport());
      return true;
    }
    case cmd::NextReport:
    case cmd::PreviousReport:
      // From the listing kept a short while, not a read of the folder each time.
      ui.Enable(!StepTarget(id == cmd::NextReport ? 1 : -1, false).isEmpty());
      return true;
    case cmd::ZoomBox:
      // Reached only when no report view is active.
      SetZoomBoxSelection(-1);
      ui.Enable(false);
      return true;
    default: return false;
  }
}
