// SPDX-License-Identifier: Apache-2.0
// The print size group and the print dialog that carries it, offscreen.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include "printing/print_dialog.h"
#include "printing/print_size_group.h"

using printing::PrintSizeGroup;
using printing::SizeField;

// Lets SizeField travel through the data tables with addColumn and QFETCH. It has to stand outside
// any namespace and before the first use.
Q_DECLARE_METATYPE(SizeField)

namespace {

// Plain strings and not numbers, so that "150,5" and "150.5" count as different.
struct Texts {
  QString wi, wp, hi, hp;
};

Texts Read(const PrintSizeGroup& g) {
  return {g.Field(SizeField::WidthInches)->Text(), g.Field(SizeField::WidthPercent)->Text(),
          g.Field(SizeField::HeightInches)->Text(), g.Field(SizeField::HeightPercent)->Text()};
}

// Replaces the field's text key by key, as a user types it.
void Type(PrintSizeGroup& g, SizeField f, const QString& text) {
  // Each key starts the group's handler. Deleting first leaves the field empty, which sets the
  // values that follow from it to 0 for a moment, so the final texts are worked out from the typed
  // text alone.
  QWidget* w = g.Field(f);
  w->setFocus();
  QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(w, Qt::Key_Delete);
  QTest::keyClicks(w, text);
}

// A macro and not a function, because QCOMPARE reports the line it stands on and returns from the
// enclosing function on failure; in a helper the test would run on. Callers put want in
// parentheses, or the commas inside its braces would split it into several macro arguments.
#define COMPARE_TEXTS(group, want)                                 \
  do {                                                             \
    const Texts got = Read(group);                                 \
    QCOMPARE(got.wi, QString(want.wi));                            \
    QCOMPARE(got.wp, QString(want.wp));                            \
    QCOMPARE(got.hi, QString(want.hi));                            \
    QCOMPARE(got.hp, QString(want.hp));                            \
  } while (0)

}  // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the rows for the test of
// the same name.
class PrintSizeGroupTest : public QObject {
  Q_OBJECT
 private slots:
  void opensWithTheStoredScalesAndTheBoxTicked();
  void typingUpdatesTheOtherFields_data();
  void typingUpdatesTheOtherFields();
  void spinButtonsStepWithinTheirRange_data();
  void spinButtonsStepWithinTheirRange();
  void showsWhenThePageDoesNotFitAndFitsItToThePaper();
  void dialogCarriesTheGroupAndOkTakesThePercentages();
  void dialogCancelKeepsTheCallersScales();
};

void PrintSizeGroupTest::opensWithTheStoredScalesAndTheBoxTicked() {
  PrintSizeGroup g;
  QVERIFY(g.Busy());  // until Init nothing follows the fields
  g.Init(2400, 3150, 10000, 10000);
  QVERIFY(!g.Busy());
  QVERIFY(g.ProportionsBox()->isChecked());
  COMPARE_TEXTS(g, (Texts{"8", "100", "10.5", "100"}));

  // The box starts ticked again even when it was cleared, and unequal
  // stored scales are shown as they are.
  g.ProportionsBox()->setChecked(false);
  g.Init(2400, 3150, 5000, 10000);
  QVERIFY(g.ProportionsBox()->isChecked());
  COMPARE_TEXTS(g, (Texts{"4", "50", "10.5", "100"}));
  QCOMPARE(g.ScaleX(), 5000);
  QCOMPARE(g.ScaleY(), 10000);
  // ...and the first change of either percentage copies it to the other.
  Type(g, SizeField::HeightPercent, "80");
  // 80% of 8 by 10.5 inches is 6.4 by 8.4; the stored 50% of the width is gone.
  COMPARE_TEXTS(g, (Texts{"6.4", "80", "8.4", "80"}));
}

// Each row gives the field to type into, the text, the state of the proportions box, the four
// texts expected and the two scales they must be read back as.
void PrintSizeGroupTest::typingUpdatesTheOtherFields_data() {
  QTest::addColumn<SizeField>("field");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<bool>("keep");
  QTest::addColumn<QStringList>("want");  // width inches, width %, height inches, height %
  QTest::addColumn<int>("scaleX");
  QTest::addColumn<int>("scaleY");
  const auto row = [](const char* name, SizeField f, const char* typed, bool keep, QStringList want, int sx,
                      int sy) { QTest::newRow(name) << f << QString(typed) << keep << want << sx << sy; };
  row("width inches 4", SizeField::WidthInches, "4", true, {"4", "50", "5.25", "50"}, 5000, 5000);
  row("width inches 8.25", SizeField::WidthInches, "8.25", true, {"8.25", "103.13", "10.83", "103.13"}, 10313, 10313);
  row("width inches 9", SizeField::WidthInches, "9", true, {"9", "112.5", "11.81", "112.5"}, 11250, 11250);
  // The fields written by a handler start no other handler, which would
  // write the typed field back rounded.
  row("width inches 8.333", SizeField::WidthInches, "8.333", true, {"8.333", "104.13", "10.93", "104.13"}, 10413,
      10413);
  // The scale keeps two decimals, 3333, while the typed text keeps three. The height is 3150 *
  // 3333 / 30000 = 349.965 hundredths, rounded to 3.5 inches.
  row("width percent 33.333", SizeField::WidthPercent, "33.333", true, {"2.67", "33.333", "3.5", "33.33"}, 3333,
      3333);
  row("width inches, cleared", SizeField::WidthInches, "4", false, {"4", "50", "10.5", "100"}, 5000, 10000);
  row("height inches", SizeField::HeightInches, "5.25", true, {"4", "50", "5.25", "50"}, 5000, 5000);
  row("height inches, cleared", SizeField::HeightInches, "21", false, {"8", "100", "21", "200"}, 10000, 20000);
  row("width percent", SizeField::WidthPercent, "50", true, {"4", "50", "5.25", "50"}, 5000, 5000);
  row("width percent, cleared", SizeField::WidthPercent, "50", false, {"4", "50", "10.5", "100"}, 5000, 10000);
  row("width percent 150,5", SizeField::WidthPercent, "150,5", true, {"12.04", "150,5", "15.8", "150.5"}, 15050,
      15050);
  row("height percent", SizeField::HeightPercent, "101", true, {"8.08", "101", "10.61", "101"}, 10100, 10100);
  row("height percent, cleared", SizeField::HeightPercent, "200", false, {"8", "100", "21", "200"}, 10000, 20000);
  row("not a number", SizeField::WidthPercent, "x", true, {"0", "x", "0", "0"}, 0, 0);
}

void PrintSizeGroupTest::typingUpdatesTheOtherFields() {
  QFETCH(SizeField, field);
  QFETCH(QString, typed);
  QFETCH(bool, keep);
  QFETCH(QStringList, want);
  QFETCH(int, scaleX);
  QFETCH(int, scaleY);
  PrintSizeGroup g;
  g.show();
  g.Init(2400, 3150, 10000, 10000);
  // The box has no handler of its own; it is only looked at on the next change of a field, which
  // the comparison below confirms.
  g.ProportionsBox()->setChecked(keep);  // changes no field by itself
  COMPARE_TEXTS(g, (Texts{"8", "100", "10.5", "100"}));
  Type(g, field, typed);
  COMPARE_TEXTS(g, (Texts{want[0], want[1], want[2], want[3]}));
  QCOMPARE(g.ScaleX(), scaleX);
  QCOMPARE(g.ScaleY(), scaleY);
}

// Starting texts are typed first, so the other fields already follow from them when the arrow key
// comes. Where a step stays at its limit, the expected texts are those the typing left.
void PrintSizeGroupTest::spinButtonsStepWithinTheirRange_data() {
  QTest::addColumn<SizeField>("field");
  QTest::addColumn<QString>("start");
  QTest::addColumn<int>("key");
  QTest::addColumn<QStringList>("want");
  const auto row = [](const char* name, SizeField f, const char* start, Qt::Key key, QStringList want) {
    QTest::newRow(name) << f << QString(start) << int(key) << want;
  };
  row("up on 100%", SizeField::WidthPercent, "100", Qt::Key_Up, {"8.08", "101", "10.61", "101"});
  // At the limit the step writes "10" again, which is no change of text. The 0.8 and 1.05 inches
  // come from typing 10%.
  row("down on 10% stays", SizeField::WidthPercent, "10", Qt::Key_Down, {"0.8", "10", "1.05", "10"});
  row("up on 200% stays", SizeField::HeightPercent, "200", Qt::Key_Up, {"16", "200", "21", "200"});
  // Only the field being stepped is held to its range: 100 inches on a 2400 pixel page is 1250%,
  // far above the 200 where the percent arrows stop.
  row("up on 100 inches stays", SizeField::WidthInches, "100", Qt::Key_Up, {"100", "1250", "131.25", "1250"});
  row("down on 0 inches stays", SizeField::HeightInches, "0", Qt::Key_Down, {"0", "0", "0", "0"});
  // The fraction is dropped before the step, so 10.5 goes to 11 and not 11.5. The height is then
  // 115.5 hundredths, rounded to 1.16 inches.
  row("decimals dropped", SizeField::WidthPercent, "10.5", Qt::Key_Up, {"0.88", "11", "1.16", "11"});
  row("down on inches", SizeField::WidthInches, "8.25", Qt::Key_Down, {"7", "87.5", "9.19", "87.5"});
}

void PrintSizeGroupTest::spinButtonsStepWithinTheirRange() {
  QFETCH(SizeField, field);
  QFETCH(QString, start);
  QFETCH(int, key);
  QFETCH(QStringList, want);
  PrintSizeGroup g;
  g.show();
  g.Init(2400, 3150, 10000, 10000);
  Type(g, field, start);
  g.Field(field)->setFocus();
  // The arrow key makes QAbstractSpinBox call stepBy, as a click on its buttons does, without the
  // test having to find the buttons on the screen.
  QTest::keyClick(g.Field(field), Qt::Key(key));
  COMPARE_TEXTS(g, (Texts{want[0], want[1], want[2], want[3]}));
}

void PrintSizeGroupTest::showsWhenThePageDoesNotFitAndFitsItToThePaper() {
  PrintSizeGroup g;
  g.show();
  // Letter with a quarter-inch border; a one-inch top margin.
  g.SetPaper({8500, 11000, 250, 250, 8250, 10750}, "Letter", {250, 1000, 250, 250});
  g.Init(2400, 3150, 10000, 10000);
  // The height left is 11 - 1 - 0.25 = 9.75 inches for a page of 10.5, hence 0.75 too tall. The
  // width of 8 inches just fits between the side margins.
  QCOMPARE(g.FitLine()->text(), QString("The page does not fit on Letter paper with these margins: 0.75\" too tall; "
                                        "the part outside is not printed."));
  QVERIFY(g.FitButton()->isEnabled());
  QTest::mouseClick(g.FitButton(), Qt::LeftButton);
  // 9.75 of 10.5 inches: 92.85 %, the same across, and the line goes.
  COMPARE_TEXTS(g, (Texts{"7.43", "92.85", "9.75", "92.85"}));
  QCOMPARE(g.FitLine()->text(), QString());
  // FitToPaper clears the box while it writes, so this checks that it is ticked again.
  QVERIFY(g.ProportionsBox()->isChecked());
  QCOMPARE(g.ScaleX(), 9285);
  // Wider than the paper: both directions named.
  Type(g, SizeField::WidthPercent, "110");
  // The ticked box takes the height along: 8.8 by 11.55 inches against the 8 by 9.75 there is room
  // for.
  QVERIFY2(g.FitLine()->text().contains("0.8\" too wide and 1.8\" too tall"), qPrintable(g.FitLine()->text()));
  // No paper known: no check, no button.
  g.SetPaper({}, QString(), {});
  QCOMPARE(g.FitLine()->text(), QString());
  QVERIFY(!g.FitButton()->isEnabled());
}

void PrintSizeGroupTest::dialogCarriesTheGroupAndOkTakesThePercentages() {
  QTemporaryDir dir;
  QPrinter printer;
  // An output file makes QPrinter write a PDF, so the test needs no real printer; the temporary
  // directory is removed at the end.
  printer.setOutputFileName(dir.filePath("out.pdf"));
  CMyPrintDlg dlg(&printer);
  QVERIFY(dlg.isAncestorOf(dlg.SizeGroup()));
  // Set before OnInitDialog, which fills the fields from them.
  dlg.scaleX = 5000;
  dlg.scaleY = 10000;
  dlg.OnInitDialog();
  // open() returns at once, unlike exec(), so the test can go on to type and press OK itself.
  dlg.open();
  QVERIFY(dlg.SizeGroup()->isVisible());  // opened on the print size, not behind "Options >>"
  QVERIFY(dlg.SizeGroup()->ProportionsBox()->isChecked());
  COMPARE_TEXTS(*dlg.SizeGroup(), (Texts{"4", "50", "10.5", "100"}));
  // With the box cleared only the width may change, which lets the last check tell the two scales
  // apart.
  dlg.SizeGroup()->ProportionsBox()->setChecked(false);
  Type(*dlg.SizeGroup(), SizeField::WidthPercent, "75");
  QCOMPARE(dlg.scaleX, 5000);  // nothing taken before OK
  dlg.accept();
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  QCOMPARE(dlg.scaleX, 7500);
  QCOMPARE(dlg.scaleY, 10000);
}

// The stored scales are unequal and the box is ticked, so typing 4 inches moves both fields to
// 50%. Either value leaking out on Cancel would show.
void PrintSizeGroupTest::dialogCancelKeepsTheCallersScales() {
  QPrinter printer;
  CMyPrintDlg dlg(&printer);
  dlg.scaleX = 12000;
  dlg.scaleY = 9000;
  dlg.OnInitDialog();
  dlg.open();
  Type(*dlg.SizeGroup(), SizeField::WidthInches, "4");
  dlg.reject();
  QCOMPARE(dlg.scaleX, 12000);
  QCOMPARE(dlg.scaleY, 9000);
}

// Makes the QApplication that widgets need and runs the slots of the class. The class is declared
// in this source file, so its moc output has to be included here as well.
QTEST_MAIN(PrintSizeGroupTest)
#include "print_size_group_test.moc"
