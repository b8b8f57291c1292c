// SPDX-License-Identifier: Apache-2.0
#include "archive/wildcard.h"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

TEST(PreparePatternTest, LowerCasesAndWrapsInStars) {
  const struct {
    QString criterion, pattern;
  } cases[] = {
      {"", ""},
      {"Smith", "*smith*"},
      {"*smith", "*smith*"},
      {"smith*", "*smith*"},
      {"*", "*"},
      {"?", "*?*"},
      {" Smith ", "* smith *"},        // blanks stay and must match
      {"**a??", "**a??*"},             // runs of '*' and '?' stay as typed
      {QString::fromUtf8("MÜLLER"), QString::fromUtf8("*müller*")},  // Unicode lower-casing
      {QString("ab") + QChar(0) + "cd", "*ab*"},                     // a criterion ends at U+0000
  };
  for (const auto& c : cases) EXPECT_EQ(PreparePattern(c.criterion), c.pattern) << c.criterion.toStdString();
}

TEST(WildcardMatchTest, MatchesByStarAndQuestionMark) {
  const struct {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"anything", "", true},  // an empty pattern matches every text
      {"", "", true},
      {"", "*", true},
      {"", "*?*", true},       // '?' after '*' is absorbed: also an empty text
      {"abc", "abc", true},    // no '*': the whole text must match
      {"abcd", "abc", false},
      {"ab", "abc", false},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"a", "a?", false},      // '?' before the text end demands a character
      {"ab", "a*?b", true},    // absorbed: behaves like a*b
      {"axyb", "a*?b", true},
      {"mithers", "*?mith*", true},
      {"smith", "*s?ith*", true},
      {"sxith", "*s?ith*", true},
      {"sith", "*s?ith*", false},
      {"aXbXc", "a*b*c", true},
      {"abcbc", "*bc", true},  // the last occurrence counts when the pattern ends
      {"abcbd", "*bc", false},
      {"ab", "a**b", true},
      {"ab", "*a*b*c*", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WildcardMatch(QString(c.text), QString(c.pattern)), c.match)
        << "text '" << c.text << "' pattern '" << c.pattern << "'";
  }
}

TEST(WildcardMatchTest, ManyStarRunsOnALongTextStillEnd) {
  // Tried naively, every way of placing 15 star runs over 29 characters is
  // visited; known failures are not tried again.
  const QString text(29, QLatin1Char('a'));
  QString pattern;
  for (int i = 0; i < 15; ++i) pattern += "*a";
  EXPECT_FALSE(WildcardMatch(text, pattern + "*b"));
  EXPECT_TRUE(WildcardMatch(text, pattern + "*"));
}

TEST(WildcardMatchTest, QuestionMarkIsOneCodePoint) {
  // U+1F600 takes two UTF-16 units but is one character.
  const QString text = QString::fromUtf8("a\xF0\x9F\x98\x80" "b");
  EXPECT_TRUE(WildcardMatch(text, QString("a?b")));
  EXPECT_FALSE(WildcardMatch(text, QString("a??b")));
}

// Plain runs between '*' runs take the shortcut, which must answer as the
// general matcher does; the other forms are shown not to be plain.
TEST(WildcardMatchTest, ShortcutAnswersAsTheGeneralMatcher) {
  const struct {
    const char* text;
    const char* pattern;
    bool plain;
  } cases[] = {
      {"aaab", "*aab*", true},  // a false start inside a repeated prefix
      {"aab", "*aaab*", true},  // the run longer than the text
      {"aabab", "*abab*", true},
      {"john smith", "*smith*", true},  // at the very end
      {"smith", "*smith*", true},       // the whole text
      {"", "*a*", true},
      {"", "*", true},
      {"abc", "**", true},
      {"abc", "abc", true},  // anchored at both ends
      {"abcd", "abc", true},
      {"abcbc", "*bc", true},  // anchored at one end
      {"abcbd", "*bc", true},
      {"abc", "ab*", true},
      {"xabc", "ab**", true},
      {"abc", "*a?c*", false},
      {"abc", "*a*c*", false},
      {"abc", "*?*", false},
  };
  for (const auto& c : cases) {
    const std::u32string text = ToCodePoints(QString(c.text)), pattern = ToCodePoints(QString(c.pattern));
    EXPECT_EQ(PlainRunOf(pattern).plain, c.plain) << c.pattern;
    EXPECT_EQ(WildcardMatch(text, pattern), GeneralWildcardMatch(text, pattern))
        << "text '" << c.text << "' pattern '" << c.pattern << "'";
  }
  const PlainRun stars = PlainRunOf(U"**");
  EXPECT_TRUE(stars.plain && stars.starAtStart && stars.starAtEnd && stars.run.empty());
  const PlainRun run = PlainRunOf(U"*ab");
  EXPECT_TRUE(run.plain && run.starAtStart && !run.starAtEnd && run.run == U"ab");
}

}  // namespace
}  // namespace pelmora
