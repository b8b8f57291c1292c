// SPDX-License-Identifier: Apache-2.0
// The viewer's archive search over 5000 generated reports: the search
// dialog's walk with its timers and the live results list, offscreen, against
// the search core walking the same folder in the chunks pelmora-find takes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <string>
#include <vector>

#include "archive/archive_walker.h"
#include "bench_support.h"
#include "search/result_view.h"
#include "search/search_progress_dialog.h"

namespace pelmora::bench {
namespace {

constexpr const char* kName = "smith";
constexpr int kReports = 5000;

std::string Archive() { return GeneratedArchive(kReports); }

// Time from the start of the walk (after the dialog's fixed start delay; the
// folder listing included) to its last entry; the summary box is closed as soon as it comes.
void ViewerSearch(benchmark::State& state) {
  const QString folder = QString::fromStdString(Archive());
  using Clock = std::chrono::steady_clock;
  int rows = 0;
  for (auto _ : state) {
    CViewResult list;
    list.resize(800, 600);
    list.show();
    CSearchProgressDlg progress(list, folder, SearchCriteria{QString::fromLatin1(kName), QString(), QString()});
    Clock::time_point started, ended;
    QObject::connect(&progress, &CSearchProgressDlg::walkStarted, [&] { started = Clock::now(); });
    QObject::connect(&progress, &CSearchProgressDlg::walkEnded, [&] {
      ended = Clock::now();
      QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
      });
    });
    if (progress.exec() != CSearchProgressDlg::kSearchDone || ended <= started) {
      state.SkipWithError("the search did not run to its end");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(ended - started).count());
    rows = list.rowCount();
  }
  state.counters["matches"] = rows;
}

}  // namespace

void RegisterViewerSearchBenchmarks() {
  benchmark::RegisterBenchmark("BM_ViewerSearch", ViewerSearch)->Arg(kReports)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace pelmora::bench
