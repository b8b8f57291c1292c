// SPDX-License-Identifier: Apache-2.0
// The Options dialog and the About box.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "dialogs/about_box.h"
#include "dialogs/options_dialog.h"

// The slots call OnInitDialog and OnOK or click child buttons directly, so no dialog is shown and
// no event loop has to run. Child buttons are found by object name, which holds the control's
// number.
class DialogsTest : public QObject {
  Q_OBJECT
 private slots:
  void optionsShowsTheValues_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("colors");
    QTest::addColumn<int>("documents");
    QTest::addColumn<QString>("zoomText");
    QTest::addColumn<QString>("colorText");
    QTest::addColumn<QString>("documentText");
    QTest::newRow("defaults") << 0 << 1 << 1 << "Zoom 100%" << "Color" << "Multiple";
    QTest::newRow("others") << 3 << 0 << 0 << "Fit to height" << "Black&White" << "Single";
    // The lists have four, two and two entries, so 4 and 5 lie past the end and -1 before the
    // start; all three must leave their list without a selection.
    QTest::newRow("values without an entry") << 4 << 5 << -1 << "" << "" << "";
  }
  void optionsShowsTheValues() {
    QFETCH(int, zoom);
    QFETCH(int, colors);
    QFETCH(int, documents);
    QFETCH(QString, zoomText);
    QFETCH(QString, colorText);
    QFETCH(QString, documentText);
    COptionsDialog d;
    // Values is filled in the order of its fields: archive, images, zoom, colors, documents.
    d.values = {"/home/u/Pelmora/Archive", "", zoom, colors, documents};
    d.OnInitDialog();
    QCOMPARE(d.windowTitle(), QString("Options"));
    QCOMPARE(d.archiveEdit->text(), QString("/home/u/Pelmora/Archive"));
    QCOMPARE(d.imagesEdit->text(), QString());
    QCOMPARE(d.zoomList->currentText(), zoomText);
    QCOMPARE(d.colorList->currentText(), colorText);
    QCOMPARE(d.documentList->currentText(), documentText);
    // OK without a change: the same values, -1 for a list without a selection.
    d.OnOK();
    // An empty expected text marks a value without an entry, which comes back as -1 instead of the
    // number put in.
    QCOMPARE(d.values.zoom, zoomText.isEmpty() ? -1 : zoom);
    QCOMPARE(d.values.colors, colorText.isEmpty() ? -1 : colors);
    QCOMPARE(d.values.documents, documentText.isEmpty() ? -1 : documents);
    QCOMPARE(d.values.archive, QString("/home/u/Pelmora/Archive"));
  }

  void optionsEntries() {
    COptionsDialog d;
    auto texts = [](QComboBox* c) {
      QStringList t;
      for (int i = 0; i < c->count(); ++i) t.append(c->itemText(i));
      return t;
    };
    // The order matters as much as the wording: the stored value is the index, so "Fit to height"
    // must stay at 3.
    QCOMPARE(texts(d.zoomList), (QStringList{"Zoom 100%", "Fit to window", "Fit to width", "Fit to height"}));
    QCOMPARE(texts(d.colorList), (QStringList{"Black&White", "Color"}));
    QCOMPARE(texts(d.documentList), (QStringList{"Single", "Multiple"}));
    QCOMPARE(d.archiveBrowse->text(), QString(">>"));
    QVERIFY(d.findChild<QPushButton*>("1")->isDefault());
    QStringList labels;
    for (QLabel* l : d.findChildren<QLabel*>()) labels.append(l->text());
    // text() keeps the ampersand that marks the shortcut letter, so it belongs in the expected
    // label.
    QVERIFY(labels.contains("Path to &archive (where Patient Data is located):"));
    QVERIFY(labels.contains("Number of Documents allowed open:"));
  }

  // ">>": the browser starts at the edit's folder; a choice replaces the
  // text, Cancel leaves it.
  void browseButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("result");
    // Button 1014 belongs to the archive edit and 1016 to the save folder edit. An empty answer
    // stands for Cancel.
    QTest::newRow("archive chosen") << "1014" << "/old/archive" << "/new/archive" << "/new/archive";
    QTest::newRow("archive cancelled") << "1014" << "/old/archive" << "" << "/old/archive";
    QTest::newRow("save folder, empty edit") << "1016" << "" << "/pictures" << "/pictures";
  }
  void browseButtons() {
    QFETCH(QString, button);
    QFETCH(QString, text);
    QFETCH(QString, answer);
    QFETCH(QString, result);
    COptionsDialog d;
    QLineEdit* edit = button == "1014" ? d.archiveEdit : d.imagesEdit;
    edit->setText(text);
    QString title, start;
    // Replaces the real folder browser, which would wait for a user. A wrong owner returns a text
    // that lands in the edit and fails the last comparison.
    d.browseFolder = [&](QWidget* owner, const QString& t, const QString& s) {
      if (owner != &d) return QString("wrong owner");
      title = t;
      start = s;
      return answer;
    };
    // click() runs the connected handler before it returns, so title and start are already filled
    // on the next line.
    d.findChild<QPushButton*>(button)->click();
    QCOMPARE(title, QString("Browse"));
    QCOMPARE(start, text);  // empty: no preselection
    QCOMPARE(edit->text(), result);
  }

  void aboutBox() {
    CAboutBox box;
    QCOMPARE(box.windowTitle(), QString("About Pelmora"));
    // Holds only when the test is built with PELMORA_VERSION_COMMAS defined as this version;
    // without the macro the label reads "Version Unavailable".
    QCOMPARE(box.versionLabel->text(), QString("Version 1, 7, 0, 0"));
    QCOMPARE(VersionLine(nullptr), QString("Version Unavailable"));
    QCOMPARE(VersionLine(""), QString("Version Unavailable"));
    QVERIFY(box.findChild<QPushButton*>("1")->isDefault());
  }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
