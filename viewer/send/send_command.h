// SPDX-License-Identifier: Apache-2.0
// The Send to PACS command (File menu, and the results list's context menu):
// asks where to send in CSendDialog (its values kept in the settings group
// "pacs"), opens the send journal (the place pelmora-send uses unless told
// otherwise, so that both know what the PACS already holds), runs the job
// in CSendProgressDlg and ends with a summary naming every report that
// failed, with its reason.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "exchange/pacs/send_job.h"
#include "send/send_summary.h"

class CDocument;
class CSendDialog;
class CSendProgressDlg;
class QSettings;
class QWidget;

namespace pacsui {

// What the job takes besides the dialog's values.
struct JobSetup {
  // The converter of a kind ("image" or "pdf") and colour form ("rgb" or "palette").
  std::function<pelmora::exchange::ReportConverter(const QString& kind, const QString& colour)> converter;
  int associations = 2;
  int retries = pelmora::exchange::kDefaultRetries;  // further tries after the PACS could not be reached
  double retryWaitSeconds = pelmora::exchange::kDefaultRetryWaitSeconds;  // before the first, doubled for each further one
  QString journal;                // empty: the default place
};

class SendHost {
 public:
  virtual ~SendHost() = default;
  virtual QWidget* DialogParent() const = 0;
  // The settings store that holds the group "pacs".
  virtual std::unique_ptr<QSettings> OpenSendSettings() = 0;
  virtual JobSetup SendSetup() const = 0;
  // Modal steps, overridable so that tests run without a user.
  virtual int RunSendDialog(CSendDialog& dialog);
  virtual int RunSendProgress(CSendProgressDlg& dialog);
  virtual void ShowSendSummary(const SummaryMessage& message);
  virtual void ShowSendError(const QString& text);
};

// The reports the command sends from the active window: the selected rows
// of a results list, top to bottom, or the report of a report window; none
// for anything else.
QStringList SendTargets(const QWidget* activeView, const CDocument* activeDocument);

// Runs the command for paths (nothing when empty). Returns the summary of
// the job that ran, or null when none did (cancelled, or an error shown).
std::unique_ptr<pelmora::exchange::SendSummary> RunSendCommand(SendHost& host, const QStringList& paths);

}  // namespace pacsui
