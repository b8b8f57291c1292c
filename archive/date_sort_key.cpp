#include "archive/date_sort_key.h"

#include <QDate>
#include <QRegularExpression>

namespace pelmora {

namespace {

// At most k characters of d from index s; a negative s counts as 0, and an s
// at or past the end gives the empty text.
QString Sub(const QString& d, qsizetype s, qsizetype k) {
  if (s < 0) s = 0;
  if (s >= d.size()) return QString();
  return d.mid(s, k);
}

int DigitValue(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : 0; }

}  // namespace

QString MakeDateSortKey(const QString& d) {
  const QString year = Sub(d, 6, 4), month = Sub(d, 0, 2), day = Sub(d, 3, 2);
  const qsizetype e = d.indexOf(QLatin1Char(':'), 10);  // -1 also when d is shorter than 10
  const bool pm = e != -1 && Sub(d, e + 4, 2) == QLatin1String("PM");
  QString hour;
  if (!pm) {
    hour = Sub(d, e - 2, 2);
  } else {
    // e is at least 10, so both digits lie inside d.
    const int v = 10 * DigitValue(d[e - 2]) + DigitValue(d[e - 1]) + 12;
    hour = QString::number(v / 10) + QString::number(v % 10);
  }
  const QString minutes = Sub(d, e + 1, 2);
  const QChar blank = QLatin1Char(' ');
  return year + blank + month + blank + day + blank + hour + blank + minutes;
}

std::optional<QString> ParseDateBound(const QString& text) {
  static const QRegularExpression us(QStringLiteral("^([0-9]{2})/([0-9]{2})/([0-9]{4})\\z"));
  static const QRegularExpression iso(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})\\z"));
  int y = 0, m = 0, d = 0;
  if (const auto match = us.match(text); match.hasMatch()) {
    m = match.captured(1).toInt();
    d = match.captured(2).toInt();
    y = match.captured(3).toInt();
  } else if (const auto match = iso.match(text); match.hasMatch()) {
    y = match.captured(1).toInt();
    m = match.captured(2).toInt();
    d = match.captured(3).toInt();
  } else {
    return std::nullopt;
  }
  if (!QDate::isValid(y, m, d)) return std::nullopt;
  return QStringLiteral("%1 %2 %3")
      .arg(y, 4, 10, QLatin1Char('0'))
      .arg(m, 2, 10, QLatin1Char('0'))
      .arg(d, 2, 10, QLatin1Char('0'));
}

bool DateKeyInRange(const QString& sortKey, const std::optional<QString>& from,
                    const std::optional<QString>& to) {
  if (!from && !to) return true;
  static const QRegularExpression datePart(QStringLiteral("^[0-9]{4} [0-9]{2} [0-9]{2}"));
  if (!datePart.match(sortKey).hasMatch()) return false;
  const QString date = sortKey.left(10);
  return (!from || date >= *from) && (!to || date <= *to);
}

}  // namespace pelmora
