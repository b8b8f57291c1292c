// SPDX-License-Identifier: Apache-2.0
// The viewer in German: run with LANG=de_DE.UTF-8 (see CMakeLists.txt), the
// system's locale chooses the German translation of the program and Qt's.
#include <QDialogButtonBox>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "app/pelmora_app.h"
#include "app/translations.h"

namespace {

class TestApp : public CPelmoraApp {
 public:
  TestApp() : CPelmoraApp([](uint8_t*, const uint8_t*, uint32_t, int) -> int16_t { return 0; }) {}
  void RegisterWithDesktop() override {}
};

}  // namespace

class TranslationTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    QCOMPARE(QLocale::system().language(), QLocale::German);
    QVERIFY(InstallTranslations(*QCoreApplication::instance(), QLocale::system()));
  }

  void menusAndStatusBarInGerman() {
    TestApp app;
    QVERIFY(app.InitInstance({}));
    QStringList titles;
    for (QAction* a : app.MainFrame()->menuBar()->actions()) titles << a->text();
    QCOMPARE(titles, QStringList({"&Datei", "&Ansicht", "&Hilfe"}));
    const QList<QAction*> file = app.MainFrame()->menuBar()->actions().first()->menu()->actions();
    QCOMPARE(file.first()->text(), QString::fromUtf8("Ö&ffnen..."));
    QCOMPARE(file.first()->statusTip(), QString::fromUtf8("Ein vorhandenes Dokument öffnen"));
    app.ExitInstance();
  }

  // Qt's own texts come from its translation.
  void qtDialogsInGerman() {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QString("Abbrechen"));
  }
};

QTEST_MAIN(TranslationTest)
#include "translation_test.moc"
