// A table update and a table creation cut short at every DOS file call in
// turn, then run again: the disk ends as an uninterrupted run leaves it.
#include "helpers/kill_points.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <iostream>

#include "helpers/transfer_writer.h"
#include "platform/devices.h"
#include "support/file_ops.h"

namespace ravex::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t kHiddenReadOnly =
    platform::kAttrHidden | platform::kAttrReadOnly | platform::kAttrArchive;

void WriteProgram(const fs::path& path, uint8_t seed, std::size_t length) {
  TransferBytes b(length);
  b[0] = 0xE9;
  b[1] = 0x20;
  b[2] = 0x00;
  for (std::size_t i = 3; i < length; ++i) b[i] = static_cast<uint8_t>(i * 13 + seed);
  WriteHostFile(path, b);
  // Every layout of the disk gets the same file times, which records keep.
  const struct timespec when[2] = {{1577880000 + seed * 60, 0}, {1577880000 + seed * 60, 0}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), when, 0));
}

// A table of state 1 for A.COM, B.EXE and D.SYS, made by the program itself
// and made hidden and read-only, so that the replacement must carry its
// attributes over.
void DiskWithTable(const DriveDirs& dirs) {
  const fs::path c = dirs.at('C');
  WriteProgram(c / "A.COM", 1, 600);
  WriteProgram(c / "B.EXE", 2, 5000);
  WriteProgram(c / "D.SYS", 3, 800);
  WriteHostFile(c / TransferHostName('C'), TransferWriter(0, 1)
                                               .Zero()
                                               .Batch()
                                               .Item('A', "C:\\A.COM", 600)
                                               .Item('A', "C:\\B.EXE", 5000)
                                               .Item('A', "C:\\D.SYS", 800)
                                               .End()
                                               .Bytes());
  ASSERT_EQ(0, RunProgramOn(dirs, KillPointJob{}, {}));
  platform::testing::TestMachineOptions options;
  options.drives = {{'C', c.string(), false}};
  platform::testing::TestMachine tm(options);
  support::Runtime rt(tm.machine());
  ASSERT_EQ(0, support::SetAttributes(rt, "C:\\RAVEXE-C.\xB0\xB0\xB0", kHiddenReadOnly));
}

void Report(const char* job, const KillPointResult& r) {
  std::cout << job << ": recovered " << r.recovered << " of " << r.points << " kill points\n";
  for (const std::string& f : r.failures) ADD_FAILURE() << job << ": " << f;
  EXPECT_EQ(r.points, r.recovered);
}

KillPointJob JobAfter(std::function<void(const DriveDirs&)> prepare) {
  KillPointJob job;
  job.prepare = std::move(prepare);
  job.keysAgain = {{platform::keys::kEnter}, {platform::keys::kEnter}, {platform::keys::kEnter}};
  return job;
}

TEST(KillPoints, SmallUpdate) {
  const KillPointResult r = RunAtEveryKillPoint(JobAfter([](const DriveDirs& dirs) {
    DiskWithTable(dirs);
    const fs::path c = dirs.at('C');
    WriteProgram(c / "B.EXE", 5, 5100);
    WriteProgram(c / "E.COM", 7, 500);
    fs::remove(c / "D.SYS");
    WriteHostFile(c / TransferHostName('C'), TransferWriter(1, 2)
                                                 .Batch()
                                                 .Item('U', "C:\\B.EXE", 5100)
                                                 .Item('D', "C:\\D.SYS")
                                                 .Item('A', "C:\\E.COM", 500)
                                                 .End()
                                                 .Bytes());
  }));
  Report("update", r);
  EXPECT_GT(r.points, 20);
}

// The checker lists the disk afresh while an old table is there.
TEST(KillPoints, Creation) {
  const KillPointResult r = RunAtEveryKillPoint(JobAfter([](const DriveDirs& dirs) {
    DiskWithTable(dirs);
    const fs::path c = dirs.at('C');
    WriteProgram(c / "B.EXE", 5, 5100);
    WriteProgram(c / "E.COM", 7, 500);
    WriteHostFile(c / TransferHostName('C'), TransferWriter(0, 4)
                                                 .Zero()
                                                 .Batch()
                                                 .Item('A', "C:\\A.COM", 600)
                                                 .Item('A', "C:\\B.EXE", 5100)
                                                 .Item('A', "C:\\D.SYS", 800)
                                                 .Item('A', "C:\\E.COM", 500)
                                                 .End()
                                                 .Bytes());
  }));
  Report("creation", r);
  EXPECT_GT(r.points, 20);
}

}  // namespace
}  // namespace ravex::testing
