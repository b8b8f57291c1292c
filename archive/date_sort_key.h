// SPDX-License-Identifier: Apache-2.0
// The hidden sort key of an exam date, and exam-date ranges.
#pragma once
#include <QString>
#include <optional>

namespace pelmora {

// The key "YYYY MM DD HH NN" of a stored exam date "MM/DD/YYYY HH:NN AM|PM",
// with the hour on a 24-hour clock (12 AM is 00, 12 PM is 12), so that keys
// sort in time order as text. A date without a time gives "YYYY MM DD" alone,
// first in its day. The parts are taken from their character positions; an
// hour that is not 1 to 12 before AM or PM is kept as written.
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
