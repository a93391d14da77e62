// The real binary in restoration mode killed with SIGKILL at each of its file
// system calls on the drives in turn, then simply run again: the disk ends
// as one uninterrupted run leaves it.
#include <gtest/gtest.h>
#include <signal.h>

#include <iostream>

#include "helpers/restoration_kill_job.h"
#include "helpers/run_binary.h"
#include "helpers/transfer_writer.h"

namespace ravex::testing {
namespace {

// Select all, confirm; keep the first copy; summary; leave the results
// list and confirm; message 318.
const std::string kKeys = "Gray+ Enter Enter Enter Enter Enter Enter";

TEST(KillPointsBinary, RestorationKilledAtEveryFileCall) {
  HeadlessRun run;
  const DriveDirs dirs{{'A', run.Mount('A', true)}, {'C', run.Mount('C')}};
  run.Env("RAVEX_BOOT_DRIVE", "A");
  run.Env("RAVEX_PROGRAM_PATH", "A:\\RAVEXCM.EXE");
  const KillPointJob job = RestorationJob(true);
  LayOutDrives(job, dirs);
  run.Keys(kKeys);
  int points = 0;
  const RunResult whole = run.RunKilledAt(RAVEXCM_PATH, job.args, 0, points);
  ASSERT_EQ(0, whole.status) << whole.err;
  const DiskState reference = ReadDiskState(dirs);

  int recovered = 0;
  for (int n = 1; n <= points; ++n) {
    LayOutDrives(job, dirs);
    int counted = 0;
    run.Keys(kKeys);
    const RunResult cut = run.RunKilledAt(RAVEXCM_PATH, job.args, n, counted);
    // The run after the kill says what it found about the new table and the
    // file it was putting in place, then restores what is left.
    std::string again;
    for (const std::string& left : {NewTableHostName('C'), std::string("RAVEXCM.PUT")})
      if (std::filesystem::exists(dirs.at('C') / left)) again += "Enter ";
    run.Keys(again + kKeys);
    const RunResult next = run.Run(RAVEXCM_PATH, job.args);
    const std::string diff = DescribeDifference(reference, ReadDiskState(dirs));
    // A run that finds the request done with says that none was found.
    if (cut.status == 128 + SIGKILL && (next.status == 0 || next.status == 2) && diff.empty()) {
      ++recovered;
    } else {
      ADD_FAILURE() << "kill point " << n << ": killed run " << cut.status << ", next run "
                    << next.status << ";" << diff << " " << next.err;
    }
  }
  std::cout << "restoration under SIGKILL: recovered " << recovered << " of " << points
            << " kill points\n";
  EXPECT_EQ(points, recovered);
  EXPECT_GT(points, 20) << "the binary's file calls were not seen";
}

}  // namespace
}  // namespace ravex::testing
