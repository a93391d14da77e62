// The restoration procedure over a small CureTable: merging the chosen files
// with the records, the outcome and what becomes of the unrestored files.
#include "restore/procedure.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <iostream>
#include <new>

#include "restore/free_space.h"
#include "restore/interrupted.h"
#include "restore/place.h"
#include "restore_fixture.h"
#include "tables/table_context.h"
#include "ui/restore_candidate.h"

namespace ravex::restore::testing {
namespace {

namespace keys = platform::keys;

constexpr const char* kTable = "C:\\TABLE.TBL";

// DOS 6.22: free space comes from the classic service, at most 2 GB, so
// that a 32-bit total of sizes can exceed it.
platform::testing::TestMachineOptions Dos622() {
  platform::testing::TestMachineOptions o;
  o.version = {6, 22};
  return o;
}

class ProcedureTest : public RestoreFixture {
 protected:
  ProcedureTest() : RestoreFixture(Dos622()) {}
  ~ProcedureTest() override { ui::FreeRestoreCandidates(rt, candidates, count); }

  void WriteTable(std::initializer_list<tables::RestoreInfo*> infos) {
    tables::TableContext ctx;
    ASSERT_EQ(0, tables::CreateTable(rt, kTable, ctx));
    for (tables::RestoreInfo* info : infos) ASSERT_EQ(0, tables::WriteTableRecord(rt, ctx, *info));
    ASSERT_EQ(0, tables::FinishTable(rt, ctx));
  }
  void Choose(std::initializer_list<std::string> names, uint32_t size = 100) {
    count = static_cast<int16_t>(names.size());
    candidates = ui::AllocateCandidateArray(rt, count);
    int16_t i = 0;
    for (const std::string& n : names) {
      auto* c = new (rt.heap().Allocate(sizeof(ui::RestoreCandidate))) ui::RestoreCandidate();
      c->item = new (rt.heap().Allocate(sizeof(ui::CandidateItem))) ui::CandidateItem();
      c->item->size = size;
      c->name = ui::HeapString(rt, n);
      c->displayName = c->name;
      c->eligible = c->selected = 1;
      candidates[i++] = c;
    }
  }
  int16_t Run(std::initializer_list<platform::KeyCode> typed) {
    tm.Type(typed);
    tables::TableContext ctx;
    EXPECT_EQ(0, tables::OpenTable(rt, kTable, ctx));
    const int16_t r = RunRestoration(ui, ctx, candidates, count);
    tables::CloseTable(rt, ctx);
    return r;
  }
  std::vector<int16_t> Results() const {
    std::vector<int16_t> out;
    for (int16_t i = 0; i < count; ++i) out.push_back(candidates[i]->result);
    return out;
  }

  ui::RestoreCandidate** candidates = nullptr;
  int16_t count = 0;
};

TEST_F(ProcedureTest, RestoredFailedAndUnknownFilesWithAnswerExceptTheFirst) {
  const Bytes a = Com(900, 0x200, 1);
  const Bytes b = Com(800, 0x100, 2);
  WriteTable({Capture("A.COM", a), Capture("B.COM", b)});
  const Bytes infectedA = AppendToCom(a, 300, 3);
  Put("A.COM", infectedA);
  Put("B.COM", Random(800, 9));  // nothing of it can be proved
  Put("Z.COM", Random(50, 4));   // no record
  Choose({"C:\\A.COM", "C:\\B.COM", "C:\\Z.COM"});
  // Keep the first copy; summary; leave the results; "  Да  "; then
  // " Кpоме пеpвого ".
  EXPECT_EQ(
      0, Run({keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter, keys::kRight, keys::kEnter}));
  EXPECT_EQ((std::vector<int16_t>{1, 0, 0}), Results());
  EXPECT_EQ(a, Get("A.COM"));
  EXPECT_EQ(infectedA, Get("A.CVR"));
  EXPECT_FALSE(Exists("B.COM"));
  EXPECT_TRUE(Exists("B.CVR"));
  EXPECT_FALSE(Exists("Z.COM"));
  EXPECT_FALSE(Exists("Z.CVR"));
  EXPECT_EQ(support::RestoreOutcome::kSomeNotRestored, rt.restoreOutcome);
  EXPECT_TRUE(shown.empty());
}

TEST_F(ProcedureTest, FileWithoutRecordAfterTheLastAsksNothing) {
  const Bytes a = Com(900, 0x200, 1);
  WriteTable({Capture("A.COM", a)});
  Put("A.COM", AppendToCom(a, 300, 3));
  Put("ZZ.COM", Random(50, 4));
  Choose({"C:\\A.COM", "C:\\ZZ.COM"});
  // Keep none; summary; results; "  Да  ".  No final question.
  EXPECT_EQ(0, Run({keys::kRight, keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter}));
  EXPECT_EQ(a, Get("A.COM"));
  EXPECT_FALSE(Exists("A.CVR"));
  EXPECT_TRUE(Exists("ZZ.COM"));
  EXPECT_EQ(support::RestoreOutcome::kAllRestored, rt.restoreOutcome);
}

// A rebuilt file that cannot take the name (another program holds the
// file) is not restored: the infected file keeps its name, and the rebuilt
// bytes go.
TEST_F(ProcedureTest, AFileThatKeepsItsInfectedContentIsNotRestored) {
  const Bytes a = Com(900, 0x200, 1);
  WriteTable({Capture("A.COM", a)});
  const Bytes infected = AppendToCom(a, 300, 3);
  Put("A.COM", infected);
  Choose({"C:\\A.COM"});
  const int held = ::open(Host("A.COM").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(0, ::flock(held, LOCK_SH));
  // Keep none; summary; results; "  Да  "; keep the unrestored file.
  EXPECT_EQ(
      0, Run({keys::kRight, keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter}));
  ::close(held);
  EXPECT_EQ(std::vector<int16_t>{0}, Results());
  EXPECT_EQ(infected, Get("A.COM"));
  EXPECT_FALSE(Exists("A.CVR"));
  EXPECT_FALSE(Exists("A.CBF"));
  EXPECT_FALSE(Exists("RAVEXCM.PUT"));
  EXPECT_EQ(support::RestoreOutcome::kSomeNotRestored, rt.restoreOutcome);
  EXPECT_TRUE(shown.empty());
}

// SALES.DBF is the user's dBase table and SALES.DVR a copy from some other
// run: the rebuilt SALES.DLL and its infected copy take names of their own.
TEST_F(ProcedureTest, NamesBesideTheFileThatAreTakenStayTheUsers) {
  const Bytes a = Com(900, 0x200, 1);
  WriteTable({Capture("SALES.DLL", a)});
  const Bytes infected = AppendToCom(a, 300, 3);
  Put("SALES.DLL", infected);
  const Bytes table = Random(700, 8);
  const Bytes old = Random(90, 9);
  Put("SALES.DBF", table);
  Put("SALES.DVR", old);
  Choose({"C:\\SALES.DLL"});
  // Keep the first copy; summary; results; "  Да  ".
  EXPECT_EQ(0, Run({keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter}));
  EXPECT_EQ(std::vector<int16_t>{1}, Results());
  EXPECT_EQ(a, Get("SALES.DLL"));
  EXPECT_EQ(table, Get("SALES.DBF"));
  EXPECT_EQ(old, Get("SALES.DVR"));
  EXPECT_EQ(infected, Get("SALES~1.DVR"));
  EXPECT_FALSE(Exists("SALES~1.DBF"));
  EXPECT_EQ(support::RestoreOutcome::kAllRestored, rt.restoreOutcome);
  EXPECT_TRUE(shown.empty());
}

// With every copy name beside it taken, a file is not rebuilt at all.
TEST_F(ProcedureTest, AFileWithoutAFreeCopyNameIsNotRestored) {
  const Bytes x = Com(700, 0x100, 1);
  WriteTable({Capture("X.SYS", x)});
  const Bytes infected = AppendToCom(x, 300, 3);
  Put("X.SYS", infected);
  Put("X.SVR", Bytes{2});
  for (int n = 1; n <= 99; ++n) Put(NameVariant("X.SVR", n), Bytes{1});
  Choose({"C:\\X.SYS"});
  // Keep the first copy; summary; results; "  Да  "; keep the file.
  EXPECT_EQ(0, Run({keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter}));
  EXPECT_EQ(std::vector<int16_t>{0}, Results());
  EXPECT_EQ(infected, Get("X.SYS"));
  EXPECT_FALSE(Exists("X.SBF"));
  EXPECT_EQ((Bytes{2}), Get("X.SVR"));
  EXPECT_EQ(support::RestoreOutcome::kSomeNotRestored, rt.restoreOutcome);
  EXPECT_TRUE(shown.empty());
}

// A restoration cut short after the file took its name leaves the request
// for the next run: there the file is already what its record says.  It
// counts as restored, nothing is rebuilt or copied, and it takes the keep
// mode's first place as it did when it was restored.
TEST_F(ProcedureTest, AFileAlreadyAsItsRecordSaysCountsAsRestored) {
  const Bytes a = Com(900, 0x200, 1);
  const Bytes b = Com(800, 0x100, 2);
  WriteTable({Capture("A.COM", a), Capture("B.COM", b)});
  Put("A.COM", a);
  const Bytes infectedB = AppendToCom(b, 300, 3);
  Put("B.COM", infectedB);
  const Bytes earlierCopy = AppendToCom(a, 300, 4);
  Put("A.CVR", earlierCopy);
  Choose({"C:\\A.COM", "C:\\B.COM"});
  // Keep the first copy; summary; results; "  Да  ".
  EXPECT_EQ(0, Run({keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter}));
  EXPECT_EQ((std::vector<int16_t>{1, 1}), Results());
  EXPECT_EQ(a, Get("A.COM"));
  EXPECT_EQ(earlierCopy, Get("A.CVR"));
  EXPECT_FALSE(Exists("A.CBF"));
  EXPECT_FALSE(Exists("A~1.CVR"));
  EXPECT_EQ(b, Get("B.COM"));
  EXPECT_FALSE(Exists("B.CVR")) << "only the first restored file keeps its copy";
  EXPECT_EQ(support::RestoreOutcome::kAllRestored, rt.restoreOutcome);
  EXPECT_TRUE(shown.empty());
}

// Both the second rename and its undoing fail: the name is empty, which
// the results say, and the note stays so that the next run puts the proven
// file there.
TEST_F(ProcedureTest, ANameLeftEmptyIsFilledByTheNextRun) {
  const Bytes a = Com(900, 0x200, 1);
  WriteTable({Capture("A.COM", a)});
  const Bytes infected = AppendToCom(a, 300, 3);
  Put("A.COM", infected);
  Choose({"C:\\A.COM"});
  tm.faults().Fail(platform::testing::DosOp::kRename, platform::kErrAccessDenied, 1, 2);
  // Keep the first copy; summary; results; "  Да  "; keep the unrestored file.
  EXPECT_EQ(0, Run({keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter}));
  tm.faults().Clear();
  EXPECT_EQ(std::vector<int16_t>{0}, Results());
  EXPECT_FALSE(Exists("A.COM"));
  EXPECT_EQ(infected, Get("A.CVR"));
  EXPECT_EQ(a, Get("A.CBF"));
  EXPECT_TRUE(Exists("RAVEXCM.PUT"));

  EXPECT_EQ(kPlacementFinished, FinishInterruptedPlacement(rt, 'C'));
  EXPECT_EQ(a, Get("A.COM"));
  EXPECT_EQ(infected, Get("A.CVR"));
  EXPECT_FALSE(Exists("A.CBF"));
  EXPECT_FALSE(Exists("RAVEXCM.PUT"));
}

// While a note on the drive records a name left empty, no further file of
// the drive is rebuilt: its own note would take the first one's place, and
// with it the only record of where the first file is.  The next file is
// not restored, and the results say that it could not be replaced.
TEST_F(ProcedureTest, ANoteLeftOnTheDriveKeepsTheNextFileAsItIs) {
  const Bytes a = Com(900, 0x200, 1);
  const Bytes b = Com(800, 0x100, 2);
  WriteTable({Capture("A.COM", a), Capture("B.COM", b)});
  const Bytes infectedA = AppendToCom(a, 300, 3);
  const Bytes infectedB = AppendToCom(b, 300, 4);
  Put("A.COM", infectedA);
  Put("B.COM", infectedB);
  Choose({"C:\\A.COM", "C:\\B.COM"});
  tm.faults().Fail(platform::testing::DosOp::kRename, platform::kErrAccessDenied, 1, 2);
  // Keep the first copy; summary; results; "  Да  "; keep the unrestored files.
  EXPECT_EQ(0, Run({keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter}));
  tm.faults().Clear();
  EXPECT_EQ((std::vector<int16_t>{0, 0}), Results());
  EXPECT_EQ(infectedB, Get("B.COM"));
  EXPECT_FALSE(Exists("B.CBF"));
  EXPECT_FALSE(Exists("B.CVR"));
  EXPECT_TRUE(shown.empty());

  EXPECT_EQ(kPlacementFinished, FinishInterruptedPlacement(rt, 'C'));
  EXPECT_EQ(a, Get("A.COM"));
  EXPECT_EQ(infectedA, Get("A.CVR"));
  EXPECT_FALSE(Exists("RAVEXCM.PUT"));
}

// One restoration of one file on a disk of its own, with one DOS call
// failing on the way.
class FailingRestoration : public ProcedureTest {
 public:
  void TestBody() override {}

  // Calls of op that the restoration made.
  int RunWith(platform::testing::DosOp op, int after, bool shortWrite) {
    WriteTable({Capture("A.COM", clean)});
    Put("A.COM", infected);
    support::SetAttributes(rt, "C:\\A.COM", platform::kAttrReadOnly | platform::kAttrArchive);
    Choose({"C:\\A.COM"});
    // Keep none; summary; results; "  Да  "; keep an unrestored file.
    tm.Type({keys::kRight, keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter});
    tables::TableContext ctx;
    EXPECT_EQ(0, tables::OpenTable(rt, kTable, ctx));
    const int before = tm.faults().Calls(op);
    if (shortWrite) {
      tm.faults().ShortWrite(10, after);
    } else if (after >= 0) {
      tm.faults().Fail(op, platform::kErrWriteFault, after);
    }
    RunRestoration(ui, ctx, candidates, count);
    const int calls = tm.faults().Calls(op) - before;
    tm.faults().Clear();
    tables::CloseTable(rt, ctx);
    return calls;
  }

  // The file is its infected self, under its name or aside, or its
  // rebuild under its name; the result says which.
  void ExpectNothingLost() {
    const bool restored = Exists("A.COM") && Get("A.COM") == clean;
    EXPECT_EQ(restored ? 1 : 0, candidates[0]->result);
    if (!restored && Exists("A.COM")) {
      EXPECT_EQ(infected, Get("A.COM"));
    } else if (!restored) {
      EXPECT_EQ(infected, Get("A.CVR"));
    }
  }

  void ExpectPutRightByTheNextRun() {
    EXPECT_NE(kPlacementLeft, FinishInterruptedPlacement(rt, 'C'));
    EXPECT_FALSE(Exists("RAVEXCM.PUT"));
    EXPECT_FALSE(Exists("A.CBF"));
    EXPECT_TRUE(Get("A.COM") == clean || Get("A.COM") == infected);
  }

  const Bytes clean = Com(900, 0x200, 1);
  const Bytes infected = AppendToCom(clean, 300, 3);
};

// Every call of every file service that a restoration makes fails once in
// turn (a write fault; a short write for a full disk): the file is never
// lost or half-written, nothing unrestored is counted as restored, and the
// next run's look at the disk leaves it whole, without a note or an output.
TEST(ProcedureFaultTest, AFailureAtAnyCallLosesNothing) {
  using platform::testing::DosOp;
  int runs = 0;
  for (const DosOp op :
       {DosOp::kOpen, DosOp::kCreate, DosOp::kRead, DosOp::kWrite, DosOp::kSeek, DosOp::kClose,
        DosOp::kCommit, DosOp::kDelete, DosOp::kRename, DosOp::kGetAttributes,
        DosOp::kSetAttributes, DosOp::kSetFileTime, DosOp::kFindFirst}) {
    for (const bool shortWrite : {false, true}) {
      if (shortWrite && op != DosOp::kWrite) continue;
      const int calls = FailingRestoration().RunWith(op, -1, false);
      ASSERT_GT(calls, 0) << static_cast<int>(op);
      for (int k = 0; k < calls; ++k) {
        SCOPED_TRACE("call " + std::to_string(k) + " of op " +
                     std::to_string(static_cast<int>(op)) + (shortWrite ? ", short write" : ""));
        FailingRestoration disk;
        disk.RunWith(op, k, shortWrite);
        disk.ExpectNothingLost();
        disk.ExpectPutRightByTheNextRun();
        ++runs;
      }
    }
  }
  std::cout << "restoration: " << runs << " injected failures\n";
}

TEST_F(ProcedureTest, F10InTheSummaryEndsWithoutResults) {
  const Bytes a = Com(900, 0x200, 1);
  WriteTable({Capture("A.COM", a)});
  Put("A.COM", Random(900, 5));
  Choose({"C:\\A.COM"});
  EXPECT_EQ(55, Run({keys::kEnter, keys::kF10}));
  EXPECT_EQ(55, rt.stopCode);
  EXPECT_TRUE(Exists("A.COM"));
  EXPECT_EQ(support::RestoreOutcome::kNoneFinished, rt.restoreOutcome);
}

TEST_F(ProcedureTest, DamagedTableShowsMessage301) {
  const Bytes a = Com(900, 0x200, 1);
  const Bytes b = Com(800, 0x100, 2);
  WriteTable({Capture("A.COM", a), Capture("B.COM", b)});
  Bytes table = Get("TABLE.TBL");
  for (std::size_t i = table.size() - 60; i < table.size() - 20; ++i) table[i] ^= 0xA5;
  Put("TABLE.TBL", table);
  Put("B.COM", AppendToCom(b, 300, 3));
  Choose({"C:\\B.COM"});
  EXPECT_EQ(1, Run({keys::kEnter}));
  EXPECT_EQ((std::vector<int16_t>{301}), shown);
  EXPECT_EQ(support::RestoreOutcome::kNoneFinished, rt.restoreOutcome);
}

TEST_F(ProcedureTest, RoomForCopies) {
  const uint32_t free = FreeKilobytes(rt, 'C');
  ASSERT_GT(free, 1u);
  ASSERT_LE(free - 1, 0xFFFFFFFFu / 1024);
  const uint32_t tight = (free - 1) * 1024;  // needs exactly what is free
  Choose({"C:\\A.COM"}, tight);
  EXPECT_EQ(1, FreeSpaceForCopies(rt, candidates, count));
  ui::FreeRestoreCandidates(rt, candidates, count);
  Choose({"C:\\A.COM"}, tight - 1024);
  EXPECT_EQ(0, FreeSpaceForCopies(rt, candidates, count));
  ui::FreeRestoreCandidates(rt, candidates, count);
  Choose({"Q:\\A.COM"}, 10);
  EXPECT_EQ(-1, FreeSpaceForCopies(rt, candidates, count));
  EXPECT_EQ((std::vector<int16_t>{308, 309}), shown);
}

// The room for the copies is what function 36h tells, even where DOS has
// the extended service: a drive whose extended answer fails still has room.
TEST(ProcedureRoomTest, RoomForCopiesComesFromTheClassicService) {
  platform::testing::TestMachine tm;  // DOS 7.10
  support::Runtime rt(tm.machine());
  std::vector<int16_t> shown;
  rt.showMessage = [&](int16_t id) {
    shown.push_back(id);
    return int16_t{0};
  };
  platform::FreeSpace space;
  ASSERT_EQ(0, tm.machine().dos().GetFreeSpace(3, space));
  ASSERT_GT(HalvedProduct(space.availableClusters, space.bytesPerSector, space.sectorsPerCluster),
            2);
  ui::RestoreCandidate** candidates = ui::AllocateCandidateArray(rt, 1);
  auto* c = new (rt.heap().Allocate(sizeof(ui::RestoreCandidate))) ui::RestoreCandidate();
  c->item = new (rt.heap().Allocate(sizeof(ui::CandidateItem))) ui::CandidateItem();
  c->item->size = 10;
  c->name = ui::HeapString(rt, "C:\\A.COM");
  candidates[0] = c;
  // The first call (36h) answers, any further one fails.
  const int before = tm.faults().Calls(platform::testing::DosOp::kFreeSpace);
  tm.faults().Fail(platform::testing::DosOp::kFreeSpace, platform::kErrInvalidDrive, 1, 10);
  EXPECT_EQ(0, FreeSpaceForCopies(rt, candidates, 1));
  EXPECT_EQ(std::vector<int16_t>{}, shown);
  EXPECT_EQ(before + 1, tm.faults().Calls(platform::testing::DosOp::kFreeSpace));
  ui::FreeRestoreCandidates(rt, candidates, 1);
}

}  // namespace
}  // namespace ravex::restore::testing
