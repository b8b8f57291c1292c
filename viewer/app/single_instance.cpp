// SPDX-License-Identifier: Apache-2.0
#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <memory>

#include "archive/local_name.h"

namespace {

// The message: each path in its file system bytes followed by a NUL, and one
// more NUL at the end. The answer is kTaken.
constexpr char kTaken[] = "taken\n";
constexpr qsizetype kMaxMessage = 4 << 20;

}  // namespace

QString InstanceSocketPath(const QString& settingsFile) {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (runtime.isEmpty()) return {};
  const QByteArray key = QCryptographicHash::hash(settingsFile.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
  return runtime + QStringLiteral("/pelmora-") + QString::fromLatin1(key) + QStringLiteral(".socket");
}

bool HandOverToRunningInstance(const QString& socketPath, const QStringList& files, int timeoutMs) {
  if (socketPath.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (!socket.waitForConnected(std::min(timeoutMs, 2000))) return false;
  QByteArray message;
  for (const QString& file : files) {
    if (file.isEmpty()) continue;
    message += pelmora::EncodeLocalName(file);
    message += '\0';
  }
  message += '\0';
  socket.write(message);
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  QByteArray answer;
  while (!answer.endsWith('\n') && socket.waitForReadyRead(timeoutMs)) answer += socket.readAll();
  return answer == kTaken;
}

CInstanceServer::CInstanceServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &CInstanceServer::Accept);
}

CInstanceServer::~CInstanceServer() = default;

bool CInstanceServer::Listen(const QString& socketPath) {
  if (socketPath.isEmpty()) return false;
  // Another viewer answers there: it keeps the socket. (Listening with
  // access options puts a new socket in place of any file at the path.)
  QLocalSocket probe;
  probe.connectToServer(socketPath);
  if (probe.waitForConnected(500)) return false;
  // A socket file that no viewer answers on was left by one that ended.
  QLocalServer::removeServer(socketPath);
  return server_->listen(socketPath);
}

void CInstanceServer::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] { Read(socket, *buffer); });
    if (socket->bytesAvailable()) Read(socket, *buffer);
  }
}

void CInstanceServer::Read(QLocalSocket* socket, QByteArray& buffer) {
  buffer += socket->readAll();
  if (buffer.size() > kMaxMessage) {
    socket->abort();
    return;
  }
  // Complete once an empty record ends the list.
  QStringList files;
  qsizetype start = 0;
  for (;;) {
    const qsizetype end = buffer.indexOf('\0', start);
    if (end < 0) return;  // more to come
    if (end == start) break;
    files << pelmora::DecodeLocalName(std::string_view(buffer.constData() + start, size_t(end - start)));
    start = end + 1;
  }
  buffer.clear();
  socket->write(kTaken);
  socket->flush();
  emit filesHandedOver(files);
}
