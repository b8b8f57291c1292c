// SPDX-License-Identifier: Apache-2.0
#include "exchange/pacs/send_decision.h"

#include <gtest/gtest.h>

namespace pelmora::exchange {
namespace {

JournalEntry Row(JournalState state, int attempts = 1, const std::string& uid = "2.25.1") {
  JournalEntry e;
  e.size = 100;
  e.mtimeNs = 5;
  e.sha256 = "aa";
  e.identity.sopInstanceUid = uid;
  e.state = state;
  e.attempts = attempts;
  return e;
}

TEST(SendDecision, DoneByStampOrHashOnlyWhenTheRowIsDoneForTheVerificationInUse) {
  const FileStamp same{100, 5}, touched{100, 6};
  struct Case {
    JournalState state;
    VerifyMode mode;
    bool done;
  };
  for (const Case& c : {Case{JournalState::kVerified, VerifyMode::kFind, true},
                        Case{JournalState::kVerified, VerifyMode::kNone, true},
                        Case{JournalState::kSent, VerifyMode::kFind, false},
                        Case{JournalState::kSent, VerifyMode::kCommit, false},
                        Case{JournalState::kSent, VerifyMode::kNone, true},
                        Case{JournalState::kConverted, VerifyMode::kNone, false},
                        Case{JournalState::kFailed, VerifyMode::kFind, false}}) {
    SCOPED_TRACE(std::string(JournalStateName(c.state)) + " " + VerifyModeName(c.mode));
    const JournalEntry row = Row(c.state);
    EXPECT_EQ(DoneByStamp(&row, same, c.mode), c.done);
    EXPECT_FALSE(DoneByStamp(&row, touched, c.mode));
    EXPECT_EQ(DoneByHash(&row, "aa", c.mode), c.done);
    EXPECT_FALSE(DoneByHash(&row, "bb", c.mode));
  }
  EXPECT_FALSE(DoneByStamp(nullptr, same, VerifyMode::kFind));
  EXPECT_FALSE(DoneByHash(nullptr, "aa", VerifyMode::kFind));
}

TEST(SendDecision, AsksFirstWhenTheSameObjectMayHaveArrived) {
  ObjectIdentity same, other;
  same.sopInstanceUid = "2.25.1";
  other.sopInstanceUid = "2.25.2";
  struct Case {
    const char* name;
    std::optional<JournalEntry> row;
    const ObjectIdentity* identity;
    bool unknownDestination;
    VerifyMode mode;
    SendPlan plan;
  };
  const Case cases[] = {
      {"new report", std::nullopt, &same, false, VerifyMode::kFind, {}},
      {"new report, new journal", std::nullopt, &same, true, VerifyMode::kFind, {.askFirst = true}},
      {"new journal, nothing to ask with", std::nullopt, &same, true, VerifyMode::kNone, {}},
      {"stored, kill before verified", Row(JournalState::kSent, 2), &same, false, VerifyMode::kFind,
       {.askFirst = true, .attempts = 2, .state = JournalState::kSent}},
      {"converted, kill during store", Row(JournalState::kConverted, 1), &same, false, VerifyMode::kFind,
       {.askFirst = true, .attempts = 1}},
      {"converted, never tried", Row(JournalState::kConverted, 0), &same, false, VerifyMode::kFind, {}},
      {"failed before with another object", Row(JournalState::kFailed, 3), &other, false, VerifyMode::kFind, {}},
      {"verified, report changed", Row(JournalState::kVerified, 1), &other, false, VerifyMode::kFind,
       {.changed = true}},
      {"sent without verification, changed", Row(JournalState::kSent, 1), &other, false, VerifyMode::kNone,
       {.changed = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SendPlan p = PlanSend(c.row ? &*c.row : nullptr, *c.identity, c.unknownDestination, c.mode);
    EXPECT_EQ(p.askFirst, c.plan.askFirst);
    EXPECT_EQ(p.changed, c.plan.changed);
    EXPECT_EQ(p.attempts, c.plan.attempts);
    EXPECT_EQ(p.state, c.plan.state);
  }
}

}  // namespace
}  // namespace pelmora::exchange
