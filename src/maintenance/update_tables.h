// The update driver: reads the TransferFile's commands in file order, folds
// the change batches into the ChangeList, deals with restoration requests
// and, in normal mode, has the old table and the ChangeList merged into the
// new table.
#pragma once

#include <cstdint>
#include <string_view>

#include "maintenance/workspace.h"

namespace ravex::maintenance {

// What UpdateTables ends with.
enum class UpdateResult : int16_t {
  kComplete = 0,                   // the new table is complete
  kRequestHandled = 1,             // a restoration request was dealt with
  kNothingToChange = 2,            // only the table's stamp changes
  kCompleteLastCaptureFailed = 3,  // complete; the last file taken in was not captured
  kError = -1,                     // shown
  kRequestFailed = -2,             // the request handling failed
  kRequestNotLast = -3,            // something follows the request (message 20)
  kWriteFailed = -4,               // writing the new table failed
  kReboot = -5,                    // REBOOT chosen at the request question
  kStopDisk = support::kStopDisk,  // interrupted: the StopCodes pass through
  kStopProgram = support::kStopProgram,
};

// PrescanRequests results besides the request counts.
inline constexpr int16_t kPrescanZeroTable = -223;
inline constexpr int16_t kPrescanFailed = -222;

// The user's answers to the restoration-request question.
inline constexpr int kRequestReboot = 1;
inline constexpr int kRequestDoNotProcess = 2;
inline constexpr int kRequestEndWork = 3;

// The old table is open for reading, the new one created.
UpdateResult UpdateTables(Workspace& w, bool restorationMode, int16_t tableType);

// With the TransferFile open at its start: n >= 0 requests and no batch
// after the first of them; -n a batch follows the n-th request; -223 a Z
// command; -222 the scan failed.  The file is open at its start afterwards.
int16_t PrescanRequests(Workspace& w);
// Closes the file unchanged and opens it again under path (a heap copy, as
// the reader's own copy goes with the close).  0, or -1 when either step
// failed.
int16_t ReopenTransferFile(Workspace& w, const char* path);
// What the ChangeList stands for while a batch is merged into it.
enum class ListHolds {
  kChanges,   // the changes since the table: a file it lacks may be in the table
  kWholeDisk  // the full listing of a creation: a file it lacks is on no list
};

// The reader stands after a B command: 0 merged up to the end record; 1 an
// error was reported.  Over a full listing, a deleted file that the list
// lacks is nothing to do, and an added or changed one is an addition.
int16_t MergeChangeBatch(Workspace& w, ListHolds holds = ListHolds::kChanges);
// The reader stands after the R command to handle: 0; -1 list error or an
// item of another kind; -2 reader error.
int16_t CollectRequestItems(Workspace& w);

}  // namespace ravex::maintenance
