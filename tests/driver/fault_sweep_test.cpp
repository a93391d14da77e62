// Each DOS file call of a table update and of a table creation failing once
// (a write fault, a drive that is not ready, a full disk): the run says so
// whenever the disk does not end as an undisturbed run leaves it, the user's
// files stay as they were, and a complete table is there, under its name or
// as a new table that the next run takes up, which it does.
#include <gtest/gtest.h>

#include <functional>

#include "helpers/kill_point_jobs.h"
#include "helpers/kill_points.h"
#include "support/file_ops.h"
#include "tables/table_context.h"

namespace ravex::testing {
namespace {

using platform::testing::FaultDos;

const std::string kTable = "C:\\RAVEXE-C.\xB0\xB0\xB0";
const std::string kNewTable = "C:\\RAVEXE-C.BF";

bool IsUserFile(const std::string& name) {
  return name.rfind("C:/RAVEX", 0) != 0;
}

// The files that are not the program's or the checker's.
DiskState UserFiles(const DiskState& state) {
  DiskState out;
  for (const auto& [name, bytes] : state)
    if (IsUserFile(name)) out[name] = bytes;
  return out;
}

bool Whole(const DriveDirs& dirs, const std::string& path) {
  platform::testing::TestMachineOptions options;
  options.drives = {{'C', dirs.at('C').string(), false}};
  platform::testing::TestMachine tm(options);
  support::Runtime rt(tm.machine());
  uint16_t state = 0;
  return tables::CheckWholeTable(rt, path, state) == tables::TableCheck::kWhole;
}

struct Fault {
  const char* what;
  std::function<void(FaultDos&, int)> inject;
};

void FailEveryCallOnce(const char* jobName, const KillPointJob& job) {
  const Fault faults[] = {
      {"write fault", [](FaultDos& f, int n) { f.FailCall(n, platform::kErrWriteFault); }},
      {"not ready", [](FaultDos& f, int n) { f.FailCall(n, platform::kErrNotReady); }},
      {"full disk", [](FaultDos& f, int n) { f.FullDiskAtCall(n); }},
  };
  const std::vector<platform::ScriptKey> enters(6, platform::ScriptKey{platform::keys::kEnter});
  ScratchDrives disks(job);
  const DriveDirs& dirs = disks.Prepare(job);
  const DiskState users = UserFiles(ReadDiskState(dirs));
  int calls = 0;
  ASSERT_EQ(0, RunProgramOn(dirs, job, job.keys, {}, nullptr, &calls));
  const DiskState reference = ReadDiskState(dirs);
  ASSERT_GT(calls, 20);

  for (const Fault& fault : faults) {
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::string(jobName) + ", " + fault.what + " at call " + std::to_string(n));
      disks.Prepare(job);
      std::size_t left = 0;
      RunProgramOn(
          dirs, job, enters, [&](FaultDos& f) { fault.inject(f, n); }, &left);
      const DiskState after = ReadDiskState(dirs);
      EXPECT_EQ(users, UserFiles(after));
      EXPECT_TRUE(Whole(dirs, kTable) || Whole(dirs, kNewTable));
      if (after != reference) {
        EXPECT_LT(left, enters.size()) << "silent:" << DescribeDifference(reference, after);
      }

      RunProgramOn(dirs, job, enters);
      EXPECT_EQ(users, UserFiles(ReadDiskState(dirs)));
      EXPECT_TRUE(Whole(dirs, kTable));
    }
  }
}

TEST(FaultAtEveryCall, SmallUpdate) {
  FailEveryCallOnce("update", SmallUpdateJob());
}

TEST(FaultAtEveryCall, CreationOverAnOldTable) {
  FailEveryCallOnce("creation", CreationOverOldTableJob());
}

}  // namespace
}  // namespace ravex::testing
