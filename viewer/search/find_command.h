// SPDX-License-Identifier: Apache-2.0
// The Find command (32777, Ctrl+F, toolbar button; "Search the archive"):
// asks for the criteria, empties the results window and runs the search.
//
// The application implements FindHost and calls RunFindCommand(host) for the
// command, which is always enabled. RunFindCommand does, in this order:
//   1. Results window: when one exists (RaiseResultsWindow), it is restored if
//      minimised and brought above the other document windows; otherwise a
//      new CViewResult is handed to AddResultsWindow with the title
//      "Search results". So the window exists before the criteria are asked
//      for, also when the user then cancels.
//   2. The list is that window's CViewResult.
//   3. CSearchDlg runs modally with LastCriteria() in its fields.
//   4. Cancel: done; the results window keeps its earlier rows.
//   5. OK: SetLastCriteria(the texts as typed); the list's rows are deleted.
//   6. Folder: ArchiveFolder() with "/" appended unless empty or ending with
//      "/" or "\".
//   7. CSearchProgressDlg runs modally with the list, the folder, the
//      criteria and ArchiveIndexFile(folder); the command is done when it
//      ends, by its summary or by Stop.
// Rows opened from the list (Enter, double-click) go to OpenReport one by one,
// top to bottom, each from the folder its row was found in.
#pragma once
#include <QString>

#include "archive/head_texts.h"

class CViewResult;
class QWidget;

class FindHost {
 public:
  virtual ~FindHost() = default;

  // The owner of the modal dialogs (the main window).
  virtual QWidget* DialogParent() const = 0;

  // The list of the one existing results window after restoring it if
  // minimised and raising it above the other document windows (or making it
  // the active document window); nullptr when there is none.
  virtual CViewResult* RaiseResultsWindow() = 0;

  // Makes view the content of a new results window, a document window of its
  // own titled title, and takes ownership of it. The host remembers it as the
  // one results window until the user closes it (closing asks nothing: it
  // holds no document data), and while it is the active document window
  // disables Save As (menu, toolbar and Ctrl+S) and the report commands
  // (copy, zoom, print); see IsSearchResultsView. A later Find after closing
  // makes a new one, with fresh column widths and sort state.
  virtual void AddResultsWindow(CViewResult* view, const QString& title) = 0;

  // The criteria of the last confirmed search, kept while the program runs
  // (all empty at start, never stored in the settings).
  virtual pelmora::SearchCriteria LastCriteria() const = 0;
  virtual void SetLastCriteria(const pelmora::SearchCriteria& criteria) = 0;

  // The "archive" setting as it is now.
  virtual QString ArchiveFolder() const = 0;

  // The archive index the search of folder answers from (see
  // SearchWithIndex); empty: the folder is walked.
  virtual QString ArchiveIndexFile(const QString& folder) const {
    (void)folder;
    return QString();
  }

  // Opens a report through the application's ordinary open path (an open
  // report is activated; the open-document limit and the document's error
  // messages apply). A failure must not stop later calls.
  virtual void OpenReport(const QString& path) = 0;
};

// The title of the results window.
inline constexpr const char* kSearchResultsTitle = QT_TRANSLATE_NOOP("find_command", "Search results");

// Runs the Find command's seven steps with host. host must outlive every
// results window it is given (open requests from the list go to it).
void RunFindCommand(FindHost& host);
