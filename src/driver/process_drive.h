// One disk of the drive loop: compare the CureTable's state with the
// TransferFile's stamps, decide what the disk needs, run it, replace the old
// table by a completed new one, and mark or cut the TransferFile.
#pragma once

#include <cstdint>
#include <string_view>

#include "maintenance/workspace.h"
#include "restore/free_space.h"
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

// Results for the drive loop: 0 next drive; 1 or 55 stop; 2 reboot.
inline constexpr int16_t kDriveNext = 0;
inline constexpr int16_t kDriveStop = 1;
inline constexpr int16_t kDriveReboot = 2;

int16_t ProcessDrive(maintenance::Workspace& w, char drive, std::string_view tableDir,
                     int16_t tableType, bool restorationMode, bool restoreHidden);
// Opens the TransferFile and the old table.  restoreHidden is cleared when
// the TransferFile was not hidden.
int16_t DecideDriveAction(maintenance::Workspace& w, const tables::DrivePaths& paths,
                          bool restorationMode, bool& restoreHidden);
int16_t UpdateDriveTables(maintenance::Workspace& w, const tables::DrivePaths& paths,
                          bool restoreHidden, bool restorationMode, int16_t tableType);
int16_t CreateDriveTables(maintenance::Workspace& w, const tables::DrivePaths& paths,
                          bool restoreHidden, int16_t tableType);

// 1 too little room to write a new table beside the old one, 0 enough.
int16_t HasRoomForUpdate(support::Runtime& rt, const tables::TableContext& oldTable);
// The room check counts free space as the restoration does.
using restore::FreeKilobytes;
using restore::HalvedProduct;

}  // namespace ravex::driver
