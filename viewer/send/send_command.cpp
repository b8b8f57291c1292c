// SPDX-License-Identifier: Apache-2.0
#include "send/send_command.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

#include "archive/local_name.h"
#include "document/document.h"
#include "exchange/pacs/dicom_converter.h"
#include "exchange/pacs/journal_path.h"
#include "exchange/pacs/send_journal.h"
#include "search/result_view.h"
#include "send/pacs_settings.h"
#include "send/send_dialog.h"
#include "send/send_progress.h"

namespace pacsui {

int SendHost::RunSendDialog(CSendDialog& dialog) { return dialog.exec(); }

int SendHost::RunSendProgress(CSendProgressDlg& dialog) { return dialog.exec(); }

void SendHost::ShowSendSummary(const SummaryMessage& message) {
  QMessageBox box(message.complete ? QMessageBox::Information : QMessageBox::Warning,
                  QCoreApplication::translate("send_command", "Send to PACS"), message.text, QMessageBox::Ok, DialogParent());
  box.setTextFormat(Qt::PlainText);
  if (!message.details.isEmpty()) box.setDetailedText(message.details);
  box.exec();
}

void SendHost::ShowSendError(const QString& text) {
  QMessageBox box(QMessageBox::Critical, QCoreApplication::translate("send_command", "Send to PACS"), text, QMessageBox::Ok, DialogParent());
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

QStringList SendTargets(const QWidget* activeView, const CDocument* activeDocument) {
  // A results list decides alone: whatever its selection gives is the answer, and the document is
  // not looked at.
  if (const auto* list = qobject_cast<const CViewResult*>(activeView)) return list->SelectedPaths();
  if (activeDocument && activeDocument->IsReport() && !activeDocument->PathName().isEmpty())
    return {activeDocument->PathName()};
  return {};
}

std::unique_ptr<pelmora::exchange::SendSummary> RunSendCommand(SendHost& host, const QStringList& paths) {
  if (paths.isEmpty()) return nullptr;
  // The journal keys a report by its absolute path with links resolved, as
  // pelmora-send does, so that both find each other's rows.
  QStringList shown;
  std::vector<std::string> reports;
  // Resolved on the name's own bytes: a name that is not UTF-8 (see
  // DecodeLocalName) must reach the file it came from.
  for (const QString& path : paths) {
    std::string key = pelmora::EncodeLocalName(QFileInfo(path).absoluteFilePath()).toStdString();
    (void)pelmora::exchange::JournalPath(key, key);  // as it is when it cannot be resolved: the job names why
    shown << QDir::toNativeSeparators(pelmora::DecodeLocalName(key));
    reports.push_back(std::move(key));
  }

  const JobSetup setup = host.SendSetup();
  const QString journalPath =
      setup.journal.isEmpty() ? QFile::decodeName(pelmora::exchange::DefaultJournalPath().c_str()) : setup.journal;
  const QString what = paths.size() == 1 ? QFileInfo(paths.first()).fileName()
                                         : QCoreApplication::translate("send_command", "%1 reports").arg(paths.size());
  CSendDialog dialog(what, QDir::toNativeSeparators(journalPath), host.DialogParent());
  {
    std::unique_ptr<QSettings> file = host.OpenSendSettings();
    dialog.SetValues(ReadPacsSettings(settings::Store(*file)));
  }
  if (host.RunSendDialog(dialog) != QDialog::Accepted) return nullptr;
  const PacsSettings values = dialog.Values();
  QString problem;
  if (CheckPacsSettings(values, &problem) != PacsField::None) {
    host.ShowSendError(problem);
    return nullptr;
  }
  {
    std::unique_ptr<QSettings> file = host.OpenSendSettings();
    settings::Store store(*file);
    WritePacsSettings(store, values);
  }

  // The journal first: when it cannot be written, nothing is sent.
  pelmora::exchange::SendJournal journal;
  if (pelmora::Status s = journal.Open(QFile::encodeName(journalPath).toStdString()); !s.ok()) {
    host.ShowSendError(QCoreApplication::translate("send_command", "%1\n\nNothing was sent.").arg(QString::fromStdString(s.reason())));
    return nullptr;
  }

  pelmora::exchange::SendJobOptions options;
  options.address.host = values.host.toStdString();
  options.address.port = values.port;
  options.address.calledAet = values.calledAet.toStdString();
  options.address.callingAet = values.callingAet.toStdString();
  options.address.tls = TlsOf(values);
  options.verify = VerifyOf(values);
  options.address.commitPort = options.verify == pelmora::exchange::VerifyMode::kCommit ? values.commitPort : 0;
  // The journal's key for what makes the object: the options the host's
  // converter makes it with (the kind and colour; the rest as the defaults).
  pelmora::exchange::DicomOptions made;
  pelmora::exchange::ParseDicomKind(values.kind.toStdString(), made.kind);
  made.colour = values.colour == QLatin1String("palette") ? pelmora::exchange::DicomColour::Palette
                                                          : pelmora::exchange::DicomColour::Rgb;
  options.kind = pelmora::exchange::ObjectKey(made);
  options.convert = setup.converter ? setup.converter(values.kind, values.colour) : nullptr;
  if (!options.convert) {
    host.ShowSendError(QCoreApplication::translate("send_command", "Reports cannot be made into DICOM objects of kind %1.").arg(values.kind));
    return nullptr;
  }
  options.associations = setup.associations;
  options.retries = setup.retries;
  options.retryWaitSeconds = setup.retryWaitSeconds;
  // Once, on this thread, before any worker opens an association.
  static const bool prepared = [] {
    pelmora::exchange::PrepareProcessForNetwork();
    return true;
  }();
  (void)prepared;

  CSendProgressDlg progress(std::move(reports), journal, std::move(options), host.DialogParent());
  host.RunSendProgress(progress);
  auto summary = std::make_unique<pelmora::exchange::SendSummary>(progress.Summary());
  host.ShowSendSummary(MakeSummaryMessage(shown, *summary, QDir::toNativeSeparators(journalPath)));
  return summary;
}

}  // namespace pacsui
