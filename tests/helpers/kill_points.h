// Kill points: a job of the program stopped dead at each of its DOS file
// calls in turn (a power failure, a closed terminal, a SIGKILL), then simply
// run again as a user would, must leave the disks exactly as one run to its
// end does.  A job is a disk layout, a command line and key scripts, so a
// further operation of the program is a further job of a few lines.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/script_keys.h"
#include "platform/testing/test_machine.h"

namespace ravex::testing {

// Every file of the mounted drives, "C:/NAME" to its bytes and its DOS
// attributes.  A CureTable ("RAVEXE-" names) has the time of writing in its
// header masked: no two runs write the same one, everything else of it must
// be equal byte for byte.
using DiskState = std::map<std::string, std::string>;
using DriveDirs = std::map<char, std::filesystem::path>;

DiskState ReadDiskState(const DriveDirs& drives);
// The names whose bytes or attributes differ, for a failure message.
std::string DescribeDifference(const DiskState& want, const DiskState& got);

struct KillPointJob {
  std::string drives = "C";  // each letter mounted on a fresh directory of its own
  std::string readOnlyDrives;
  // Lays out the drives' files; the directories are empty when it is called.
  std::function<void(const DriveDirs&)> prepare;
  // Anything else the machine needs (program path, boot drive, DOS version).
  std::function<void(platform::testing::TestMachineOptions&)> configure;
  std::vector<std::string> args{"/C", "C:"};
  // The keys of the run that is cut short (and of the uninterrupted one).
  std::vector<platform::ScriptKey> keys;
  // The keys of the run after the kill: it may say what it found.
  std::vector<platform::ScriptKey> keysAgain;
  // When set, the keys of the run after the kill from what the kill left on
  // the disks, for runs whose messages about it come before questions that
  // no one key answers alike.
  std::function<std::vector<platform::ScriptKey>(const DriveDirs&)> keysAgainFor;
  // Exit statuses the run after the kill may end with besides the
  // uninterrupted run's: one that finds the work already done says so.
  std::vector<int> alsoEndsWith;
};

struct KillPointResult {
  int points = 0;  // DOS file calls of the uninterrupted run: each is a kill point
  int recovered = 0;
  std::vector<std::string> failures;  // one line for each point that did not recover
};

// Runs the job to its end for the reference, then for every kill point n
// from 1 to the last: lays the disks out afresh, runs the job in a child
// process stopped dead before its n-th DOS file call, runs it again to its
// end, and compares the disks with the reference.
KillPointResult RunAtEveryKillPoint(const KillPointJob& job);

// Empties dirs and lays the job's files out in them.
void LayOutDrives(const KillPointJob& job, const DriveDirs& dirs);

// One run of the job's program on dirs; its exit status.  inject may put
// faults on the machine before the program starts; keysLeft receives how
// many keys of the script were not used, calls how many DOS file calls the
// run made.
int RunProgramOn(const DriveDirs& dirs, const KillPointJob& job,
                 const std::vector<platform::ScriptKey>& keys,
                 const std::function<void(platform::testing::FaultDos&)>& inject = {},
                 std::size_t* keysLeft = nullptr, int* calls = nullptr);

// Fresh directories for a job's drives, removed with everything in them.
class ScratchDrives {
 public:
  explicit ScratchDrives(const KillPointJob& job);
  ~ScratchDrives();
  ScratchDrives(const ScratchDrives&) = delete;
  ScratchDrives& operator=(const ScratchDrives&) = delete;
  // Lays the job's files out afresh.
  const DriveDirs& Prepare(const KillPointJob& job);
  const DriveDirs& dirs() const { return dirs_; }

 private:
  std::filesystem::path root_;
  DriveDirs dirs_;
};

}  // namespace ravex::testing
