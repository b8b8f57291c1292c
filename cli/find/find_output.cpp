#include "find_output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pelmora {

QString EscapeField(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == '\\') {
      out += QLatin1String("\\\\");
    } else if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)) {
      out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
    } else {
      out += c;
    }
  }
  return out;
}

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
    array.append(QJsonObject{{"file", r.file}, {"name", r.name}, {"id", r.id}, {"date", r.date}});
  }
  return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

}  // namespace pelmora
