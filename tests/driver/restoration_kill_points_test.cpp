// A restoration from the write-protected floppy cut short at every DOS file
// call in turn, then run again: the files on C: end as an uninterrupted run
// leaves them, byte for byte, names and attributes.
#include <gtest/gtest.h>

#include <iostream>

#include "helpers/restoration_kill_job.h"

namespace ravex::testing {
namespace {

TEST(KillPoints, RestorationKeepingTheFirstCopy) {
  const KillPointResult r = RunAtEveryKillPoint(RestorationJob(true));
  std::cout << "restoration keeping a copy: recovered " << r.recovered << " of " << r.points
            << " kill points\n";
  for (const std::string& f : r.failures) ADD_FAILURE() << f;
  EXPECT_EQ(r.points, r.recovered);
  EXPECT_GT(r.points, 40) << "the job did not run";
}

TEST(KillPoints, RestorationKeepingNoCopy) {
  const KillPointResult r = RunAtEveryKillPoint(RestorationJob(false));
  std::cout << "restoration keeping no copy: recovered " << r.recovered << " of " << r.points
            << " kill points\n";
  for (const std::string& f : r.failures) ADD_FAILURE() << f;
  EXPECT_EQ(r.points, r.recovered);
  EXPECT_GT(r.points, 40) << "the job did not run";
}

}  // namespace
}  // namespace ravex::testing
