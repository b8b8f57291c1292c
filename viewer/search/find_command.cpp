// SPDX-License-Identifier: Apache-2.0
#include "search/find_command.h"

#include <QCoreApplication>
#include <QPointer>

#include "archive/archive_walker.h"
#include "search/result_view.h"
#include "search/search_dialog.h"
#include "search/search_progress_dialog.h"

void RunFindCommand(FindHost& host) {
  QPointer<CViewResult> list = host.RaiseResultsWindow();
  if (!list) {
    list = new CViewResult;
    FindHost* owner = &host;
    QObject::connect(list, &CViewResult::openReports, list, [owner](const QStringList& paths) {
      for (const QString& path : paths) owner->OpenReport(path);
    });
    host.AddResultsWindow(list, QCoreApplication::translate("find_command", kSearchResultsTitle));
  }

  CSearchDlg criteriaDialog(host.DialogParent());
  criteriaDialog.SetCriteria(host.LastCriteria());
  if (criteriaDialog.exec() != QDialog::Accepted) return;
  if (!list) return;  // the results window was closed meanwhile
  const pelmora::SearchCriteria criteria = criteriaDialog.Criteria();
  host.SetLastCriteria(criteria);
  list->DeleteAllRows();
  list->ShowTextColumn(!criteria.text.trimmed().isEmpty());

  const QString folder = pelmora::FolderWithSeparator(host.ArchiveFolder());
  CSearchProgressDlg progress(*list, folder, criteria, host.DialogParent());
  progress.SetIndexFile(host.ArchiveIndexFile(folder));
  progress.exec();
}
