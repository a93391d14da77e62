// What one run writes for a drive, decided from the snapshot and the
// TransferFile found there and the files found now.  Pure: the DOS work is
// done by the caller.
#pragma once

#include <cstdint>
#include <functional>

#include "checker/compare.h"
#include "checker/snapshot.h"
#include "checker/transfer_out.h"
#include "platform/dos_time.h"

namespace ravex::checker {

struct Previous {
  bool snapshotOk = false;
  Snapshot snapshot;
  bool transferOk = false;
  ExistingTransfer transfer;
  // The TransferFile's changes (its records before the requests) hold a
  // whole listing until the cure module reads them: tens of megabytes that
  // would stand beside two lists of a million files.  They are let go while
  // the drive is walked and read again only when a run needs them;
  // readChanges gives them back exactly as they were, or false.
  bool changesLetGo = false;
  std::size_t changesSize = 0;
  std::function<bool(Bytes& changes)> readChanges;
};

struct Plan {
  bool full = false;           // Z and a listing of every file
  bool writeTransfer = false;  // otherwise the TransferFile stays as it is
  Bytes transfer;
  bool request = false;  // an R block was written: side holds the side file
  Bytes side;
  // A listing from scratch carries the old TransferFile's requests over,
  // and the side file that names them stays as it is.
  bool keepSide = false;
  bool writeSnapshot = false;
  Snapshot snapshot;
  Comparison comparison;
  uint16_t base = 0;  // state numbers of the TransferFile written
  uint16_t state = 0;
  bool droppedRequest = false;  // an old request was removed, nothing else changed
  int carriedRequests = 0;      // items of requests carried into a listing from scratch
  bool tooLarge = false;        // even a listing from scratch exceeds what can be read back
  bool changesLost = false;     // the old TransferFile changed during the run: nothing planned
};

// The state number after last; 0 means "refused" to the cure module, so it
// is skipped when the count wraps.
uint16_t NextState(uint16_t last);

// The four bytes the checker carries in its stamps: the DOS time and date of
// writing, as a person reading the file would want them.
Stamp MakeStamp(uint16_t state, platform::DosStamp written);

// now is taken apart: its entries move into the plan's snapshot.
Plan MakePlan(const Previous& previous, std::vector<FileEntry> now, const CompareRules& rules,
              platform::DosStamp written);

}  // namespace ravex::checker
