// The header unit in place, and what creating, finishing and refreshing a
// table do when DOS or the heap fail them.
#include <gtest/gtest.h>

#include <functional>

#include "platform/testing/fault_dos.h"
#include "table_fixture.h"

namespace ravex::tables::testing {
namespace {

using platform::testing::DosOp;

// The table path every test here writes to.
constexpr const char* kPath = "C:\\T.TBL";

// The record the header tests write; its 10-character name and three 50-byte blocks set the memory
// bound in ReadingARecordWithoutMemory.
TestRecord One() {
  return SampleRecord("C:\\ONE.COM", 3, 50, 11);
}

TEST_F(TablesTest, RefreshRewritesOnlyTheHeaderUnitInEitherVersion) {
  struct Case {
    const char* what;
    Bytes file;
    std::string_view text;
  };
  // The same refresh is checked on a version-01 and a version-02 file; the header text stays that
  // of the file.
  const std::vector<Case> cases = {
      {"version 01", TableFile01({One()}), kText01},
      {"version 02", TableFile02({One()}, 1), kText02},
  };
  for (const auto& c : cases) {
    WriteDosFile(kPath, c.file);
    // Hidden, read-only and archive are set, so the refresh must get past read-only and put all
    // three back.
    ASSERT_EQ(0, rt.dos().SetAttributes(kPath, platform::kAttrHidden | platform::kAttrReadOnly |
                                                   platform::kAttrArchive));
    // The stamp the refresh writes; after reading, openedTableStamp must show these values.
    rt.tableStamp = {0x4321, 0x10203040};
    ASSERT_EQ(0, RefreshTableHeader(rt, kPath)) << c.what;

    Bytes want = HeaderUnit(c.text, 0x4321, 0x10203040);
    // The header unit is the first 44 bytes; everything after it must come back byte for byte.
    want.insert(want.end(), c.file.begin() + 44, c.file.end());
    EXPECT_EQ(want, ReadDosFile(kPath)) << c.what;
    EXPECT_EQ(platform::kAttrHidden | platform::kAttrReadOnly | platform::kAttrArchive,
              support::GetAttributes(rt, kPath))
        << c.what;

    std::vector<TestRecord> got;
    // Result 1 with the record and no message shows that the rewritten header, with its new
    // checksum, is accepted.
    EXPECT_EQ(1, ReadTable(kPath, got)) << c.what;
    EXPECT_EQ(std::vector<TestRecord>{One()}, got) << c.what;
    EXPECT_EQ(0x4321, rt.openedTableStamp.state) << c.what;
    EXPECT_EQ(0x10203040u, rt.openedTableStamp.time) << c.what;
    EXPECT_TRUE(shown.empty()) << c.what;
  }
}

TEST_F(TablesTest, RefreshFailures) {
  struct Case {
    const char* what;
    DosOp op;
    int after;
    int16_t message;
  };
  // One failing DOS call per case, each with the one message it must show.
  const std::vector<Case> cases = {
      {"open", DosOp::kOpen, 0, support::kMsgOpenForModify},
      {"first seek", DosOp::kSeek, 0, support::kMsgSeek},
      {"read", DosOp::kRead, 0, support::kMsgRead},
      {"second seek", DosOp::kSeek, 1, support::kMsgSeek},
      {"write", DosOp::kWrite, 0, support::kMsgWrite},
  };
  const Bytes file = TableFile02({One()}, 1);
  for (const auto& c : cases) {
    WriteDosFile(kPath, file);
    // The file is made hidden, so the check below proves the attributes are put back even when the
    // refresh fails.
    ASSERT_EQ(0, support::SetHidden(rt, kPath));
    shown.clear();
    const uint64_t heap = rt.heap().InUse();
    // The third argument counts calls of op that pass before the failing one, so 1 fails the
    // second seek.
    tm.faults().Fail(c.op, platform::kErrAccessDenied, c.after);
    EXPECT_EQ(1, RefreshTableHeader(rt, kPath)) << c.what;
    // Cleared before the checks, so the reads below are not failed too.
    tm.faults().Clear();
    EXPECT_EQ(std::vector<int16_t>{c.message}, shown) << c.what;
    EXPECT_EQ(heap, rt.heap().InUse()) << c.what;
    EXPECT_EQ(1, support::IsHidden(rt, kPath)) << c.what;
    // A failed refresh leaves the file exactly as it was written.
    EXPECT_EQ(file, ReadDosFile(kPath)) << c.what;
  }
  shown.clear();
  EXPECT_EQ(1, RefreshTableHeader(rt, "C:\\NONE.TBL"));
  EXPECT_TRUE(shown.empty());  // the attribute step fails first, silently
}

TEST_F(TablesTest, CreateTableFailures) {
  TableContext ctx;
  // Creating the file fails: the result is 1, the context stays closed, and the message is
  // kMsgOpenForWrite.
  tm.faults().Fail(DosOp::kCreate, platform::kErrAccessDenied);
  EXPECT_EQ(1, CreateTable(rt, kPath, ctx));
  EXPECT_FALSE(ctx.IsOpen());
  EXPECT_EQ(std::vector<int16_t>{support::kMsgOpenForWrite}, shown);

  shown.clear();
  // Leaving 4095 bytes to spare is one short of the 4096-byte buffer a table context holds, so the
  // create fails for memory.
  rt.heap().SetLimit(rt.heap().InUse() + 4095);
  EXPECT_EQ(1, CreateTable(rt, kPath, ctx));
  EXPECT_FALSE(ctx.IsOpen());
  EXPECT_EQ(std::vector<int16_t>{kMsgNoMemory}, shown);
  EXPECT_EQ(-100, ctx.savedAttributes);
}

TEST_F(TablesTest, OpenTableWithoutMemoryForItsBuffer) {
  WriteDosFile(kPath, TableFile02({One()}, 1));
  // The same one-byte shortfall, this time for the buffer OpenTable allocates.
  rt.heap().SetLimit(rt.heap().InUse() + 4095);
  TableContext ctx;
  EXPECT_EQ(1, OpenTable(rt, kPath, ctx));
  EXPECT_FALSE(ctx.IsOpen());
  EXPECT_EQ(std::vector<int16_t>{kMsgNoMemory}, shown);
  // The file was closed: it can be deleted at once.
  rt.heap().SetLimit(std::nullopt);
  EXPECT_EQ(0, support::RemoveFile(rt, kPath));
}

// Each allocation a record needs can be the one that fails: the result is
// -1 with message 400, and nothing stays allocated.
TEST_F(TablesTest, ReadingARecordWithoutMemory) {
  WriteDosFile(kPath, TableFile02({One()}, 1));
  // The bound is the whole cost of One(): the record structure, its 10-character name with the
  // zero (11), and three 50-byte blocks; steps of 7 put the failing allocation at points spread
  // over all of them.
  for (uint64_t spare = 0; spare < sizeof(RestoreInfo) + 11 + 3 * 50; spare += 7) {
    TableContext ctx;
    // No limit while opening, so the 4096-byte buffer is allocated and counted in base.
    rt.heap().SetLimit(std::nullopt);
    ASSERT_EQ(0, OpenTable(rt, kPath, ctx));
    const uint64_t base = rt.heap().InUse();
    rt.heap().SetLimit(base + spare);
    shown.clear();
    RestoreInfoPtr info;
    EXPECT_EQ(-1, ReadTableRecord(rt, ctx, info)) << spare;
    EXPECT_FALSE(info);
    EXPECT_EQ(std::vector<int16_t>{kMsgNoMemory}, shown) << spare;
    EXPECT_EQ(base, rt.heap().InUse()) << spare;
    // The table is closed in each round, so the buffer from this open is freed before the next.
    CloseTable(rt, ctx);
  }
}

// Reading a table through to learn whether it is whole keeps what its
// bytes say apart from what stopped the reading now: a file that cannot be
// opened or read, or no memory, says nothing about the file, and the
// failure is shown.  Damage and a cut stay silent.
TEST_F(TablesTest, CheckingATableTellsUnreadableFromIncomplete) {
  std::vector<TestRecord> records;
  // Sixty records, each with two 90-byte blocks, make a file longer than two 4096-byte buffers.
  for (uint32_t i = 0; i < 60; ++i)
    records.push_back(SampleRecord("C:\\F" + std::to_string(i) + ".EXE", 2, 90, i));
  // This value is stored in the header, so a whole check must hand back 9.
  rt.tableStamp.state = 9;
  ASSERT_TRUE(WriteTable(kPath, records));
  const Bytes whole = ReadDosFile(kPath);
  ASSERT_GT(whole.size(), 2u * 4096) << "three pieces to read";
  Bytes cut = whole;
  cut.resize(cut.size() - 1);
  Bytes damaged = whole;
  // Offset 5000 lies in the second 4096-byte piece.
  damaged[5000] ^= 0x40;
  const uint64_t base = rt.heap().InUse();
  // Each case gives the file, a fault set up just before the check, the expected verdict and the
  // messages that must be shown; the two memory cases leave room for only the buffer, or the
  // buffer plus 100 bytes, too little for a record of about 180 bytes of blocks.
  const struct {
    const char* what;
    const Bytes& file;
    std::function<void()> fault;
    TableCheck result;
    std::vector<int16_t> shown;
  } cases[] = {
      {"whole", whole, [] {}, TableCheck::kWhole, {}},
      {"cut short", cut, [] {}, TableCheck::kIncomplete, {}},
      {"damaged", damaged, [] {}, TableCheck::kIncomplete, {}},
      {"held by another program",
       whole,
       [this] { tm.faults().Fail(DosOp::kOpen, platform::kErrSharingViolation); },
       TableCheck::kUnreadable,
       {support::kMsgOpenForRead}},
      {"no length",
       whole,
       [this] { tm.faults().Fail(DosOp::kSeek, platform::kErrNotReady); },
       TableCheck::kUnreadable,
       {support::kMsgFileLength}},
      {"a read fault in the second piece",
       whole,
       [this] { tm.faults().Fail(DosOp::kRead, platform::kErrReadFault, 1); },
       TableCheck::kUnreadable,
       {support::kMsgRead}},
      {"no memory for the buffer",
       whole,
       [this, base] { rt.heap().SetLimit(base + 4095); },
       TableCheck::kUnreadable,
       {kMsgNoMemory}},
      {"no memory for a record",
       whole,
       [this, base] { rt.heap().SetLimit(base + 4096 + 100); },
       TableCheck::kUnreadable,
       {kMsgNoMemory}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteDosFile(kPath, c.file);
    shown.clear();
    c.fault();
    uint16_t state = 0;
    EXPECT_EQ(c.result, CheckWholeTable(rt, kPath, state));
    // Faults and the limit are lifted right after the check, so the comparisons below run without
    // them.
    tm.faults().Clear();
    rt.heap().SetLimit(std::nullopt);
    EXPECT_EQ(c.shown, shown);
    if (c.result == TableCheck::kWhole) {
      // The state comes back only for a whole table.
      EXPECT_EQ(9, state);
    }
    EXPECT_EQ(base, rt.heap().InUse());
    // No case, damaged or not, warns with a record name.
    EXPECT_TRUE(warned.empty());
  }
}

// A table is finished only when it is on the disk: a short last write or a
// failed commit fails it.
TEST_F(TablesTest, FinishReportsAFailedWriteAndStillCloses) {
  // Two failures at the end of a table: a last write cut to 10 bytes, or a commit that fails.
  for (const bool commitFails : {false, true}) {
    shown.clear();
    TableContext ctx;
    ASSERT_EQ(0, CreateTable(rt, kPath, ctx));
    RestoreInfoPtr info = MakeRestoreInfo(rt, One());
    ASSERT_EQ(0, WriteTableRecord(rt, ctx, *info));
    info.Reset();
    // Heap use with the 4096-byte buffer still held; FinishTable must free it even when it fails.
    const uint64_t withBuffer = rt.heap().InUse();
    // Commits are counted before the finish: a short write fails before any commit, while a
    // failing commit adds one call.
    const int commits = tm.faults().Calls(DosOp::kCommit);
    if (commitFails) {
      tm.faults().Fail(DosOp::kCommit, platform::kErrWriteFault);
    } else {
      tm.faults().ShortWrite(10);
    }
    EXPECT_EQ(1, FinishTable(rt, ctx)) << commitFails;
    EXPECT_FALSE(ctx.IsOpen());
    EXPECT_EQ(withBuffer - 4096, rt.heap().InUse());
    EXPECT_EQ(std::vector<int16_t>{support::kMsgWrite}, shown);
    EXPECT_EQ(commits + (commitFails ? 1 : 0), tm.faults().Calls(DosOp::kCommit));
  }
  // With nothing written, finishing succeeds and commits exactly once.
  TableContext ctx;
  ASSERT_EQ(0, CreateTable(rt, kPath, ctx));
  const int commits = tm.faults().Calls(DosOp::kCommit);
  EXPECT_EQ(0, FinishTable(rt, ctx));
  EXPECT_EQ(commits + 1, tm.faults().Calls(DosOp::kCommit));
}

TEST_F(TablesTest, AWriteFailureInTheMiddleFailsTheRecord) {
  TableContext ctx;
  ASSERT_EQ(0, CreateTable(rt, kPath, ctx));
  // A 9000-byte block is more than the 4096-byte buffer, so a write happens while the record is
  // being written, and that first write fails.
  RestoreInfoPtr big = MakeRestoreInfo(rt, SampleRecord("C:\\BIG.EXE", 1, 9000, 5));
  tm.faults().Fail(DosOp::kWrite, platform::kErrWriteFault);
  EXPECT_EQ(1, WriteTableRecord(rt, ctx, *big));
  EXPECT_EQ(std::vector<int16_t>{support::kMsgWrite}, shown);
  // After a failed record, the context still closes with 0.
  EXPECT_EQ(0, CloseTable(rt, ctx));
}

TEST_F(TablesTest, TheWriterRefusesWhatTheReaderWouldRefuse) {
  TableContext ctx;
  ASSERT_EQ(0, CreateTable(rt, kPath, ctx));
  struct Case {
    const char* what;
    TestRecord record;
  };
  TestRecord longName = One();
  // 100 characters, which with the zero is a stored length of 101, as in the reader's damage case.
  longName.name.assign(100, 'N');
  TestRecord bigBlock = SampleRecord("C:\\B.EXE", 1, 32768, 1);
  const std::vector<Case> cases = {{"name of 100 characters", longName},
                                   {"block of 32768 bytes", bigBlock}};
  for (const auto& c : cases) {
    RestoreInfoPtr info = MakeRestoreInfo(rt, c.record);
    EXPECT_EQ(1, WriteTableRecord(rt, ctx, *info)) << c.what;
  }
  RestoreInfoPtr elevenBlocks = MakeRestoreInfo(rt, One());
  // Only the count is raised; the record still holds its three blocks.
  elevenBlocks->blockCount = 11;
  EXPECT_EQ(1, WriteTableRecord(rt, ctx, *elevenBlocks));
  // Set back to the three blocks the record was made with before it is released.
  elevenBlocks->blockCount = 3;
  EXPECT_EQ(0, FinishTable(rt, ctx));
  std::vector<TestRecord> got;
  // None of the refused records reached the file: it reads as whole and empty.
  EXPECT_EQ(1, ReadTable(kPath, got));
  EXPECT_TRUE(got.empty());
}

}  // namespace
}  // namespace ravex::tables::testing
