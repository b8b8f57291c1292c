// SPDX-License-Identifier: Apache-2.0
#include "search/search_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "search/search_layout.h"
#include "search/test_helpers.h"

using pelmora::SearchCriteria;
using namespace pelmora::search::test;

class SearchDialogTest : public QObject {
  Q_OBJECT
 private slots:
  void showsItsTextsAndFields();
  void exchangesTheCriteria_data();
  void exchangesTheCriteria();
};

void SearchDialogTest::showsItsTextsAndFields() {
  CSearchDlg dialog;
  QCOMPARE(dialog.windowTitle(), QString("Search"));
  QStringList labels;
  for (const QLabel* l : dialog.findChildren<QLabel*>()) labels << l->text();
  QCOMPARE(labels, QStringList({"Please specify here what to search ", "&Name:", "&ID:", "&Date:",
                                "&Text on the page:",
                                "A search string may contain \"*\" (match any number of chars) and \"?\" (match "
                                "any single char).  "}));
  // Each label leads to its field by its mnemonic.
  for (const char* name : {"edit1018", "edit1019", "edit1020", "edit1021"}) QVERIFY(dialog.findChild<QLineEdit*>(name));
  const auto labelList = dialog.findChildren<QLabel*>();
  QCOMPARE(labelList[1]->buddy(), dialog.findChild<QLineEdit*>("edit1018"));
  QCOMPARE(labelList[2]->buddy(), dialog.findChild<QLineEdit*>("edit1019"));
  QCOMPARE(labelList[3]->buddy(), dialog.findChild<QLineEdit*>("edit1020"));
  QCOMPARE(labelList[4]->buddy(), dialog.findChild<QLineEdit*>("edit1021"));
  auto* ok = dialog.findChild<QPushButton*>("button1");
  QVERIFY(ok && ok->isDefault());
  QCOMPARE(dialog.findChild<QPushButton*>("button2")->text(), QString("Cancel"));
  const pelmora::search::DialogUnits du(&dialog);
  QCOMPARE(dialog.size(), QSize(du.X(279), du.Y(173)));
  // Every control lies inside the dialog; the fields are stacked in order.
  for (const QWidget* w : dialog.findChildren<QWidget*>())
    QVERIFY2(dialog.rect().contains(w->geometry()), qPrintable(w->objectName()));
  QVERIFY(dialog.findChild<QLineEdit*>("edit1018")->y() < dialog.findChild<QLineEdit*>("edit1019")->y());
  QVERIFY(dialog.findChild<QLineEdit*>("edit1019")->y() < dialog.findChild<QLineEdit*>("edit1020")->y());
  QVERIFY(dialog.findChild<QLineEdit*>("edit1020")->y() < dialog.findChild<QLineEdit*>("edit1021")->y());
  // No two controls overlap.
  const auto widgets = dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (const QWidget* a : widgets)
    for (const QWidget* b : widgets)
      QVERIFY2(a == b || !a->geometry().intersects(b->geometry()),
               qPrintable(a->objectName() + " / " + b->objectName()));
}

// The button and the typed name are the input; the other three columns are the criteria expected
// afterwards.
void SearchDialogTest::exchangesTheCriteria_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("typedName");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("id");
  QTest::addColumn<QString>("date");
  // The fields start with "smith", "12" and "2001"; the name field is retyped.
  QTest::newRow("OK keeps the texts as typed") << "OK" << " SMI*th? " << " SMI*th? " << "12" << "2001";
  QTest::newRow("OK with an emptied field") << "OK" << "" << "" << "12" << "2001";
  // "jones" is typed but never stored, so the "smith" set before the run must come back.
  QTest::newRow("Cancel keeps the old texts") << "Cancel" << "jones" << "smith" << "12" << "2001";
}

void SearchDialogTest::exchangesTheCriteria() {
  QFETCH(QString, button);
  QFETCH(QString, typedName);
  CSearchDlg dialog;
  dialog.SetCriteria({"smith", "12", "2001", "occlusion"});
  bool nameHadFocus = false;
  QString shownId;
  WhenModal<CSearchDlg>(&dialog, [&](CSearchDlg* d) {
    // The focus arrives with the window's activation, which a busy machine delays.
    auto* name = d->findChild<QLineEdit*>("edit1018");
    nameHadFocus = QTest::qWaitFor([name] { return QApplication::focusWidget() == name; }, kLongWaitMs);
    shownId = d->findChild<QLineEdit*>("edit1019")->text();
    Type(d, "edit1018", typedName);
    ClickButton(d, button);
  });
  const int result = dialog.exec();
  QCOMPARE(result, button == "OK" ? int(QDialog::Accepted) : int(QDialog::Rejected));
  QVERIFY(nameHadFocus);
  QCOMPARE(shownId, QString("12"));
  QTEST(dialog.Criteria().name, "name");
  QTEST(dialog.Criteria().id, "id");
  QTEST(dialog.Criteria().date, "date");
  QCOMPARE(dialog.Criteria().text, QString("occlusion"));
}

// Provides main() with the QApplication that the dialog needs.
QTEST_MAIN(SearchDialogTest)
#include "search_dialog_test.moc"
