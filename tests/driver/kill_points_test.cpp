// A table update and a table creation cut short at every DOS file call in
// turn, then run again: the disk ends as an uninterrupted run leaves it.
#include "helpers/kill_points.h"

#include <gtest/gtest.h>

#include <iostream>

#include "helpers/kill_point_jobs.h"

namespace ravex::testing {
namespace {

void ExpectEveryPointRecovers(const char* job, const KillPointResult& r) {
  std::cout << job << ": recovered " << r.recovered << " of " << r.points << " kill points\n";
  for (const std::string& f : r.failures) ADD_FAILURE() << job << ": " << f;
  EXPECT_EQ(r.points, r.recovered);
  EXPECT_GT(r.points, 20) << "the job did not run";
}

TEST(KillPoints, SmallUpdate) {
  ExpectEveryPointRecovers("update", RunAtEveryKillPoint(SmallUpdateJob()));
}

TEST(KillPoints, CreationOverAnOldTable) {
  ExpectEveryPointRecovers("creation", RunAtEveryKillPoint(CreationOverOldTableJob()));
}

TEST(KillPoints, UpdateWithNothingToCapture) {
  ExpectEveryPointRecovers("nothing to capture", RunAtEveryKillPoint(NothingToCaptureJob()));
}

}  // namespace
}  // namespace ravex::testing
