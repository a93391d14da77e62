// Restoration mode from the boot floppy: the checker's request is shown,
// the chosen files are rebuilt from the CureTable and put in place, and the
// run ends with the outcome over all disks.
#include "restoration_fixture.h"

namespace ravex::testing {
namespace {

const std::string kSide = SideHostName('C');

TEST(Restoration, RebuildsComAndExeByteForByteAndKeepsTheFirstCopy) {
  RestorationDisk disk;
  disk.WriteCom("A.COM", 1, 900);
  disk.WriteExe("B.EXE", 3, 1500);
  disk.TakeIntoTable();
  const TransferBytes cleanCom = disk.Bytes("A.COM");
  const TransferBytes cleanExe = disk.Bytes("B.EXE");
  disk.InfectCom("A.COM");
  disk.InfectExe("B.EXE");
  const TransferBytes infectedCom = disk.Bytes("A.COM");
  disk.AskForRestoration();
  ASSERT_TRUE(disk.Exists(kSide));

  // Select all, confirm; keep the first infected file; summary; leave the
  // results list and confirm; message 318.
  const RunResult r = disk.Restore("Gray+ Enter Enter Enter Enter Enter Enter");
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(cleanCom, disk.Bytes("A.COM"));
  EXPECT_EQ(cleanExe, disk.Bytes("B.EXE"));
  EXPECT_EQ(infectedCom, disk.Bytes("A.CVR"));
  EXPECT_FALSE(disk.Exists("B.EVR"));
  EXPECT_FALSE(disk.Exists("A.CBF"));
  EXPECT_FALSE(disk.Exists("B.EBF"));
  EXPECT_FALSE(disk.Exists(kSide));
  EXPECT_TRUE(NormalModeDisk::Shows(r, kTextAllRestored));
  // The side file's display names are what the lists show.
  EXPECT_TRUE(NormalModeDisk::Shows(r, "C:\\A.COM  (было 900 байт, стало 1103")) << r.screen;
  EXPECT_TRUE(NormalModeDisk::Shows(r, "Восстановлено    - 2"));
}

TEST(Restoration, FileThatCannotBeRebuiltIsSetAsideOnRequest) {
  RestorationDisk disk;
  disk.WriteCom("A.COM", 1, 900);
  disk.WriteCom("D.COM", 2, 700);
  disk.TakeIntoTable();
  const TransferBytes cleanCom = disk.Bytes("A.COM");
  disk.InfectCom("A.COM");
  // Overwritten in the middle: nothing of the clean file can be proved.
  TransferBytes damaged = disk.Bytes("D.COM");
  for (std::size_t i = 100; i < 600; ++i) damaged[i] = static_cast<uint8_t>(damaged[i] ^ 0x5A);
  WriteHostFile(disk.dir() / "D.COM", damaged);
  disk.AskForRestoration();

  // Keep none; after the results, rename the unrestored file; message 319.
  const RunResult r =
      disk.Restore("Gray+ Enter Right Enter Enter Enter Enter Right Right Enter Enter");
  EXPECT_EQ(1, r.status) << r.err;
  EXPECT_EQ(cleanCom, disk.Bytes("A.COM"));
  EXPECT_FALSE(disk.Exists("A.CVR"));
  EXPECT_FALSE(disk.Exists("D.COM"));
  EXPECT_EQ(damaged, disk.Bytes("D.CVR"));
  EXPECT_FALSE(disk.Exists("D.CBF"));
  EXPECT_TRUE(NormalModeDisk::Shows(r, "Не восстановлено - 1"));
  EXPECT_TRUE(NormalModeDisk::Shows(r, kTextSomeLeft));
}

TEST(Restoration, InterruptedSelectionLeavesFilesAndSideFile) {
  RestorationDisk disk;
  disk.WriteCom("A.COM", 1, 900);
  disk.TakeIntoTable();
  disk.InfectCom("A.COM");
  const TransferBytes infected = disk.Bytes("A.COM");
  disk.AskForRestoration();
  const RunResult r = disk.Restore("F10");
  EXPECT_EQ(3, r.status) << r.err;
  EXPECT_EQ(infected, disk.Bytes("A.COM"));
  EXPECT_TRUE(disk.Exists(kSide));
}

TEST(Restoration, NoRequestOnAnyDiskEndsWithMessage314) {
  RestorationDisk disk;
  disk.WriteCom("A.COM", 1, 900);
  disk.TakeIntoTable();
  const RunResult r = disk.Restore("Enter Enter Enter Enter");
  EXPECT_EQ(2, r.status) << r.err;
  EXPECT_TRUE(NormalModeDisk::Shows(r, kTextNoRequest)) << r.screen;
}

}  // namespace
}  // namespace ravex::testing
