// The plan of the main method, step by step, for records pinned down by hand
// as capture makes them (and a few capture never makes).
#include "restore/plan.h"

#include <gtest/gtest.h>

#include <cstring>

#include "restore/engine.h"
#include "restore_fixture.h"

namespace ravex::restore {

void PrintTo(const PlanStep& s, std::ostream* os) {
  *os << "{" << s.kind << "," << s.block << "," << s.source << "," << s.length << "}";
}

namespace testing {
namespace {

using Steps = std::vector<PlanStep>;

class PlanTest : public RestoreFixture {
 protected:
  // The plan for the record against infected; -1, 0 or the steps.
  int16_t PlanFor(const tables::RestoreInfo& info, const Bytes& infected, Steps& steps) {
    const std::string path = Put("I.COM", infected);
    int16_t h = support::kNoHandle;
    EXPECT_EQ(0, support::OpenForRead(rt, path, h));
    Plan plan{};
    const int16_t n = BuildPlan(rt, plan, info, h);
    support::CloseFile(rt, h);
    steps.assign(plan.begin(), plan.begin() + std::max<int16_t>(n, 0));
    return n;
  }

  // A 1000-byte file starting E9 FD 01 (entry 512) as capture records it:
  // head, anchor, entry code, anchor.
  const Bytes clean = Com(1000, 512, 5);
  tables::RestoreInfo* captured =
      Record(clean, {{0, 0, 32, 32}, {32, 0, 480, 10}, {512, 0, 20, 20}, {532, 0, 468, 10}});
};

TEST_F(PlanTest, StepsForInfectedCopies) {
  Bytes noFirstAnchor = clean;
  noFirstAnchor[35] ^= 1;
  // The sample of the first anchor (offset 32) also stands 5 bytes into the
  // file; with a lead of 7 that would start its region before the file.
  tables::RestoreInfo* leadBefore = Record(clean, {{0, 0, 12, 12}, {19, 7, 988, 10}});
  Bytes earlySample = clean;
  std::memcpy(earlySample.data() + 5, clean.data() + 19, 10);
  const struct {
    const char* what;
    const tables::RestoreInfo* info;
    Bytes infected;
    Steps steps;
  } cases[] = {
      {"equal to the clean file",
       captured,
       clean,
       {{1, 0, 0, 32}, {2, 1, 32, 480}, {1, 2, 0, 20}, {2, 3, 532, 468}}},
      {"1000 bytes in front",
       captured,
       Prepend(clean, 1000, 6),
       {{1, 0, 0, 32}, {2, 1, 1032, 480}, {1, 2, 0, 20}, {2, 3, 1532, 468}}},
      {"an anchor found nowhere",
       captured,
       noFirstAnchor,
       {{1, 0, 0, 32}, {3, -1, 32, 480}, {1, 2, 0, 20}, {2, 3, 532, 468}}},
      {"a region cut by the end of the infected file",
       captured,
       Slice(clean, 0, 1000),
       {{1, 0, 0, 32}, {2, 1, 32, 480}, {1, 2, 0, 20}, {2, 3, 532, 468}}},
      {"an anchor whose region would start before the file",
       leadBefore,
       earlySample,
       {{1, 0, 0, 12}, {3, -1, 12, 988}}},
      {"the first of two occurrences",
       captured,
       Concat({Slice(clean, 0, 600), clean}),
       {{1, 0, 0, 32}, {2, 1, 32, 480}, {1, 2, 0, 20}, {2, 3, 532, 468}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Steps steps;
    EXPECT_EQ(static_cast<int16_t>(c.steps.size()), PlanFor(*c.info, c.infected, steps));
    EXPECT_EQ(c.steps, steps);
  }
}

TEST_F(PlanTest, AnchorRegionCutAtTheInfectedEnd) {
  // The second anchor's sample is still there, but the file ends 168 bytes
  // into its region: the region is cut, and what follows would have to come
  // from beyond the end.
  Steps steps;
  EXPECT_EQ(0, PlanFor(*captured, Slice(clean, 0, 700), steps));

  // Behind a virus the same region fits whole.
  EXPECT_EQ(4, PlanFor(*captured, Concat({clean, Random(300, 7)}), steps));
}

TEST_F(PlanTest, NoPlanForRecordsThatDescribeNone) {
  Bytes big = Random(2000, 8);
  const struct {
    const char* what;
    tables::RestoreInfo* info;
  } cases[] = {
      // Ten blocks that leave a stretch before and after each: 21 steps.
      {"more than 20 steps", Record(big, {{100, 0, 10, 10},
                                          {200, 0, 10, 10},
                                          {300, 0, 10, 10},
                                          {400, 0, 10, 10},
                                          {500, 0, 10, 10},
                                          {600, 0, 10, 10},
                                          {700, 0, 10, 10},
                                          {800, 0, 10, 10},
                                          {900, 0, 10, 10},
                                          {1000, 0, 10, 10}})},
      {"an empty verbatim block", Record(big, {{0, 0, 0, 0}})},
      {"an anchor with a negative span", Record(big, {{0, 0, 32, 32}, {32, 0, -5, 10}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Steps steps;
    EXPECT_EQ(0, PlanFor(*c.info, big, steps));
    EXPECT_EQ(kNoPlan, RestoreFile(ui, "C:\\I.CBF", "C:\\I.COM", *c.info));
    EXPECT_FALSE(Exists("I.CBF"));
  }
}

TEST_F(PlanTest, WhatAPlanWritesBeyondTheCleanLengthIsCutOff) {
  // A block longer than the record's file: the sums cover the first 1500
  // bytes only, so the 500 beyond them must not stay in a restored file.
  const Bytes big = Random(2000, 9);
  const Bytes head = Slice(big, 0, 1500);
  tables::RestoreInfo* info = Record(big, {{0, 0, 2000, 2000}});
  const analysis::FileSums sums = analysis::SumsOf(head);
  info->fileLength = 1500;
  info->wholeSum = sums.whole;
  info->wordSum = sums.word;
  info->indexedSum = sums.indexed;
  Steps steps;
  EXPECT_EQ(1, PlanFor(*info, big, steps));
  EXPECT_EQ(kRestored, RestoreFile(ui, "C:\\I.CBF", "C:\\I.COM", *info));
  EXPECT_EQ(head, Get("I.CBF"));
}

TEST_F(PlanTest, ARecordWithoutBlocksCopiesTheFileAsItIs) {
  tables::RestoreInfo* none = Record(clean, {});
  Steps steps;
  EXPECT_EQ(1, PlanFor(*none, clean, steps));
  EXPECT_EQ((Steps{{3, -1, 0, 1000}}), steps);
  EXPECT_EQ(kRestored, RestoreFile(ui, "C:\\I.CBF", "C:\\I.COM", *none));
  EXPECT_EQ(clean, Get("I.CBF"));
}

}  // namespace
}  // namespace testing
}  // namespace ravex::restore
