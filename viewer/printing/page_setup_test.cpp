// SPDX-License-Identifier: Apache-2.0
// Page setup and the settings it writes, offscreen.
#include <QApplication>
#include <QDoubleSpinBox>
#include <QPageSetupDialog>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "printing/page_setup.h"
#include "printing/print_settings.h"

using printing::PrintSettings;
using printing::SettingsPrintStore;

namespace {

// Records the order in which keys are written.
class RecordingStore : public SettingsPrintStore {
 public:
  using SettingsPrintStore::SettingsPrintStore;
  QStringList written;

 protected:
  // Notes the key without its "options/" group, then passes the write on, so that later reads
  // through the store see the value.
  void Write(const settings::IntKey& key, int value) override {
    written << QStringLiteral("%1=%2").arg(QLatin1String(key.name)).arg(value);
    SettingsPrintStore::Write(key, value);
  }
};

// Runs `user` on the page setup dialog once it is shown modally.
void WhenDialogShows(std::function<void(QDialog&)> user) {
  // Must be called before RunPageSetup, which blocks in exec: the zero timer waits in the queue
  // until the dialog's own event loop runs it. The lambda holds a copy of user, but what user
  // captured by reference must live until RunPageSetup returns.
  QTimer::singleShot(0, [user] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    QVERIFY(dialog);
    user(*dialog);
  });
}

double Margin(QDialog& d, const char* name) { return d.findChild<QDoubleSpinBox*>(QLatin1String(name))->value(); }
void SetMargin(QDialog& d, const char* name, double v) { d.findChild<QDoubleSpinBox*>(QLatin1String(name))->setValue(v); }

}  // namespace

class PageSetupTest : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls this before each test function, so each starts with an empty settings file and
  // sees the defaults.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    settings_ = std::make_unique<QSettings>(dir_->filePath("s.ini"), QSettings::IniFormat);
  }
  void storeReadsDefaultsAndStoredValues();
  void okStoresTheMarginsInThousandthsOfAnInch();
  void cancelChangesNothing();

 private:
  // Declared before settings_ so that it is destroyed after it: the folder still exists when
  // QSettings writes its last changes.
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<QSettings> settings_;
};

void PageSetupTest::storeReadsDefaultsAndStoredValues() {
  {
    const PrintSettings s = SettingsPrintStore(*settings_).Settings();
    QCOMPARE(s.marginLeft, 250);
    QCOMPARE(s.marginBottom, 250);
    QCOMPARE(s.scaleX, 10000);
    QCOMPARE(s.scaleY, 10000);
  }
  settings_->setValue("options/page.top", 1000);
  settings_->setValue("options/print.scalex", 5000);
  // A text that is no number must read as the default, 10000, not as 0.
  settings_->setValue("options/print.scaley", "not a number");
  const PrintSettings s = SettingsPrintStore(*settings_).Settings();
  QCOMPARE(s.marginTop, 1000);
  QCOMPARE(s.scaleX, 5000);
  QCOMPARE(s.scaleY, 10000);

  RecordingStore store(*settings_);
  store.SavePrintScale(7500, 8000);
  QCOMPARE(store.written, (QStringList{"print.scalex=7500", "print.scaley=8000"}));
  QCOMPARE(store.Settings().scaleX, 7500);
}

void PageSetupTest::okStoresTheMarginsInThousandthsOfAnInch() {
  // 125 thousandths is 12.5 hundredths and rounds to 13. The field gives 0.13 back, which is 13
  // again, so TakeMargin keeps 125 where a plain conversion would store 130.
  settings_->setValue("options/page.right", 125);  // shown as 0.13 and left alone
  RecordingStore store(*settings_);
  bool orientationLocked = false;
  double shownLeft = 0, shownRight = 0;
  WhenDialogShows([&](QDialog& d) {
    shownLeft = Margin(d, "leftMargin");
    shownRight = Margin(d, "rightMargin");
    orientationLocked = !d.findChild<QRadioButton*>("landscape")->isEnabled();
    SetMargin(d, "leftMargin", 0.5);
    SetMargin(d, "topMargin", 1);
    SetMargin(d, "bottomMargin", 2);
    d.accept();
  });
  QVERIFY(printing::RunPageSetup(nullptr, store));
  QCOMPARE(shownLeft, 0.25);  // inches
  QCOMPARE(shownRight, 0.13);
  QVERIFY(orientationLocked);
  // The list also fixes the order of the writes: bottom comes before right, unlike the argument
  // order of SavePageMargins.
  QCOMPARE(store.written,
           (QStringList{"page.left=500", "page.top=1000", "page.bottom=2000", "page.right=125"}));

  // Now with the right margin changed too: 0.5, 1, 1.5, 2 inches.
  WhenDialogShows([&](QDialog& d) {
    SetMargin(d, "rightMargin", 1.5);
    d.accept();
  });
  store.written.clear();
  QVERIFY(printing::RunPageSetup(nullptr, store));
  // The other three margins come back as they were shown, for example 500 as 0.5 inches, and stay;
  // 1.5 differs from the shown 0.13 and becomes 1500.
  QCOMPARE(store.written,
           (QStringList{"page.left=500", "page.top=1000", "page.bottom=2000", "page.right=1500"}));
  // Puts pending changes into the file before a second QSettings object reads it.
  settings_->sync();
  QSettings reread(settings_->fileName(), QSettings::IniFormat);
  QCOMPARE(reread.value("options/page.left").toInt(), 500);
  QCOMPARE(reread.value("options/page.top").toInt(), 1000);
  QCOMPARE(reread.value("options/page.right").toInt(), 1500);
  QCOMPARE(reread.value("options/page.bottom").toInt(), 2000);
}

// The edit to 2 inches is made first, so the test shows that a rejected dialog returns before
// anything is saved.
void PageSetupTest::cancelChangesNothing() {
  RecordingStore store(*settings_);
  WhenDialogShows([](QDialog& d) {
    SetMargin(d, "leftMargin", 2);
    d.reject();
  });
  QVERIFY(!printing::RunPageSetup(nullptr, store));
  QVERIFY(store.written.isEmpty());
  QCOMPARE(store.Settings().marginLeft, 250);
  // Settings() gives 250 for a missing key as well, so the key itself is checked for absence.
  QVERIFY(!settings_->contains("options/page.left"));
}

QTEST_MAIN(PageSetupTest)
#include "page_setup_test.moc"
