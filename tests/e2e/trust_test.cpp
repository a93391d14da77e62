// What the user is told is what happened: the checker and the cure module on
// disks where a change after the listing, a held file, and names beside the
// files that belong to the user used to make the program claim work it did
// not do, delete files it did not make, or stop working for good.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "restoration_fixture.h"

namespace ravex::testing {
namespace {

// A file that is not a program is deleted between the listing and the cure
// module's run: the table is built all the same, and the next round of the
// checker and the cure module goes on from it.
TEST(Trust, ADeletionAfterTheListingDoesNotStopTheCreation) {
  CheckerDisk disk;
  disk.WriteProgram("A.COM", 1, 600);
  disk.WriteProgram("B.COM", 2, 700);
  disk.WriteProgram("README.TXT", 3, 50);
  ASSERT_EQ(0, disk.Check().status);
  std::filesystem::remove(disk.dir() / "README.TXT");
  ASSERT_EQ(0, disk.Check().status);

  RunResult r = disk.Run("");
  EXPECT_EQ(0, r.status) << r.err;
  uint16_t state = 0;
  EXPECT_EQ((std::vector<std::string>{"C:\\A.COM 600", "C:\\B.COM 700"}),
            disk.TableRecords(&state));
  EXPECT_EQ(2, state);
  EXPECT_EQ(ProcessedHeader(2).size(), disk.Transfer().size());

  disk.WriteProgram("C.COM", 4, 800);
  ASSERT_EQ(0, disk.Check().status);
  r = disk.Run("");
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ((std::vector<std::string>{"C:\\A.COM 600", "C:\\B.COM 700", "C:\\C.COM 800"}),
            disk.TableRecords(&state));
  EXPECT_EQ(3, state);
  EXPECT_EQ(ProcessedHeader(3).size(), disk.Transfer().size());
}

// Restoration from the write-protected floppy, which is tested without a
// word; a file another program holds stays infected and is reported so;
// files beside the restored ones that the user owns stay as they were.
TEST(Trust, RestorationReportsWhatItDidAndKeepsTheUsersFiles) {
  RestorationDisk disk;
  disk.WriteCom("A.COM", 1, 900);
  disk.WriteCom("SALES.DLL", 2, 800);
  disk.WriteCom("X.SYS", 3, 700);
  disk.WriteExe("PROG.OVR", 4, 1500);
  const TransferBytes dbase(300, 'd');
  const TransferBytes oldCopy(40, 'v');
  WriteHostFile(disk.dir() / "SALES.DBF", dbase);
  WriteHostFile(disk.dir() / "X.SVR", oldCopy);
  disk.TakeIntoTable();
  const TransferBytes cleanSales = disk.Bytes("SALES.DLL");
  const TransferBytes cleanX = disk.Bytes("X.SYS");
  const TransferBytes cleanProg = disk.Bytes("PROG.OVR");
  for (const char* name : {"A.COM", "SALES.DLL", "X.SYS"}) disk.InfectCom(name);
  disk.InfectExe("PROG.OVR");
  const TransferBytes infectedA = disk.Bytes("A.COM");
  disk.AskForRestoration();

  const int held = ::open((disk.dir() / "A.COM").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(0, ::flock(held, LOCK_SH));
  // Select all, confirm; keep no infected file; the held file cannot be
  // renamed; summary; leave the results list and confirm; keep the
  // unrestored file; message 319.
  const RunResult r =
      disk.Restore("Gray+ Enter Right Enter Enter Enter Enter Enter Enter Enter Enter");
  ::close(held);

  EXPECT_EQ(1, r.status) << r.err << r.screen;
  EXPECT_FALSE(NormalModeDisk::Shows(r, "Защита записи")) << r.screen;
  EXPECT_EQ(infectedA, disk.Bytes("A.COM"));
  EXPECT_FALSE(disk.Exists("A.CBF"));
  EXPECT_FALSE(disk.Exists("A.CVR"));
  EXPECT_EQ(cleanSales, disk.Bytes("SALES.DLL"));
  EXPECT_EQ(dbase, disk.Bytes("SALES.DBF"));
  EXPECT_EQ(cleanX, disk.Bytes("X.SYS"));
  EXPECT_EQ(oldCopy, disk.Bytes("X.SVR"));
  EXPECT_EQ(cleanProg, disk.Bytes("PROG.OVR"));
  for (const char* gone :
       {"SALES~1.DBF", "SALES.DVR", "X.SBF", "X~1.SVR", "PROG.OBF", "PROG~1.OVR"})
    EXPECT_FALSE(disk.Exists(gone)) << gone;
  EXPECT_TRUE(NormalModeDisk::Shows(r, "Восстановлено    - 3")) << r.screen;
  EXPECT_TRUE(NormalModeDisk::Shows(r, "Не восстановлено - 1"));
  EXPECT_TRUE(NormalModeDisk::Shows(r, "не восстановлен: файл не удалось заменить."));
  EXPECT_TRUE(NormalModeDisk::Shows(r, kTextSomeLeft));
  EXPECT_FALSE(NormalModeDisk::Shows(r, kTextAllRestored));
}

}  // namespace
}  // namespace ravex::testing
