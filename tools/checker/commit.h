// The order in which a run puts its files on the disk, and what the next run
// does about a run that was killed on the way.
//
// Every new file is first written whole under a temporary name and
// committed: the snapshot, the side file, the TransferFile.  The moment the
// new TransferFile takes its name is the moment the run counts as done;
// the side file and the snapshot follow it.  So at any instant the disk
// holds the old TransferFile and the old snapshot (and perhaps unfinished
// temporary files), or the new TransferFile and complete temporary files
// that finish the work.  Nothing is ever torn, and a kill never leaves a
// TransferFile and a snapshot that do not belong together, which would
// force a listing from scratch.
#pragma once

#include <cstdint>
#include <string>

#include "checker/plan.h"
#include "platform/dos.h"

namespace ravex::checker {

struct DriveFiles {
  std::string dir;
  std::string transfer;
  std::string side;
  std::string snapshot;
  // The temporary names the new files are written under.
  std::string transferTemp;
  std::string sideTemp;
  std::string snapshotTemp;
};

// The temporary name beside a file: its extension becomes "$$$".
std::string TemporaryName(const std::string& path);

enum class Recovery {
  kNone,      // nothing was left
  kUndone,    // unfinished temporary files were deleted; the old files stand
  kFinished,  // the new files were put in place
};

// Looks for what an interrupted run left and finishes or undoes its work.
// 0, or the DOS error that stopped it (failed names the file).
uint16_t RecoverInterrupted(platform::Dos& dos, const DriveFiles& files, char drive, Recovery& what,
                            std::string& failed);

// Writes what the plan says in the order above.  0, or the DOS error that
// stopped it (failed names the file).
uint16_t CommitPlan(platform::Dos& dos, const DriveFiles& files, const Plan& plan,
                    std::string& failed);

}  // namespace ravex::checker
