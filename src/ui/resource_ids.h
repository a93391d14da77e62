// The numbers by which the code names its resources: catalogue messages,
// status-line hints, strings and palette entries.  One name per number, so
// that a search for a message finds every place that shows it.  The file
// messages of the support layer stay there (support cannot see ui); they are
// brought in here so that this list is the whole catalogue the code uses.
#pragma once

#include <cstdint>

#include "support/file_ops.h"
#include "support/runtime.h"

namespace ravex::ui {

// Catalogue, first block: tables and the TransferFile.
inline constexpr int16_t kMsgNoTable = 0;
inline constexpr int16_t kMsgNothingPrepared = 1;
inline constexpr int16_t kMsgTransferDoesNotFit = 2;
inline constexpr int16_t kMsgOnlyFullCreation = 3;
inline constexpr int16_t kMsgRequestInCreation = 4;
inline constexpr int16_t kMsgTransferDamaged = 5;
inline constexpr int16_t kMsgTransferReadError = 6;
inline constexpr int16_t kMsgTransferNotOpen = 7;
inline constexpr int16_t kMsgTransferBadErrorCode = 8;
inline constexpr int16_t kMsgNotAnAddition = 9;
inline constexpr int16_t kMsgListAlreadyOpen = 10;
inline constexpr int16_t kMsgListNotOpen = 11;
inline constexpr int16_t kMsgListDuplicate = 12;
inline constexpr int16_t kMsgListNoCurrent = 13;
inline constexpr int16_t kMsgListBadErrorCode = 14;
inline constexpr int16_t kMsgBadTransferState = 16;
inline constexpr int16_t kMsgReaderInternal = 17;
inline constexpr int16_t kMsgProcessed = 18;
inline constexpr int16_t kMsgTransferBadStructure = 19;
inline constexpr int16_t kMsgRequestNotLast = 20;
inline constexpr int16_t kMsgRequestWithoutExecutables = 21;
inline constexpr int16_t kMsgNoRoom = 22;

// Second block: files.
inline constexpr int16_t kMsgZeroLength = 200;       // the file is empty
inline constexpr int16_t kMsgBadExeStructure = 201;  // entry point outside the load image
inline constexpr int16_t kMsgNameTooLong = 202;      // a full name of 100 characters or more
inline constexpr int16_t kMsgFltBlkError = 203;      // regions overlap when the gaps are covered
inline constexpr int16_t kMsgBadPlanStep = 204;
using support::kMsgClearHidden;    // 217
using support::kMsgClearReadOnly;  // 221
using support::kMsgDelete;         // 211
using support::kMsgFileLength;     // 207
using support::kMsgGetStamp;       // 218
using support::kMsgOpenForModify;  // 213
using support::kMsgOpenForRead;    // 205
using support::kMsgOpenForWrite;   // 206
using support::kMsgRead;           // 208
using support::kMsgSeek;           // 210
using support::kMsgSetHidden;      // 216
using support::kMsgSetReadOnly;    // 220
using support::kMsgSetStamp;       // 219
using support::kMsgWrite;          // 209
inline constexpr int16_t kMsgRenameFailed = 212;
inline constexpr int16_t kMsgTableUnreadable = 214;
inline constexpr int16_t kMsgTableStructure = 215;

// Third block: the run and the restoration.
inline constexpr int16_t kMsgDamagedTable = 301;
inline constexpr int16_t kMsgNothingRestorable = 304;
inline constexpr int16_t kMsgNotBootedFromFloppy = 305;
inline constexpr int16_t kMsgNoExecutables = 306;
inline constexpr int16_t kMsgBootSectorUnreadable = 307;
inline constexpr int16_t kMsgNoRoomForCopies = 308;
inline constexpr int16_t kMsgFreeSpaceUnknown = 309;
inline constexpr int16_t kMsgNoTableType = 310;
inline constexpr int16_t kMsgNothingSelected = 311;
inline constexpr int16_t kMsgNotStartedFromFloppy = 312;
inline constexpr int16_t kMsgFloppyNotProtected = 313;
inline constexpr int16_t kMsgNoRequestFound = 314;
inline constexpr int16_t kMsgInterruptedWorkFinished = 315;
inline constexpr int16_t kMsgUnfinishedTableRemoved = 316;
inline constexpr int16_t kMsgPlacementFinished = 317;
inline constexpr int16_t kMsgAllRestored = 318;
inline constexpr int16_t kMsgSomeNotRestored = 319;
inline constexpr int16_t kMsgWriteFailed = 320;
inline constexpr int16_t kMsgPlacementUndone = 321;
inline constexpr int16_t kMsgUnknownTableFormat = 322;

// Common block.
using support::kMsgNoMemory;  // 400

// Status-line hints.
inline constexpr int16_t kHintNone = 0;
inline constexpr int16_t kHintUpdateGeneral = 1;
inline constexpr int16_t kHintCreateGeneral = 2;
inline constexpr int16_t kHintUpdatePersonal = 3;
inline constexpr int16_t kHintCreatePersonal = 4;
inline constexpr int16_t kHintOutdated = 5;
inline constexpr int16_t kHintSelected = 6;
inline constexpr int16_t kHintNotSelected = 7;
inline constexpr int16_t kHintRestored = 8;
inline constexpr int16_t kHintNotRestored = 9;
inline constexpr int16_t kHintReadingTransfer = 10;
inline constexpr int16_t kHintAnalysingEnvironment = 11;
inline constexpr int16_t kHintAnalysingState = 12;
inline constexpr int16_t kHintRestoring = 14;
inline constexpr int16_t kHintFinishingDisk = 17;
inline constexpr int16_t kHintNotice = 18;
inline constexpr int16_t kHintRestorationDone = 19;

// Strings.
inline constexpr int16_t kStringAnalysingTables = 0;
inline constexpr int16_t kStringHelpReminder = 1;
inline constexpr int16_t kStringMessageTitle = 22;
inline constexpr int16_t kStringProcessed = 23;  // the prefix of a percentage
inline constexpr int16_t kStringUnknownOption = 24;
inline constexpr int16_t kStringPathTooLong = 25;
inline constexpr int16_t kStringUnknownParameter = 26;
inline constexpr int16_t kStringOldDos = 27;
inline constexpr int16_t kStringTitle = 29;
inline constexpr int16_t kStringDirectoryTitle = 30;

// Palette entries, named after what they look like in the colour scheme.
inline constexpr int16_t kPaletteWindow = 0;   // white on blue: frames, waits
inline constexpr int16_t kPaletteAlert = 1;    // yellow on red: message and critical-error boxes
inline constexpr int16_t kPaletteInverse = 3;  // black on grey: help, choices, input
inline constexpr int16_t kPaletteStatus = 4;   // black on cyan: the status line
inline constexpr int16_t kPaletteWindowAccent = 5;    // yellow on blue: titles, outdated files
inline constexpr int16_t kPaletteHighlight = 6;       // black on cyan: the list's bar
inline constexpr int16_t kPaletteButton = 8;          // white on red: the catalogue button
inline constexpr int16_t kPaletteAlertText = 9;       // black on red: critical-error buttons
inline constexpr int16_t kPaletteWindowText = 10;     // cyan on blue: texts in windows
inline constexpr int16_t kPaletteStatusWarning = 11;  // red on cyan: low free memory

}  // namespace ravex::ui
