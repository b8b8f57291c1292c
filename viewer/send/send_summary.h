// SPDX-License-Identifier: Apache-2.0
// The message at the end of a send: the counts as pelmora-send prints them,
// then every report that failed or was not sent, each with its reason.
#pragma once
#include <QString>
#include <QStringList>

#include "exchange/pacs/send_job.h"

namespace pacsui {

struct SummaryMessage {
  QString text;     // the counts, the first failures, how the job ended, the journal
  QString details;  // every failure and warning, one a line (empty when none)
  bool complete = false;  // every report is verified
};

// reports: the paths sent, in the job's order (summary.results matches them).
SummaryMessage MakeSummaryMessage(const QStringList& reports, const pelmora::exchange::SendSummary& summary,
                                  const QString& journal);

// How many failures the message text names before "and N more".
inline constexpr int kFailuresShown = 10;

}  // namespace pacsui
