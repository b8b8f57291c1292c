// SPDX-License-Identifier: Apache-2.0
// One viewer per user and settings store: a second start hands the reports
// it was given to the viewer already running and ends, so that files opened
// together from a file manager (the desktop entry's %F) or one after the
// other share one process and its windows. The two meet on a local socket in
// the user's runtime folder, which only the user can reach.
#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// The socket of the viewer for the settings store settingsFile, in the
// user's runtime folder ($XDG_RUNTIME_DIR); empty when there is none.
QString InstanceSocketPath(const QString& settingsFile);

// Gives files (absolute paths; none: only to be shown) to the viewer
// listening at socketPath. True when it took them; false when none listens
// or it did not answer within timeoutMs.
bool HandOverToRunningInstance(const QString& socketPath, const QStringList& files, int timeoutMs = 10000);

// The listening side, in the first viewer.
class CInstanceServer : public QObject {
  Q_OBJECT
 public:
  explicit CInstanceServer(QObject* parent = nullptr);
  ~CInstanceServer() override;
  // Listens at socketPath; a socket left by a viewer that ended is replaced.
  // False when another viewer listens there or the socket cannot be made.
  bool Listen(const QString& socketPath);

 signals:
  void filesHandedOver(const QStringList& files);

 private:
  void Accept();
  void Read(QLocalSocket* socket, QByteArray& buffer);
  QLocalServer* server_;
};
