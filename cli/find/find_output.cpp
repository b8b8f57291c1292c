#include "find_output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "archive/local_name.h"
#include "cli/common/fields.h"

namespace pelmora {

using cli::EscapeField;

namespace {

// A name for JSON: bytes that are not UTF-8 as "\xHH", all else as it is.
QString JsonName(const QString& name) {
  QString out;
  for (const QChar c : name) {
    const int byte = RawNameByte(c.unicode());
    out += byte < 0 ? QString(c) : QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
  }
  return out;
}

}  // namespace

QByteArray FormatRows(const std::vector<ResultRow>& rows) {
  QByteArray out;
  for (const ResultRow& r : rows) {
    const QString line = EscapeField(r.file) + QLatin1Char('\t') + EscapeField(r.name) + QLatin1Char('\t') +
                         EscapeField(r.id) + QLatin1Char('\t') + EscapeField(r.date) + QLatin1Char('\n');
    out += line.toUtf8();
  }
  return out;
}

QByteArray FormatRowsJson(const std::vector<ResultRow>& rows) {
  QJsonArray array;
  for (const ResultRow& r : rows) {
    array.append(QJsonObject{{"file", JsonName(r.file)}, {"name", r.name}, {"id", r.id}, {"date", r.date}});
  }
  return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

}  // namespace pelmora
