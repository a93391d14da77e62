// Per-drive processing: the decision from the stamps, the free-space test,
// and what a failure while the new table is written leaves on the disk.
#include "driver/process_drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/capture.h"
#include "helpers/dos_files.h"
#include "helpers/transfer_writer.h"
#include "platform/testing/test_machine.h"
#include "restore/interrupted.h"
#include "restore/placement_note.h"
#include "support/file_ops.h"
#include "ui/ui.h"

namespace ravex::driver {
namespace {

using ravex::testing::ProcessedHeader;
using ravex::testing::TransferBytes;
using ravex::testing::TransferWriter;

const std::string kTable = "C:\\RAVEXE-C.\xB0\xB0\xB0";
const std::string kNewTable = "C:\\RAVEXE-C.BF";
const std::string kTransfer = "C:\\RAVEXT-C.\xB0\xB0\xB0";

class DriveTest : public ::testing::Test {
 protected:
  DriveTest() : rt(tm.machine()), ui(rt), w(ui) {
    rt.showMessage = [this](int16_t id) {
      shown.push_back(id);
      return int16_t{1};
    };
    WriteFile("C:\\A.COM", Program(1));
  }

  static TransferBytes Program(uint8_t seed) {
    TransferBytes b(600);
    b[0] = 0xE9;
    for (std::size_t i = 3; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 5 + seed);
    return b;
  }

  void WriteFile(const std::string& path, const TransferBytes& bytes) {
    ASSERT_TRUE(ravex::testing::WriteDosFile(rt, path, bytes)) << path;
  }

  TransferBytes ReadFile(const std::string& path) { return ravex::testing::ReadDosFile(rt, path); }

  bool Exists(const std::string& path) { return support::GetAttributes(rt, path) >= 0; }

  // A table of state number state holding a capture of A.COM.
  void WriteTable(uint16_t state, const std::string& path = kTable) {
    rt.tableStamp.state = state;
    tables::TableContext ctx;
    ASSERT_EQ(0, tables::CreateTable(rt, path, ctx));
    tables::RestoreInfoPtr info = analysis::CaptureRestoreInfo(rt, "C:\\A.COM");
    ASSERT_TRUE(info);
    ASSERT_EQ(0, tables::WriteTableRecord(rt, ctx, *info));
    info.Reset();
    ASSERT_EQ(0, tables::FinishTable(rt, ctx));
  }

  DriveResult Process() { return ProcessDrive(w, 'C', "", tables::kGeneralTables, false, true); }

  platform::testing::TestMachine tm;
  support::Runtime rt;
  ui::Ui ui;
  maintenance::Workspace w;
  std::vector<int16_t> shown;
};

TEST(HalvedProductTest, DividesBy1024ThroughHalvings) {
  struct Case {
    int32_t a, b, c;
    int32_t expected;
  } cases[] = {
      {1001, 512, 4, 1024},                // DOS 6: the cluster count loses its low bits first
      {4, 512, 1001, 2002},                // function 7303h: sectors per cluster halved first
      {2048, 1, 1, 2},      {1, 1, 1, 0},  // nothing left to halve
      {0, 512, 4, 0},       {64, 512, 65535, 2097120},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, HalvedProduct(c.a, c.b, c.c)) << c.a << " " << c.b << " " << c.c;
}

TEST_F(DriveTest, DecisionFromTheStamps) {
  struct Case {
    const char* what;
    uint16_t table;          // 0: no table
    TransferBytes transfer;  // empty: no TransferFile
    int16_t action;
    std::vector<int16_t> messages;
  } cases[] = {
      {"processed file", 7, ProcessedHeader(7), kNothingToDo, {}},
      {"requests follow", 7, TransferWriter(7, 7).Request().End().Bytes(), kRequestPending, {}},
      {"changes", 7, TransferWriter(7, 8).Bytes(), kUpdate, {}},
      {"from scratch", 7, TransferWriter(0, 9).Bytes(), kCreate, {}},
      {"from scratch, no table", 0, TransferWriter(0, 9).Bytes(), kCreate, {}},
      {"does not fit", 7, TransferWriter(5, 6).Bytes(), kRefusedMismatch, {2}},
      {"no table", 0, TransferWriter(5, 6).Bytes(), kRefusedMismatch, {0}},
      {"nothing prepared", 7, TransferWriter(5, 0).Bytes(), kRefusedNothingPrepared, {1}},
      {"no TransferFile", 7, {}, kRefusedNothingPrepared, {1}},
      {"short TransferFile", 7, TransferBytes(11, 1), kRefusedNothingPrepared, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (Exists(kTable)) support::RemoveFile(rt, kTable);
    if (c.table != 0) WriteTable(c.table);
    support::SetAttributes(rt, kTransfer, platform::kAttrArchive);
    if (Exists(kTransfer)) support::RemoveFile(rt, kTransfer);
    if (!c.transfer.empty()) WriteFile(kTransfer, c.transfer);
    shown.clear();
    tables::DrivePaths paths;
    ASSERT_TRUE(tables::BuildDrivePaths(rt, tables::kGeneralTables, "", 'C', paths));
    bool restoreHidden = true;
    EXPECT_EQ(c.action, DecideDriveAction(w, paths, false, restoreHidden));
    EXPECT_FALSE(restoreHidden) << "the file was not hidden";
    EXPECT_EQ(c.messages, shown);
    // An old table that no longer matters still stays until a new one is
    // complete.
    EXPECT_EQ(c.table != 0, Exists(kTable));
    transfer::CloseTransferFile(w.reader, transfer::kLeaveUnchanged);
    tables::CloseTable(rt, w.oldTable);
  }
  shown.clear();
  tables::DrivePaths paths;
  ASSERT_TRUE(tables::BuildDrivePaths(rt, tables::kGeneralTables, "", 'C', paths));
  bool restoreHidden = false;
  WriteFile(kTransfer, TransferWriter(5, 0).Bytes());
  EXPECT_EQ(kRefusedNothingPrepared, DecideDriveAction(w, paths, true, restoreHidden));
  EXPECT_TRUE(shown.empty()) << "restoration mode does not complain";
  transfer::CloseTransferFile(w.reader, transfer::kLeaveUnchanged);
  tables::CloseTable(rt, w.oldTable);
}

TEST_F(DriveTest, NothingToDoRewritesTheHeader) {
  WriteTable(7);
  WriteFile(kTransfer, ProcessedHeader(7));
  EXPECT_EQ(kDriveNext, Process());
  EXPECT_EQ(std::vector<int16_t>{18}, shown);
  EXPECT_EQ(ProcessedHeader(7), ReadFile(kTransfer));
}

TEST_F(DriveTest, NoRoomForTheNewTable) {
  WriteTable(7);
  const TransferBytes file = TransferWriter(7, 8).Batch().Item('U', "C:\\A.COM", 600).End().Bytes();
  WriteFile(kTransfer, file);
  const TransferBytes table = ReadFile(kTable);
  tm.faults().Fail(platform::testing::DosOp::kFreeSpace, platform::kErrInvalidDrive, 0, 10);
  EXPECT_EQ(0u, FreeKilobytes(rt, 'C'));
  EXPECT_EQ(kDriveNext, Process());
  EXPECT_EQ(std::vector<int16_t>{22}, shown);
  EXPECT_EQ(file, ReadFile(kTransfer));
  EXPECT_EQ(table, ReadFile(kTable));
  EXPECT_FALSE(Exists(kNewTable));
}

// A new table that cannot be written whole (a full disk), or not be put on
// the disk, replaces nothing.
TEST_F(DriveTest, FullDiskWhileWritingKeepsTheOldTable) {
  for (const bool commitFails : {false, true}) {
    shown.clear();
    WriteTable(7);
    WriteFile("C:\\B.COM", Program(2));
    const TransferBytes file =
        TransferWriter(7, 8).Batch().Item('A', "C:\\B.COM", 600).End().Bytes();
    WriteFile(kTransfer, file);
    const TransferBytes table = ReadFile(kTable);
    if (commitFails) {
      tm.faults().Fail(platform::testing::DosOp::kCommit, platform::kErrWriteFault);
    } else {
      // The first write is the new table's only buffer, at its finish.
      tm.faults().ShortWrite(100);
    }
    EXPECT_EQ(kDriveNext, Process()) << commitFails;
    EXPECT_EQ(std::vector<int16_t>{209}, shown) << commitFails;
    EXPECT_EQ(table, ReadFile(kTable)) << commitFails;
    EXPECT_EQ(file, ReadFile(kTransfer)) << commitFails;
    EXPECT_FALSE(Exists(kNewTable)) << commitFails;
  }
}

// A creation from scratch replaces the old table once the new one is
// complete, and only then; changes after the listing to files it never held
// do not stand in the way.
TEST_F(DriveTest, CreationReplacesTheOldTableOnlyWhenComplete) {
  WriteFile("C:\\B.COM", Program(2));
  const TransferBytes file = TransferWriter(0, 9)
                                 .Zero()
                                 .Batch()
                                 .Item('A', "C:\\A.COM", 600)
                                 .End()
                                 .Batch()
                                 .Item('D', "C:\\README.TXT")
                                 .Item('A', "C:\\B.COM", 600)
                                 .End()
                                 .Bytes();
  // The new table cannot be written: the old one stays, and so does the file.
  WriteTable(7);
  const TransferBytes table = ReadFile(kTable);
  WriteFile(kTransfer, file);
  tm.faults().ShortWrite(100);
  EXPECT_EQ(kDriveNext, Process());
  EXPECT_EQ(std::vector<int16_t>{209}, shown);
  EXPECT_EQ(table, ReadFile(kTable));
  EXPECT_EQ(file, ReadFile(kTransfer));
  EXPECT_FALSE(Exists(kNewTable));

  shown.clear();
  EXPECT_EQ(kDriveNext, Process());
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(ProcessedHeader(9), ReadFile(kTransfer));
  EXPECT_FALSE(Exists(kNewTable));
  tables::TableContext ctx;
  ASSERT_EQ(0, tables::OpenTable(rt, kTable, ctx));
  EXPECT_EQ(9, rt.openedTableStamp.state);
  std::vector<std::string> names;
  tables::RestoreInfoPtr info;
  while (tables::ReadTableRecord(rt, ctx, info) == 0) {
    names.push_back(info->name);
  }
  tables::CloseTable(rt, ctx);
  EXPECT_EQ((std::vector<std::string>{"C:\\A.COM", "C:\\B.COM"}), names);
}

TEST_F(DriveTest, UpdateReplacesTheTableAndMarksTheFile) {
  WriteTable(7);
  WriteFile("C:\\B.COM", Program(2));
  WriteFile(kTransfer, TransferWriter(7, 8).Batch().Item('A', "C:\\B.COM", 600).End().Bytes());
  EXPECT_EQ(kDriveNext, Process());
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(ProcessedHeader(8), ReadFile(kTransfer));
  tables::TableContext ctx;
  ASSERT_EQ(0, tables::OpenTable(rt, kTable, ctx));
  EXPECT_EQ(8, rt.openedTableStamp.state);
  tables::CloseTable(rt, ctx);
  EXPECT_FALSE(Exists(kNewTable));
}

}  // namespace
}  // namespace ravex::driver

namespace ravex::driver {
namespace {

// Nothing to change (no command, or only non-executables): the old table
// stays and only takes the new state number.
TEST_F(DriveTest, NothingToChangeRefreshesTheTableHeader) {
  WriteTable(7);
  constexpr uint8_t kHiddenReadOnly =
      platform::kAttrHidden | platform::kAttrReadOnly | platform::kAttrArchive;
  ASSERT_EQ(0, support::SetAttributes(rt, kTable, kHiddenReadOnly));
  const TransferBytes before = ReadFile(kTable);
  WriteFile(kTransfer, TransferWriter(7, 8).Batch().Item('A', "C:\\NOTES.TXT", 3).End().Bytes());
  EXPECT_EQ(kDriveNext, Process());
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(ProcessedHeader(8), ReadFile(kTransfer));
  EXPECT_FALSE(Exists(kNewTable));
  // Past the header unit the table is what it was, attributes and all.
  const TransferBytes after = ReadFile(kTable);
  ASSERT_EQ(before.size(), after.size());
  EXPECT_TRUE(std::equal(before.begin() + 44, before.end(), after.begin() + 44));
  EXPECT_EQ(kHiddenReadOnly, support::GetAttributes(rt, kTable));
  tables::TableContext ctx;
  ASSERT_EQ(0, tables::OpenTable(rt, kTable, ctx));
  EXPECT_EQ(8, rt.openedTableStamp.state);
  tables::RestoreInfoPtr info;
  ASSERT_EQ(0, tables::ReadTableRecord(rt, ctx, info));
  EXPECT_STREQ("C:\\A.COM", info->name);
  tables::CloseTable(rt, ctx);
}

// A normal run, not only the restoration mode, finishes a placement that a
// restoration cut short between its renames, and says so before the rest.
TEST_F(DriveTest, ANormalRunFinishesAnInterruptedPlacement) {
  const TransferBytes clean = ReadFile("C:\\A.COM");
  WriteTable(1);
  WriteFile(kTransfer, TransferWriter(1, 1).Bytes());
  tables::RestoreInfoPtr info = analysis::CaptureRestoreInfo(rt, "C:\\A.COM");
  ASSERT_TRUE(info);
  support::CloseFile(rt, info->handle);
  TransferBytes infected = clean;
  infected.insert(infected.end(), 100, 0x90);
  WriteFile("C:\\A.COM", infected);
  restore::PlacementNote note;
  ASSERT_TRUE(restore::MakePlacementNote(rt, *info, "C:\\A.CBF", "C:\\A.CVR", false, note));
  info.Reset();
  ASSERT_EQ(0, restore::WritePlacementNote(rt, note));
  WriteFile("C:\\A.CBF", clean);
  ASSERT_EQ(0, rt.dos().Rename("C:\\A.COM", "C:\\A.CVR"));

  EXPECT_EQ(kDriveNext, Process());
  // Then message 18: the TransferFile was already processed.
  EXPECT_EQ((std::vector<int16_t>{restore::kMsgPlacementFinished, 18}), shown);
  EXPECT_EQ(clean, ReadFile("C:\\A.COM"));
  EXPECT_EQ(infected, ReadFile("C:\\A.CVR"));
  EXPECT_FALSE(Exists("C:\\A.CBF"));
  EXPECT_FALSE(Exists("C:\\RAVEXCM.PUT"));
}

}  // namespace
}  // namespace ravex::driver

namespace ravex::driver {
namespace {

std::vector<std::string> RecordNames(support::Runtime& rt) {
  std::vector<std::string> out;
  tables::TableContext ctx;
  if (tables::OpenTable(rt, kTable, ctx) != 0) return {"no table"};
  tables::RestoreInfoPtr info;
  while (tables::ReadTableRecord(rt, ctx, info) == 0) {
    out.push_back(info->name);
  }
  tables::CloseTable(rt, ctx);
  return out;
}

// What a run finds of one that was cut short while it finished the table,
// and what the disk holds when the drive is done.
TEST_F(DriveTest, InterruptedRunsAreFinishedOrUndone) {
  WriteFile("C:\\B.COM", Program(2));
  const TransferBytes addB = TransferWriter(1, 2).Batch().Item('A', "C:\\B.COM", 600).End().Bytes();
  const TransferBytes listB =
      TransferWriter(0, 4).Zero().Batch().Item('A', "C:\\B.COM", 600).End().Bytes();
  struct Case {
    const char* what;
    uint16_t table;     // 0: none
    uint16_t newTable;  // 0: none; its only record is A.COM
    bool cutShort;      // the new table lacks its last bytes
    TransferBytes transfer;
    std::vector<int16_t> messages;
    uint16_t state;  // of the table afterwards
    std::vector<std::string> records;
  } cases[] = {
      {"marked, not replaced", 0, 2, false, ProcessedHeader(2), {315, 18}, 2, {"C:\\A.COM"}},
      {"marked, then the checker listed more changes",
       1,
       2,
       false,
       TransferWriter(2, 3).Batch().Item('A', "C:\\B.COM", 600).End().Bytes(),
       {315},
       3,
       {"C:\\A.COM", "C:\\B.COM"}},
      {"complete, not marked", 1, 2, false, addB, {315}, 2, {"C:\\A.COM"}},
      {"creation complete, not marked", 1, 4, false, listB, {315}, 4, {"C:\\A.COM"}},
      {"unfinished", 1, 2, true, addB, {316}, 2, {"C:\\A.COM", "C:\\B.COM"}},
      {"of another state", 1, 7, false, addB, {316}, 2, {"C:\\A.COM", "C:\\B.COM"}},
      {"the table has the changes already", 2, 0, false, addB, {315}, 2, {"C:\\A.COM"}},
      // A creation is never taken as done from the table's number alone.
      {"a creation for the state an old table bears", 4, 0, false, listB, {}, 4, {"C:\\B.COM"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& p : {kTable, kNewTable, kTransfer}) {
      if (Exists(p)) {
        ASSERT_EQ(0, tables::DeleteTableFile(rt, p));
      }
    }
    if (c.table != 0) WriteTable(c.table);
    if (c.newTable != 0) WriteTable(c.newTable, kNewTable);
    if (c.cutShort) {
      TransferBytes bytes = ReadFile(kNewTable);
      bytes.resize(bytes.size() - 3);
      WriteFile(kNewTable, bytes);
    }
    WriteFile(kTransfer, c.transfer);
    shown.clear();
    EXPECT_EQ(kDriveNext, Process());
    EXPECT_EQ(c.messages, shown);
    EXPECT_FALSE(Exists(kNewTable));
    EXPECT_EQ(c.records, RecordNames(rt));
    EXPECT_EQ(c.state, rt.openedTableStamp.state);
    EXPECT_EQ(ProcessedHeader(c.state), ReadFile(kTransfer));
  }
}

}  // namespace
}  // namespace ravex::driver

namespace ravex::driver {
namespace {

// Cut short between the old table's deletion and the rename, the disk's
// only complete table is the new one.  A run that cannot open or read it
// now (another program holds it, a read fault, a drive not ready) knows
// nothing of whether it is whole: it leaves it, says why, and the next run
// takes it up.  Each open and each read of the run fails once in turn.
TEST_F(DriveTest, ANewTableThatCannotBeReadNowIsNotDeleted) {
  using platform::testing::DosOp;
  const auto layOut = [this] {
    for (const std::string& p : {kTable, kNewTable, kTransfer}) {
      if (Exists(p)) {
        ASSERT_EQ(0, tables::DeleteTableFile(rt, p));
      }
    }
    WriteTable(2, kNewTable);
    WriteFile(kTransfer, ProcessedHeader(2));
    shown.clear();
  };
  // A table that cannot be opened once it took its name is message 0 and a
  // TransferFile started afresh, as for any table that cannot be read.
  const auto expectFinished = [this](const std::vector<int16_t>& said) {
    EXPECT_FALSE(Exists(kNewTable));
    EXPECT_EQ(std::vector<std::string>{"C:\\A.COM"}, RecordNames(rt));
    EXPECT_EQ(2, rt.openedTableStamp.state);
    if (std::find(said.begin(), said.end(), ui::kMsgNoTable) == said.end()) {
      EXPECT_EQ(ProcessedHeader(2), ReadFile(kTransfer));
    }
  };
  const struct {
    DosOp op;
    uint16_t error;
  } faults[] = {{DosOp::kOpen, platform::kErrSharingViolation},
                {DosOp::kOpen, platform::kErrNotReady},
                {DosOp::kRead, platform::kErrReadFault},
                {DosOp::kRead, platform::kErrNotReady}};
  int leftForTheNextRun = 0;
  for (const auto& f : faults) {
    layOut();
    const int before = tm.faults().Calls(f.op);
    Process();
    const int calls = tm.faults().Calls(f.op) - before;
    ASSERT_GT(calls, 0);
    for (int k = 0; k < calls; ++k) {
      SCOPED_TRACE("call " + std::to_string(k) + " of op " +
                   std::to_string(static_cast<int>(f.op)) + " fails with " +
                   std::to_string(f.error));
      layOut();
      const TransferBytes newTable = ReadFile(kNewTable);
      tm.faults().Fail(f.op, f.error, k);
      Process();
      tm.faults().Clear();
      if (Exists(kNewTable)) {
        EXPECT_EQ(newTable, ReadFile(kNewTable));
        EXPECT_FALSE(Exists(kTable));
        EXPECT_EQ(ProcessedHeader(2), ReadFile(kTransfer));
        EXPECT_FALSE(shown.empty()) << "left without a word";
        ++leftForTheNextRun;
      }
      const std::vector<int16_t> said = shown;
      shown.clear();
      Process();
      expectFinished(said);
    }
  }
  EXPECT_GT(leftForTheNextRun, 0);
}

}  // namespace
}  // namespace ravex::driver
