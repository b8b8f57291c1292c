// SPDX-License-Identifier: Apache-2.0
#include "send/send_summary.h"

#include <QCoreApplication>

namespace pacsui {

using pelmora::exchange::SendOutcome;

SummaryMessage MakeSummaryMessage(const QStringList& reports, const pelmora::exchange::SendSummary& summary,
                                  const QString& journal) {
  SummaryMessage m;
  QString counts = QCoreApplication::translate("send_summary", "Found %1, already verified %2, sent and verified %3")
                       .arg(reports.size())
                       .arg(summary.alreadyVerified)
                       .arg(summary.sentAndVerified);
  if (summary.sentNotVerified) counts += QCoreApplication::translate("send_summary", ", sent, not verified %1").arg(summary.sentNotVerified);
  if (summary.changed) counts += QCoreApplication::translate("send_summary", " (%1 changed since they were sent)").arg(summary.changed);
  counts += QCoreApplication::translate("send_summary", ", failed %1").arg(summary.failed);
  if (summary.notReports) counts += QCoreApplication::translate("send_summary", ", not reports %1").arg(summary.notReports);
  if (summary.notAttempted) counts += QCoreApplication::translate("send_summary", ", not sent %1").arg(summary.notAttempted);
  counts += QLatin1Char('.');

  QStringList failures, details;
  for (qsizetype i = 0; i < reports.size() && size_t(i) < summary.results.size(); ++i) {
    const pelmora::exchange::ReportResult& r = summary.results[size_t(i)];
    for (const std::string& warning : r.warnings)
      details << QCoreApplication::translate("send_summary", "%1: warning: %2").arg(reports[i], QString::fromStdString(warning));
    if (r.changed)
      details << QCoreApplication::translate("send_summary", "%1: changed since it was sent: sent as a new object; the old one stays in the PACS")
                     .arg(reports[i]);
    for (const std::string& other : r.otherObjects)
      details << QCoreApplication::translate("send_summary", "%1: made with other options than before; the object made as %2 stays in the PACS")
                     .arg(reports[i], QString::fromStdString(other));
    if (r.outcome == SendOutcome::kNotAReport) {
      const QString line = QCoreApplication::translate("send_summary", "%1: not a report: %2").arg(reports[i], QString::fromStdString(r.reason));
      details << line;
      failures << line;
      continue;
    }
    if (r.outcome != SendOutcome::kFailed && r.outcome != SendOutcome::kNotAttempted) continue;
    // Reports left by a cancelled or stopped job all say so; the count and
    // the reason it stopped tell them.
    if (r.outcome == SendOutcome::kNotAttempted && (summary.interrupted || !summary.fatal.empty())) continue;
    const QString line = QStringLiteral("%1: %2").arg(reports[i], QString::fromStdString(r.reason));
    details << line;
    if (r.outcome == SendOutcome::kFailed) failures << line;
  }
  m.text = counts;
  if (!failures.isEmpty()) {
    m.text += QStringLiteral("\n\n") + QStringList(failures.mid(0, kFailuresShown)).join(QLatin1Char('\n'));
    if (failures.size() > kFailuresShown) m.text += QCoreApplication::translate("send_summary", "\nand %1 more").arg(failures.size() - kFailuresShown);
  }
  if (!summary.fatal.empty())
    m.text += QCoreApplication::translate("send_summary", "\n\nStopped: %1").arg(QString::fromStdString(summary.fatal));
  else if (summary.interrupted)
    m.text += QCoreApplication::translate("send_summary", "\n\nCancelled: Send to PACS again finishes the job; what is verified is not sent twice.");
  m.text += QCoreApplication::translate("send_summary", "\n\nJournal: %1").arg(journal);
  if (details.size() > failures.size() || failures.size() > kFailuresShown) m.details = details.join(QLatin1Char('\n'));
  m.complete = summary.Complete();
  return m;
}

}  // namespace pacsui
