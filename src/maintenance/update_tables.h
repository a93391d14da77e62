// The update driver: reads the TransferFile's commands in file order, folds
// the change batches into the ChangeList, deals with restoration requests
// and, in normal mode, has the old table and the ChangeList merged into the
// new table.
#pragma once

#include <cstdint>
#include <string_view>

#include "maintenance/workspace.h"

namespace ravex::maintenance {

// Results of UpdateTables besides the StopCode values 50 and 55.
inline constexpr int16_t kUpdateComplete = 0;
inline constexpr int16_t kUpdateRequestHandled = 1;
inline constexpr int16_t kUpdateNothingToChange = 2;
inline constexpr int16_t kUpdateCompleteLastCaptureFailed = 3;
inline constexpr int16_t kUpdateError = -1;
inline constexpr int16_t kUpdateRequestFailed = -2;
inline constexpr int16_t kUpdateRequestNotLast = -3;
inline constexpr int16_t kUpdateWriteFailed = -4;
inline constexpr int16_t kUpdateReboot = -5;

// PrescanRequests results besides the request counts.
inline constexpr int16_t kPrescanZeroTable = -223;
inline constexpr int16_t kPrescanFailed = -222;

// The user's answers to the restoration-request question.
inline constexpr int kRequestReboot = 1;
inline constexpr int kRequestDoNotProcess = 2;
inline constexpr int kRequestEndWork = 3;

// The old table is open for reading, the new one created.
int16_t UpdateTables(Workspace& w, bool restorationMode, int16_t tableType);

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
