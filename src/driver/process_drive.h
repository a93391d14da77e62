// One disk of the drive loop: compare the CureTable's state with the
// TransferFile's stamps, decide what the disk needs, run it, replace the old
// table by a completed new one, and mark or cut the TransferFile.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/room_check.h"
#include "maintenance/workspace.h"
#include "tables/table_names.h"

namespace ravex::driver {

// DriveAction.
inline constexpr int16_t kNothingToDo = 0;
inline constexpr int16_t kUpdate = 1;
inline constexpr int16_t kCreate = 2;
inline constexpr int16_t kRequestPending = 3;
// After a run that was cut short (see recovery.h): a complete new table to
// put in place, a TransferFile to mark, or a disk to leave as it is.
inline constexpr int16_t kFinishInterrupted = 4;
inline constexpr int16_t kMarkInterrupted = 5;
inline constexpr int16_t kLeaveForNextRun = 6;
inline constexpr int16_t kRefusedMismatch = -1;
inline constexpr int16_t kRefusedNothingPrepared = -2;
inline constexpr int16_t kRefusedReaderError = -3;

// What the drive loop does after a disk: go on to the next one, stop, or
// reboot.  A StopCode left by the disk's work stops the loop as well.
enum class DriveResult : int16_t {
  kNext = 0,
  kStop = 1,
  kReboot = 2,
  kStopDisk = support::kStopDisk,
  kStopProgram = support::kStopProgram,
};
inline constexpr DriveResult kDriveNext = DriveResult::kNext;
inline constexpr DriveResult kDriveStop = DriveResult::kStop;
inline constexpr DriveResult kDriveReboot = DriveResult::kReboot;

DriveResult ProcessDrive(maintenance::Workspace& w, char drive, std::string_view tableDir,
                         int16_t tableType, bool restorationMode, bool restoreHidden);
// Opens the TransferFile and the old table.  restoreHidden is cleared when
// the TransferFile was not hidden.
int16_t DecideDriveAction(maintenance::Workspace& w, const tables::DrivePaths& paths,
                          bool restorationMode, bool& restoreHidden);
DriveResult UpdateDriveTables(maintenance::Workspace& w, const tables::DrivePaths& paths,
                              bool restoreHidden, bool restorationMode, int16_t tableType);
DriveResult CreateDriveTables(maintenance::Workspace& w, const tables::DrivePaths& paths,
                              bool restoreHidden, int16_t tableType);

}  // namespace ravex::driver
