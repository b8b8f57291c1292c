// SPDX-License-Identifier: Apache-2.0
// The hand-over of a second start's reports to the running viewer.
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

#include "app/single_instance.h"
#include "archive/local_name.h"

class SingleInstanceTest : public QObject {
  Q_OBJECT

  // The second start runs in a thread of its own, as it would be a process
  // of its own; the running viewer's event loop is this thread's.
  static bool HandOverFromElsewhere(const QString& socket, const QStringList& files, QSignalSpy& spy,
                                    int expectedSignals) {
    std::atomic<int> result{-1};
    std::thread second([&] { result = HandOverToRunningInstance(socket, files, 5000) ? 1 : 0; });
    const QDeadlineTimer deadline(10000);
    while (result < 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    second.join();
    return result == 1 && spy.count() == expectedSignals;
  }

 private slots:
  void filesArriveWithTheirBytes() {
    QTemporaryDir dir;
    const QString socket = dir.filePath("viewer.socket");
    CInstanceServer server;
    QVERIFY(server.Listen(socket));
    QSignalSpy spy(&server, &CInstanceServer::filesHandedOver);
    const QStringList files = {"/reports/a b.kxr", pelmora::DecodeLocalName("/reports/caf\xe9.kxr"),
                               QString::fromUtf8("/reports/\xc3\xa9t\xc3\xa9.kxr")};
    QVERIFY(HandOverFromElsewhere(socket, files, spy, 1));
    QCOMPARE(spy.at(0).at(0).toStringList(), files);
    // A start without reports only brings the viewer forward.
    QVERIFY(HandOverFromElsewhere(socket, {}, spy, 2));
    QCOMPARE(spy.at(1).at(0).toStringList(), QStringList());
  }

  void noViewerOrAStaleSocket() {
    QTemporaryDir dir;
    const QString socket = dir.filePath("viewer.socket");
    QVERIFY(!HandOverToRunningInstance(socket, {"/a.kxr"}, 1000));  // none listens
    {
      // A viewer that ended without removing its socket file.
      QLocalServer gone;
      gone.setSocketOptions(QLocalServer::UserAccessOption);
      QVERIFY(gone.listen(socket));
      gone.setParent(nullptr);
      QVERIFY(QFile::exists(socket));
      // Leave the file behind: close() would remove it.
      QFile::rename(socket, socket + ".kept");
      gone.close();
      QFile::rename(socket + ".kept", socket);
    }
    QVERIFY(!HandOverToRunningInstance(socket, {"/a.kxr"}, 1000));
    CInstanceServer first;
    QVERIFY(first.Listen(socket));  // the stale file is replaced
    CInstanceServer second;
    QVERIFY(!second.Listen(socket));  // the first one listens: not taken over
  }

  void socketPerSettingsFile() {
    const QString a = InstanceSocketPath("/home/a/.config/Holvard/Pelmora.conf");
    QVERIFY(a.endsWith(".socket"));
    QCOMPARE(InstanceSocketPath("/home/a/.config/Holvard/Pelmora.conf"), a);
    QVERIFY(InstanceSocketPath("/home/b/.config/Holvard/Pelmora.conf") != a);
  }
};

QTEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
