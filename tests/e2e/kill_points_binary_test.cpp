// The real binary killed with SIGKILL at each of its file system calls on
// the drive in turn (every open, write, cut, sync, close, delete, rename and
// attribute change), then simply run again: the disk ends as one
// uninterrupted run leaves it.
#include <gtest/gtest.h>
#include <signal.h>

#include <iostream>

#include "helpers/kill_point_jobs.h"
#include "helpers/run_binary.h"

namespace ravex::testing {
namespace {

void KillAtEveryFileCall(const char* name, const KillPointJob& job) {
  HeadlessRun run;
  const DriveDirs dirs{{'C', run.Mount('C')}};
  LayOutDrives(job, dirs);
  int points = 0;
  const RunResult whole = run.RunKilledAt(RAVEXCM_PATH, job.args, 0, points);
  ASSERT_EQ(0, whole.status) << whole.err;
  const DiskState reference = ReadDiskState(dirs);

  int recovered = 0;
  for (int n = 1; n <= points; ++n) {
    LayOutDrives(job, dirs);
    int counted = 0;
    run.Keys("");
    const RunResult cut = run.RunKilledAt(RAVEXCM_PATH, job.args, n, counted);
    // The run after the kill may say what it found.
    run.Keys("Enter Enter Enter");
    const RunResult again = run.Run(RAVEXCM_PATH, job.args);
    const std::string diff = DescribeDifference(reference, ReadDiskState(dirs));
    if (cut.status == 128 + SIGKILL && again.status == 0 && diff.empty()) {
      ++recovered;
    } else {
      ADD_FAILURE() << name << ", kill point " << n << ": killed run " << cut.status
                    << ", next run " << again.status << ";" << diff << " " << again.err;
    }
  }
  std::cout << name << " under SIGKILL: recovered " << recovered << " of " << points
            << " kill points\n";
  EXPECT_EQ(points, recovered);
  EXPECT_GT(points, 10) << "the binary's file calls were not seen";
}

TEST(KillPointsBinary, UpdateKilledAtEveryFileCall) {
  KillAtEveryFileCall("update", SmallUpdateJob());
}

TEST(KillPointsBinary, CreationKilledAtEveryFileCall) {
  KillAtEveryFileCall("creation", CreationOverOldTableJob());
}

}  // namespace
}  // namespace ravex::testing
