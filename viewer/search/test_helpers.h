// SPDX-License-Identifier: Apache-2.0
// Helpers of the search tests: acting on modal dialogs from inside their own
// event loops, and test archives in temporary folders.
#pragma once
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace pelmora::search::test {

// The limit of waits for a window's activation, focus or timers: a loaded
// machine may delay them by many seconds, and a wait ends as soon as its
// condition holds.
constexpr int kLongWaitMs = 60000;

// Calls action once, on the first modal dialog of type T that is up and for
// which ready() holds, from a polling timer (timers also fire inside the
// dialog's own event loop). The poll ends with context at the latest, so a
// dialog that never comes leaves nothing behind for later tests.
template <class T>
void WhenModal(QObject* context, std::function<void(T*)> action, std::function<bool(T*)> ready = {}) {
  auto* timer = new QTimer(context);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, action, ready] {
    T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!dialog || (ready && !ready(dialog))) return;
    timer->stop();
    timer->deleteLater();
    action(dialog);
  });
  timer->start();
}

// Clicks the push button with the given text inside dialog.
inline void ClickButton(QWidget* dialog, const QString& text) {
  for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
    if (b->text().remove('&') == text) {
      QTest::mouseClick(b, Qt::LeftButton);
      return;
    }
  }
  QFAIL(qPrintable("no button " + text));
}

// Replaces the text of a dialog's field by typing.
inline void Type(QWidget* dialog, const char* objectName, const QString& text) {
  auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(objectName));
  QVERIFY(edit);
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

}  // namespace pelmora::search::test
