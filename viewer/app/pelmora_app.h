// SPDX-License-Identifier: Apache-2.0
// The application object: start-up, the settings, the run-time state that
// documents and views read, and the application-wide commands (Open, About,
// Options, Exit, the recent files, New Window, and the zoom box with no
// report view active).
#pragma once
#include <QObject>
#include <QSettings>
#include <QStringList>
#include <memory>

#include "app/user_settings.h"
#include "document/pelmora_doc.h"
#include "document/viewer_host.h"
#include "frames/main_frame.h"
#include "search/find_command.h"
#include "printing/print_settings.h"
#include "send/send_command.h"

class CDocManager;
class FolderReportCache;
class COptionsDialog;
class CSearchResultDoc;
class CViewResult;
class QDialog;

class CPelmoraApp : public QObject,
                    public CViewerHost,
                    public CFrameHost,
                    public FindHost,
                    public pacsui::SendHost {
  Q_OBJECT
 public:
  // render defaults to the renderer's RenderPage.
  explicit CPelmoraApp(CPelmoraDoc::RenderFunction render = nullptr);
  ~CPelmoraApp() override;

  // Shows the main window where it was last (group "Main Window") and opens
  // the report files of the command line; false when it is to end at once
  // (reports were named and none of them could be opened).
  bool InitInstance(const QStringList& files);
  // Prints one report without showing a window: into the PDF file pdf, or
  // to the default printer when pdf is empty. Messages go to standard
  // error. Returns the exit status: 0 printed, 1 failed.
  int PrintFromCommandLine(const QString& report, const QString& pdf);
  // Saves the recent-file list and the main window's placement, and closes
  // every window.
  void ExitInstance();

  // Reads every setting, with its default, and clamps "zoom" to 0..3.
  void LoadSettings();
  // A new search results window: a CSearchResultDoc shown by view (a fresh
  // list when null) in a document window of its own. It is not an open
  // report; the caller titles it and keeps it in searchResults.
  CSearchResultDoc* CreateSearchResultsDocument(CViewResult* view = nullptr);

  // Opens a report (or activates it when open) and records it in the
  // recent-file list; null when it failed.
  CPelmoraDoc* OpenDocumentFile(const QString& path);
  void OnFileOpen();
  // Next Report (direction 1) and Previous Report (-1): the report after or
  // before the active one in its folder replaces it in its window.
  void OnStepReport(int direction);
  void OnAppAbout();
  void OnOptions();
  // Wired by the archive search and by printing.
  void OnFind();
  void OnFilePageSetup();
  // Send to PACS for paths (the active report, or the selected results).
  void OnSendToPacs(const QStringList& paths);

  CMainFrame* MainFrame() const { return frame_.get(); }
  CDocManager* DocManager() const { return docs_.get(); }
  // The listing behind the enable state of Next and Previous Report.
  const FolderReportCache& ReportFolders() const { return *reportFolders_; }

  // The options as read at start and changed since; the print margins and
  // scale are in the print store.
  settings::Options values;
  // Run-time state.
  QString lastSearchName, lastSearchId, lastSearchDate, lastSearchText;
  CSearchResultDoc* searchResults = nullptr;
  int openReportCount = 0;
  // How Send to PACS converts and sends; tests change it.
  pacsui::JobSetup sendSetup;

  // CViewerHost
  int ColorMode() const override { return values.colors; }
  int DocumentMode() const override { return values.documents; }
  int ZoomSetting() const override { return values.zoom; }
  QString SaveFolder() const override { return values.images; }
  QString PreviousExt() const override { return values.previousExt; }
  void SavePreviousExt(const QString& ext) override;
  // The print margins and scale over the user's settings, read with the other settings.
  printing::PrintSettingsStore* PrintStore() override;
  int OpenReportCount() const override { return openReportCount; }
  void CountOpenReport(int change) override { openReportCount += change; }
  void ShowMessage(const QString& text, MessageIcon icon) override;
  QString GetSaveFileName(const SaveFileRequest& request) override;
  QWidget* DialogParent() const override;
  bool IsActiveDocument(const CDocument* doc) const override;
  void SetZoomBoxSelection(int index) override;

  // FindHost (DialogParent as above)
  CViewResult* RaiseResultsWindow() override;
  void AddResultsWindow(CViewResult* view, const QString& title) override;
  pelmora::SearchCriteria LastCriteria() const override;
  void SetLastCriteria(const pelmora::SearchCriteria& criteria) override;
  QString ArchiveFolder() const override { return values.archive; }
  // One index per archive folder in the user's data folder (Pelmora/ there).
  QString ArchiveIndexFile(const QString& folder) const override;
  void OpenReport(const QString& path) override { OpenDocumentFile(path); }

  // CFrameHost
  QStringList RecentFileList() const override { return recent_; }
  void OpenDroppedFiles(const QStringList& paths) override;
  bool OnCmdMsg(int id) override;
  bool OnUpdateCmdUI(CCmdUI& ui) override;

  // SendHost (DialogParent as above)
  std::unique_ptr<QSettings> OpenSendSettings() override;
  pacsui::JobSetup SendSetup() const override { return sendSetup; }

  // The default archive folder of this platform.
  static QString DefaultArchiveFolder();

 protected:
  // Dialogs, overridable so that tests run without a user.
  virtual QStringList GetOpenFileNames(const QStringList& filters, const QString& folder);
  virtual int RunDialog(QDialog& dialog);
  virtual int RunOptionsDialog(COptionsDialog& dialog);
  virtual void RegisterWithDesktop();

 private:
  void AddToRecentFileList(const QString& path);
  void SaveRecentFileList() const;
  void OnOpenRecentFile(int index);
  void PlaceMainWindow();
  // The report a step from the active report window goes to, as a path;
  // empty when there is none. fresh: the folder is read now.
  QString StepTarget(int direction, bool fresh);
  void SaveMainWindowPlacement() const;

  CPelmoraDoc::RenderFunction render_;
  bool messagesToStderr_ = false;  // printing from the command line
  bool placed_ = false;            // the main window was shown where it belongs
  QStringList recent_;
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<CDocManager> docs_;
  std::unique_ptr<QSettings> settingsFile_;
  std::unique_ptr<printing::SettingsPrintStore> printStore_;
  std::unique_ptr<FolderReportCache> reportFolders_;
};
