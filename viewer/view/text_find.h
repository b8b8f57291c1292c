// SPDX-License-Identifier: Apache-2.0
// Finding a query in a page's text as a reader expects: case-insensitive,
// across the texts of the page in reading order, with any run of blanks in
// the query matching any run of blanks or line breaks of the page (the gaps
// between texts are spaces of varying count).
#pragma once
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace textfind {

// Characters [begin, end) of the reading text.
struct Match {
  uint32_t begin = 0, end = 0;
  bool operator==(const Match&) const = default;
};

// Every match of query in reading, left to right, not overlapping. A query
// of blanks only matches nothing.
std::vector<Match> FindAll(const std::u32string& reading, const QString& query);

// The match to show after current when stepping forwards (direction > 0) or
// backwards through count matches, wrapping around; -1 without matches.
int Step(int current, int count, int direction);

}  // namespace textfind
