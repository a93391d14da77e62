#include "driver/process_drive.h"

#include <chrono>

#include "driver/recovery.h"
#include "maintenance/create_tables.h"
#include "maintenance/update_tables.h"
#include "restore/interrupted.h"
#include "support/file_ops.h"
#include "ui/choice.h"
#include "ui/resource_ids.h"
#include "ui/status_line.h"

namespace ravex::driver {

namespace {

using maintenance::CreateResult;
using maintenance::UpdateResult;
using maintenance::Workspace;

uint32_t SecondsSince1970() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

void CloseContext(support::Runtime& rt, tables::TableContext& ctx) {
  if (ctx.IsOpen()) tables::CloseTable(rt, ctx);
}

void RestoreHidden(Workspace& w, const tables::DrivePaths& paths, bool restoreHidden) {
  if (restoreHidden) transfer::HideTransferFile(w.rt, paths.transfer);
}

// The new table is deleted only when it was made: a failed creation has
// already been reported and must not be reported again.
void DeleteNewTable(Workspace& w, const tables::DrivePaths& paths) {
  if (support::GetAttributes(w.rt, paths.newTable) >= 0)
    tables::DeleteTableFile(w.rt, paths.newTable);
}

// Attributes that could not be read when the old table was opened are
// asked for again: the old table is still there.
void WearOldAttributes(Workspace& w) {
  if (w.oldTable.savedAttributes < 0)
    w.oldTable.savedAttributes = support::GetAttributes(w.rt, w.oldTable.path);
  if (w.oldTable.savedAttributes >= 0)
    support::SetAttributes(w.rt, w.newTable.path, static_cast<uint8_t>(w.oldTable.savedAttributes));
}

// Only a complete new table gets its end marker: a run cut short takes a
// new table whose end marker is on the disk for finished work.  It is
// complete only when the marker and its last buffer reached the disk;
// otherwise it must never take the old one's place.  It wears the old
// table's attributes before anything else happens, so that it has them also
// when a later run finishes the replacement.
bool FinishNewTable(Workspace& w, bool complete) {
  if (!complete) {
    CloseContext(w.rt, w.newTable);
    return false;
  }
  if (tables::FinishTable(w.rt, w.newTable) != 0) return false;
  WearOldAttributes(w);
  return true;
}

// The old table makes way for the finished new one.
int16_t ReplaceOldTable(Workspace& w, const tables::DrivePaths& paths) {
  if (support::GetAttributes(w.rt, paths.table) >= 0) tables::DeleteTableFile(w.rt, paths.table);
  return tables::ReplaceTable(w.rt, w.newTable, w.oldTable);
}

// The TransferFile is marked before the old table makes way: from then on
// the complete new table beside a TransferFile of its own state tells a run
// that finds the two that only the replacement is left.
int16_t PutNewTableInPlace(Workspace& w, const tables::DrivePaths& paths) {
  transfer::CloseTransferFile(w.reader, transfer::kMarkProcessed);
  return ReplaceOldTable(w, paths);
}

DriveResult ResultOfStopCode(int16_t stopCode) {
  if (stopCode == support::kStopProgram) return DriveResult::kStopProgram;
  if (stopCode == support::kStopDisk) return DriveResult::kStopDisk;
  return kDriveNext;
}

bool IsComplete(UpdateResult f) {
  return f == UpdateResult::kComplete || f == UpdateResult::kCompleteLastCaptureFailed;
}

bool IsComplete(CreateResult r) {
  return r == CreateResult::kComplete || r == CreateResult::kCompleteSomeNotCaptured;
}

DriveResult FinishUpdate(Workspace& w, const tables::DrivePaths& paths, UpdateResult f) {
  switch (f) {
    case UpdateResult::kComplete:
    case UpdateResult::kCompleteLastCaptureFailed:
      PutNewTableInPlace(w, paths);
      return kDriveNext;
    case UpdateResult::kRequestHandled:
      transfer::CloseTransferFile(w.reader, transfer::kCutRequests);
      DeleteNewTable(w, paths);
      return kDriveNext;
    case UpdateResult::kNothingToChange:
      // Only the table's stamp changes.  It changes in a copy that takes the
      // table's place as a new table does, so that a run cut short leaves
      // the old table or the new one, attributes and all, never a table
      // opened for writing.  A table that cannot be copied keeps the changes
      // waiting.
      if (tables::CopyTableWithFreshHeader(w.rt, paths.table, paths.newTable) == 0) {
        WearOldAttributes(w);
        PutNewTableInPlace(w, paths);
      } else {
        DeleteNewTable(w, paths);
        transfer::CloseTransferFile(w.reader, transfer::kLeaveUnchanged);
      }
      return kDriveNext;
    case UpdateResult::kRequestNotLast:
      DeleteNewTable(w, paths);
      tables::DeleteTableFile(w.rt, paths.table);
      transfer::CloseTransferFile(w.reader, transfer::kLeaveUnchanged);
      return kDriveNext;
    default:
      DeleteNewTable(w, paths);
      transfer::CloseTransferFile(w.reader, transfer::kLeaveUnchanged);
      if (f == UpdateResult::kStopProgram) return kDriveStop;
      if (f == UpdateResult::kReboot) return kDriveReboot;
      return kDriveNext;
  }
}

// Normal mode: the checker asks for a restoration, which only a boot from
// the write-protected floppy can do.
DriveResult AskAboutRequest(Workspace& w, const tables::DrivePaths& paths, bool restoreHidden) {
  int choice = 0;
  while (w.rt.stopCode == 0 && choice == 0)
    choice = ui::ShowChoice(w.ui, ui::kChoiceRestorationRequest);
  if (choice == maintenance::kRequestDoNotProcess) {
    transfer::SetSideFilePath(w.rt, w.side, paths.sideFile);
    transfer::DeleteSideFile(w.rt, w.side);
    // Something other than requests after the first one breaks the file's
    // grammar; it is left as it is.
    if (transfer::SkipRequests(w.reader) != 0)
      transfer::CloseTransferFile(w.reader, transfer::kLeaveUnchanged);
  } else {
    transfer::CloseTransferFile(w.reader, transfer::kLeaveUnchanged);
  }
  CloseContext(w.rt, w.oldTable);
  RestoreHidden(w, paths, restoreHidden);
  return choice == maintenance::kRequestReboot ? kDriveReboot : DriveResult::kStopProgram;
}

// A run cut short left the disk's work done but for its last steps.
void FinishInterruptedRun(Workspace& w, const tables::DrivePaths& paths, int16_t action) {
  CloseContext(w.rt, w.oldTable);
  if (action == kMarkInterrupted) {
    if (transfer::CloseTransferFile(w.reader, transfer::kMarkProcessed) == 0)
      w.rt.ShowMessage(kMsgInterruptedWorkFinished);
    return;
  }
  if (PutNewTableInPlace(w, paths) == 0) w.rt.ShowMessage(kMsgInterruptedWorkFinished);
}

int16_t ByRecords(Workspace& w) {
  switch (transfer::TransferHasRecords(w.reader)) {
    case 0:
      return kNothingToDo;
    case 1:
      return kRequestPending;
    default:
      w.rt.ShowMessage(ui::kMsgReaderInternal);
      return kRefusedReaderError;
  }
}

}  // namespace

int16_t DecideDriveAction(Workspace& w, const tables::DrivePaths& paths, bool restorationMode,
                          bool& restoreHidden) {
  // Opening leaves the archive attribute only, so ask first.  A file whose
  // attributes cannot be read was not hidden either.
  if (restoreHidden && transfer::IsTransferFileHidden(w.rt, paths.transfer) != 1)
    restoreHidden = false;
  if (transfer::OpenTransferFile(w.reader, paths.transfer) !=
      transfer::TransferOpenResult::kOpened) {
    w.reader.base.state = 0;
    w.reader.current.state = 0;
  }
  const uint16_t b = w.reader.base.state;
  const uint16_t c = w.reader.current.state;
  uint16_t t =
      tables::OpenTable(w.rt, paths.table, w.oldTable) == 0 ? w.rt.openedTableStamp.state : 0;

  switch (FindInterruptedRun(w, paths, b, c, t)) {
    case kFinishingLeft:
      return kFinishInterrupted;
    case kMarkingLeft:
      return kMarkInterrupted;
    case kRecoveryFailed:
      return kLeaveForNextRun;
    default:
      break;
  }
  if (t != 0 && t == b) return c != b ? kUpdate : ByRecords(w);
  // An old table that no longer matters stays under its name until the new
  // one takes its place, so that the disk never lacks a complete table.
  if (c != 0 && b == 0) {
    if (t != 0) tables::CloseTable(w.rt, w.oldTable);
    return kCreate;
  }
  if (c != 0) {
    w.rt.ShowMessage(t != 0 ? ui::kMsgTransferDoesNotFit : ui::kMsgNoTable);
    return kRefusedMismatch;
  }
  if (!restorationMode) w.rt.ShowMessage(ui::kMsgNothingPrepared);
  return kRefusedNothingPrepared;
}

DriveResult UpdateDriveTables(Workspace& w, const tables::DrivePaths& paths, bool restoreHidden,
                              bool restorationMode, int16_t tableType) {
  if (!restorationMode && HasRoomForUpdate(w.rt, w.oldTable)) {
    CloseContext(w.rt, w.oldTable);
    transfer::CloseTransferFile(w.reader, transfer::kLeaveUnchanged);
    w.rt.ShowMessage(ui::kMsgNoRoom);
    RestoreHidden(w, paths, restoreHidden);
    return ResultOfStopCode(w.rt.stopCode);
  }
  // A failed creation leaves the context closed: every write then fails.
  tables::CreateTable(w.rt, paths.newTable, w.newTable);
  UpdateResult f = maintenance::UpdateTables(w, restorationMode, tableType);
  ui::ShowHint(w.ui, ui::kHintFinishingDisk);
  if (!FinishNewTable(w, IsComplete(f)) && IsComplete(f)) f = UpdateResult::kWriteFailed;
  CloseContext(w.rt, w.oldTable);
  const DriveResult result = FinishUpdate(w, paths, f);
  RestoreHidden(w, paths, restoreHidden);
  return result;
}

DriveResult CreateDriveTables(Workspace& w, const tables::DrivePaths& paths, bool restoreHidden,
                              int16_t tableType) {
  tables::CreateTable(w.rt, paths.newTable, w.newTable);
  CreateResult r = maintenance::CreateTables(w, w.newTable, tableType);
  ui::ShowHint(w.ui, ui::kHintFinishingDisk);
  const bool complete = IsComplete(r);
  if (!FinishNewTable(w, complete) && complete) r = CreateResult::kWriteFailed;
  CloseContext(w.rt, w.oldTable);
  DriveResult result = kDriveNext;
  if (IsComplete(r)) {
    // The old-table context holds the table path even when there was none.
    w.oldTable.path = paths.table;
    PutNewTableInPlace(w, paths);
  } else {
    transfer::CloseTransferFile(w.reader, transfer::kLeaveUnchanged);
    DeleteNewTable(w, paths);
    if (r == CreateResult::kStopProgram) result = kDriveStop;
  }
  RestoreHidden(w, paths, restoreHidden);
  return result;
}

DriveResult ProcessDrive(Workspace& w, char drive, std::string_view tableDir, int16_t tableType,
                         bool restorationMode, bool restoreHidden) {
  CloseContext(w.rt, w.oldTable);
  CloseContext(w.rt, w.newTable);
  ui::ShowFreeMemory(w.ui);
  ui::ShowDrive(w.ui, drive);
  ui::ShowHint(w.ui, ui::kHintAnalysingState);

  tables::DrivePaths paths;
  if (!tables::BuildDrivePaths(w.rt, tableType, tableDir, drive, paths)) return kDriveNext;
  w.rt.tableStamp.time = SecondsSince1970();
  w.reader.describedDrive = drive;

  const int16_t action = DecideDriveAction(w, paths, restorationMode, restoreHidden);
  // A file that a restoration cut short was putting in place is put right
  // before anything reads or lists the disk's files.  Only a disk whose
  // files the program goes on to use is looked at.
  if (action >= 0) restore::FinishInterruptedPlacement(w.rt, drive);
  if (action < 0) {
    // The checker's data in the file no longer counts: state 0, cut to the header.
    w.reader.current.state = 0;
    w.rt.tableStamp.state = 0;
    transfer::CloseTransferFile(w.reader, transfer::kMarkProcessed);
    CloseContext(w.rt, w.oldTable);
    RestoreHidden(w, paths, restoreHidden);
    return kDriveNext;
  }
  w.rt.tableStamp.state = w.reader.current.state;

  switch (action) {
    case kFinishInterrupted:
    case kMarkInterrupted:
      FinishInterruptedRun(w, paths, action);
      RestoreHidden(w, paths, restoreHidden);
      return kDriveNext;
    case kLeaveForNextRun:
      CloseContext(w.rt, w.oldTable);
      transfer::CloseTransferFile(w.reader, transfer::kLeaveUnchanged);
      RestoreHidden(w, paths, restoreHidden);
      return kDriveNext;
    case kNothingToDo:
      if (!restorationMode) w.rt.ShowMessage(ui::kMsgProcessed);
      CloseContext(w.rt, w.oldTable);
      transfer::CloseTransferFile(w.reader, transfer::kMarkProcessed);
      RestoreHidden(w, paths, restoreHidden);
      return kDriveNext;
    case kCreate:
      return CreateDriveTables(w, paths, restoreHidden, tableType);
    case kRequestPending:
      if (!restorationMode) return AskAboutRequest(w, paths, restoreHidden);
      [[fallthrough]];
    default:
      transfer::SetSideFilePath(w.rt, w.side, paths.sideFile);
      return UpdateDriveTables(w, paths, restoreHidden, restorationMode, tableType);
  }
}

}  // namespace ravex::driver
