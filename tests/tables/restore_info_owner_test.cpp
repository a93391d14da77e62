// The owner of a record: it gives the record back to the heap exactly once,
// closes the record's file, and lets go of nothing it no longer holds.
#include <utility>

#include "platform/testing/fault_dos.h"
#include "table_fixture.h"

namespace ravex::tables::testing {
namespace {

using platform::testing::DosOp;

constexpr const char* kPath = "C:\\T.TBL";

class OwnerTest : public TablesTest {
 protected:
  // A record of three blocks whose file is open, as capture hands it over.
  RestoreInfoPtr OpenRecord(const std::string& file) {
    WriteDosFile(file, Bytes(64, 0x90));
    RestoreInfoPtr info = MakeRestoreInfo(rt, SampleRecord(file, 3, 40, 1));
    EXPECT_TRUE(info);
    if (info) {
      EXPECT_EQ(0, support::OpenForRead(rt, file, info->handle));
    }
    return info;
  }
  // True while DOS still has handle open (the probe closes it).
  bool StillOpen(int16_t handle) { return rt.dos().Close(handle) == platform::kErrNone; }
};

TEST_F(OwnerTest, TheRecordGoesBackOnceWithItsFile) {
  // Something else stays on the heap, so that a second release would show.
  const RestoreInfoPtr other = MakeRestoreInfo(rt, SampleRecord("C:\\O.COM", 1, 10, 2));
  const uint64_t base = rt.heap().InUse();
  int closes = 0;
  int16_t handle = support::kNoHandle;
  {
    RestoreInfoPtr info = OpenRecord("C:\\A.COM");
    closes = tm.faults().Calls(DosOp::kClose);
    handle = info->handle;
    EXPECT_GT(rt.heap().InUse(), base);
    info.Reset();
    EXPECT_EQ(base, rt.heap().InUse());
    EXPECT_FALSE(info);
  }  // the reset owner ends holding nothing
  EXPECT_EQ(base, rt.heap().InUse());
  EXPECT_EQ(closes + 1, tm.faults().Calls(DosOp::kClose));
  EXPECT_FALSE(StillOpen(handle));
  EXPECT_STREQ("C:\\O.COM", other->name);
}

TEST_F(OwnerTest, AMovedFromOwnerReleasesNothing) {
  const uint64_t base = rt.heap().InUse();
  RestoreInfoPtr first = MakeRestoreInfo(rt, SampleRecord("C:\\A.COM", 2, 30, 3));
  const uint64_t oneRecord = rt.heap().InUse() - base;
  RestoreInfo* const held = first.Get();

  RestoreInfoPtr second(std::move(first));
  EXPECT_FALSE(first);
  EXPECT_EQ(held, second.Get());
  first.Reset();
  EXPECT_EQ(base + oneRecord, rt.heap().InUse());

  // Taking another's record gives back the one held before, and only it.
  RestoreInfoPtr third = MakeRestoreInfo(rt, SampleRecord("C:\\LONGER.COM", 4, 100, 4));
  third = std::move(second);
  EXPECT_FALSE(second);
  EXPECT_EQ(held, third.Get());
  EXPECT_STREQ("C:\\A.COM", third->name);
  EXPECT_EQ(base + oneRecord, rt.heap().InUse());
  second.Reset();
  third.Reset();
  EXPECT_EQ(base, rt.heap().InUse());
}

TEST_F(OwnerTest, AnEmptyOwnerIsSafe) {
  const uint64_t base = rt.heap().InUse();
  const int closes = tm.faults().Calls(DosOp::kClose);
  {
    RestoreInfoPtr none;
    EXPECT_TRUE(none == nullptr);
    none.Reset();
    RestoreInfoPtr null(rt, nullptr);
    none = std::move(null);
    EXPECT_FALSE(none);
  }
  rt.heap().SetLimit(base);
  const RestoreInfoPtr refused = AllocateRestoreInfo(rt);
  EXPECT_TRUE(refused == nullptr);
  EXPECT_EQ(base, rt.heap().InUse());
  EXPECT_EQ(closes, tm.faults().Calls(DosOp::kClose));
  EXPECT_TRUE(shown.empty());
}

// Owners end in the reverse order of their making: the second close is made
// to fail, and it is the first record's file that stays open.
TEST_F(OwnerTest, TwoOwnersEndLastFirst) {
  int16_t early = support::kNoHandle;
  int16_t late = support::kNoHandle;
  {
    const RestoreInfoPtr a = OpenRecord("C:\\A.COM");
    const RestoreInfoPtr b = OpenRecord("C:\\B.COM");
    early = a->handle;
    late = b->handle;
    tm.faults().Fail(DosOp::kClose, platform::kErrInvalidHandle, 1);
  }
  EXPECT_FALSE(StillOpen(late));
  EXPECT_TRUE(StillOpen(early));
}

// A reader handed an owner that still holds a record gives that record back
// before it takes memory for the next, so a loop over a table needs room for
// one record at a time.
TEST_F(OwnerTest, ReadingIntoAFullOwnerReleasesFirst) {
  const TestRecord same = SampleRecord("C:\\A.COM", 3, 500, 5);
  ASSERT_TRUE(WriteTable(kPath, {same, same, same}));
  TableContext ctx;
  ASSERT_EQ(0, OpenTable(rt, kPath, ctx));
  RestoreInfoPtr info;
  ASSERT_EQ(0, ReadTableRecord(rt, ctx, info));
  rt.heap().SetLimit(rt.heap().InUse());
  EXPECT_EQ(0, ReadTableRecord(rt, ctx, info));
  EXPECT_EQ(0, ReadTableRecord(rt, ctx, info));
  EXPECT_STREQ("C:\\A.COM", info->name);
  EXPECT_EQ(1, ReadTableRecord(rt, ctx, info));
  EXPECT_FALSE(info);
  EXPECT_TRUE(shown.empty());
  rt.heap().SetLimit(std::nullopt);
  CloseTable(rt, ctx);
}

}  // namespace
}  // namespace ravex::tables::testing
