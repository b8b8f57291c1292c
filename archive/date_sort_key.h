// The hidden sort key of an exam date, and exam-date ranges.
#pragma once
#include <QString>
#include <optional>

namespace pelmora {

// The key "YYYY MM DD HH NN" of a stored exam date "MM/DD/YYYY HH:NN AM|PM".
// Keys of well-formed dates sort chronologically as text, except that
// 12:xx AM keeps the hour 12 and 12:xx PM gives the hour 24. Texts of other
// forms give whatever the character positions hold; an empty date gives four
// blanks.
QString MakeDateSortKey(const QString& date);

// The date part "YYYY MM DD" of a range bound typed as MM/DD/YYYY or
// YYYY-MM-DD; nothing when the text is neither or names no calendar day.
std::optional<QString> ParseDateBound(const QString& text);

// Whether the date part of a sort key lies in the inclusive range; an absent
// bound is open. A key whose date part is not "YYYY MM DD" in digits lies in
// no range that has a bound.
bool DateKeyInRange(const QString& sortKey, const std::optional<QString>& from,
                    const std::optional<QString>& to);

}  // namespace pelmora
