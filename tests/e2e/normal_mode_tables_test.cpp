// The main job end to end: a table built from the checker's full listing,
// brought up to date from later batches, and left alone when there is
// nothing to do; the TransferFile marked processed each time.
#include "normal_mode_fixture.h"

namespace ravex::testing {
namespace {

using Records = std::vector<std::string>;

// A.COM, B.EXE and D.SYS exist; GONE.COM is listed but cannot be captured.
void CreateSampleTable(NormalModeDisk& disk) {
  // README.TXT exists and is listed but is expected nowhere in the table; GONE.COM is listed but
  // never written. The listing names D, README, GONE, B, A in that order, while the table is
  // expected to read back A, B, D.
  disk.WriteProgram("A.COM", 1, 600);
  disk.WriteProgram("B.EXE", 2, 700);
  disk.WriteProgram("D.SYS", 3, 800);
  disk.WriteProgram("README.TXT", 4, 50);
  disk.WriteTransfer(TransferWriter(0, 1)
                         .Zero()
                         .Batch()
                         .Item('A', "C:\\D.SYS", 800)
                         .Item('A', "C:\\README.TXT", 50)
                         .Item('A', "C:\\GONE.COM", 10)
                         .Item('A', "C:\\B.EXE", 700)
                         .Item('A', "C:\\A.COM", 600)
                         .End()
                         .Bytes());
  const RunResult r = disk.Run("");
  ASSERT_EQ(0, r.status) << r.err;
}

// Creation leaves state 1, the TransferFile cut to ProcessedHeader(1), and no new table file.
TEST(NormalMode, CreationUpdateAndNothingToDo) {
  NormalModeDisk disk;
  CreateSampleTable(disk);
  uint16_t state = 0;
  EXPECT_EQ((Records{"C:\\A.COM 600", "C:\\B.EXE 700", "C:\\D.SYS 800"}),
            disk.TableRecords(&state));
  EXPECT_EQ(1, state);
  EXPECT_EQ(ProcessedHeader(1), disk.Transfer());
  EXPECT_FALSE(disk.HasNewTable());

  // Two batches: X.COM comes and goes, D.SYS goes and comes back changed.
  disk.WriteProgram("B.EXE", 5, 750);
  disk.WriteProgram("D.SYS", 6, 820);
  disk.WriteProgram("E.COM", 7, 500);
  // Traced through both batches: X.COM is added and then deleted, B.EXE is updated to 750, D.SYS
  // is deleted and then added at 820, and E.COM is added at 500. The table ends as A 600, B 750, D
  // 820, E 500, X.COM never shows, and the state becomes 3.
  disk.WriteTransfer(TransferWriter(1, 3)
                         .Batch()
                         .Item('A', "C:\\X.COM", 1)
                         .Item('U', "C:\\B.EXE", 750)
                         .Item('D', "C:\\D.SYS")
                         .End()
                         .Batch()
                         .Item('D', "C:\\X.COM")
                         .Item('A', "C:\\D.SYS", 820)
                         .Item('A', "C:\\E.COM", 500)
                         .End()
                         .Bytes());
  RunResult r = disk.Run("");
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ((Records{"C:\\A.COM 600", "C:\\B.EXE 750", "C:\\D.SYS 820", "C:\\E.COM 500"}),
            disk.TableRecords(&state));
  EXPECT_EQ(3, state);
  EXPECT_EQ(ProcessedHeader(3), disk.Transfer());
  EXPECT_FALSE(disk.HasNewTable());

  // A third run on an already processed file only reports it after Enter; the header and the four
  // records stay as they were.
  r = disk.Run("Enter");
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_TRUE(NormalModeDisk::Shows(r, kTextProcessed));
  EXPECT_EQ(ProcessedHeader(3), disk.Transfer());
  EXPECT_EQ(4u, disk.TableRecords().size());
}

// The TransferFile is given hidden and archive before the run, and the ASSERT proves GetAttributes
// reads back what SetAttributes set. With /C alone the hidden bit is back after processing; adding
// /H leaves it clear.
TEST(NormalMode, HiddenTransferFileIsHiddenAgain) {
  constexpr int kHidden = 0x02, kArchive = 0x20;
  for (bool keepHidden : {true, false}) {
    NormalModeDisk disk;
    disk.WriteProgram("A.COM", 1, 600);
    disk.WriteTransfer(
        TransferWriter(0, 1).Zero().Batch().Item('A', "C:\\A.COM", 600).End().Bytes());
    ASSERT_EQ(kHidden | kArchive, disk.TransferAttributes(kHidden | kArchive));
    const RunResult r = disk.Run("", keepHidden ? std::vector<std::string>{"/C", "C:"}
                                                : std::vector<std::string>{"/C", "/H", "C:"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(keepHidden, (disk.TransferAttributes() & kHidden) != 0);
    EXPECT_EQ(ProcessedHeader(1), disk.Transfer());
  }
}

// Both ways of interrupting creation end with status 3 and leave no table, no new table and an
// unchanged TransferFile. The Esc case then answers the follow-up question with its second choice.
TEST(NormalMode, InterruptionKeepsEverythingAsItWas) {
  struct Case {
    const char* what;
    std::string keys;
  } cases[] = {
      {"F10", "poll:F10"},
      // Esc, then "this disk" in the question that follows.
      {"Esc", "poll:Esc Right Enter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NormalModeDisk disk;
    disk.WriteProgram("A.COM", 1, 600);
    const TransferBytes file =
        TransferWriter(0, 1).Zero().Batch().Item('A', "C:\\A.COM", 600).End().Bytes();
    disk.WriteTransfer(file);
    const RunResult r = disk.Run(c.keys);
    EXPECT_EQ(3, r.status) << r.err;
    EXPECT_FALSE(disk.HasTable());
    EXPECT_FALSE(disk.HasNewTable());
    EXPECT_EQ(file, disk.Transfer());
  }
}

// Stopping C with Esc and the "this disk" answer leaves C's TransferFile untouched, while D is
// still processed: it gets a table and its file becomes ProcessedHeader(4). The exit status is 0,
// unlike the 3 of a lone interrupted disk.
TEST(NormalMode, StoppingOneDiskGoesOnWithTheNext) {
  NormalModeDisk disk;
  const auto d = disk.run().Mount('D');
  disk.WriteProgram("A.COM", 1, 600);
  const TransferBytes c =
      TransferWriter(0, 1).Zero().Batch().Item('A', "C:\\A.COM", 600).End().Bytes();
  disk.WriteTransfer(c);
  disk.WriteProgram("../d/B.COM", 2, 600);
  WriteHostFile(d / TransferHostName('D'),
                TransferWriter(0, 4).Zero().Batch().Item('A', "D:\\B.COM", 600).End().Bytes());
  const RunResult r = disk.Run("poll:Esc Right Enter", {"/C", "C:", "D:"});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(c, disk.Transfer());
  EXPECT_TRUE(std::filesystem::exists(d / TableHostName('D')));
  EXPECT_EQ(ProcessedHeader(4), ReadHostFile(d / TransferHostName('D')));
}

}  // namespace
}  // namespace ravex::testing

namespace ravex::testing {
namespace {

// Personal tables keep every disk's files in one directory on another drive;
// the listing still names the files of the disk it describes.
TEST(NormalMode, PersonalTablesInATableDirectory) {
  NormalModeDisk disk;
  const auto d = disk.run().Mount('D');
  std::filesystem::create_directories(d / "TAB");
  disk.WriteProgram("A.COM", 1, 600);
  WriteHostFile(d / "TAB" / TransferHostName('C'),
                TransferWriter(0, 1).Zero().Batch().Item('A', "C:\\A.COM", 600).End().Bytes());
  // With /P and /T D:\TAB, both the TransferFile and the table named for C live in D:\TAB, so
  // TableRecords opens the table by its DOS path with D mounted, and C gets no table.
  const RunResult r = disk.Run("", {"/P", "/T", "D:\\TAB", "C:"});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(std::vector<std::string>{"C:\\A.COM 600"},
            disk.TableRecords(nullptr, "D:\\TAB\\RAVEXE-C.\xB0\xB0\xB0", d));
  EXPECT_EQ(ProcessedHeader(1), ReadHostFile(d / "TAB" / TransferHostName('C')));
  EXPECT_FALSE(disk.HasTable());
}

}  // namespace
}  // namespace ravex::testing
