// Every named resource number must reach a record of its own table: a name
// that fell off the end of a table would show the overflow message, a blank
// hint or a default attribute instead of failing loudly.
#include "ui/resource_ids.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>

#include "ui/resources.h"
#include "ui/ui.h"

namespace ravex::ui {
namespace {

constexpr int16_t kMessageIds[] = {
    kMsgNoTable,
    kMsgNothingPrepared,
    kMsgTransferDoesNotFit,
    kMsgOnlyFullCreation,
    kMsgRequestInCreation,
    kMsgTransferDamaged,
    kMsgTransferReadError,
    kMsgTransferNotOpen,
    kMsgTransferBadErrorCode,
    kMsgNotAnAddition,
    kMsgListAlreadyOpen,
    kMsgListNotOpen,
    kMsgListDuplicate,
    kMsgListNoCurrent,
    kMsgListBadErrorCode,
    kMsgBadTransferState,
    kMsgReaderInternal,
    kMsgProcessed,
    kMsgTransferBadStructure,
    kMsgRequestNotLast,
    kMsgRequestWithoutExecutables,
    kMsgNoRoom,
    kMsgZeroLength,
    kMsgBadExeStructure,
    kMsgNameTooLong,
    kMsgFltBlkError,
    kMsgBadPlanStep,
    kMsgOpenForRead,
    kMsgOpenForWrite,
    kMsgFileLength,
    kMsgRead,
    kMsgWrite,
    kMsgSeek,
    kMsgDelete,
    kMsgRenameFailed,
    kMsgOpenForModify,
    kMsgTableUnreadable,
    kMsgTableStructure,
    kMsgSetHidden,
    kMsgClearHidden,
    kMsgGetStamp,
    kMsgSetStamp,
    kMsgSetReadOnly,
    kMsgClearReadOnly,
    kMsgDamagedTable,
    kMsgNothingRestorable,
    kMsgNotBootedFromFloppy,
    kMsgNoExecutables,
    kMsgBootSectorUnreadable,
    kMsgNoRoomForCopies,
    kMsgFreeSpaceUnknown,
    kMsgNoTableType,
    kMsgNothingSelected,
    kMsgNotStartedFromFloppy,
    kMsgFloppyNotProtected,
    kMsgNoRequestFound,
    kMsgInterruptedWorkFinished,
    kMsgUnfinishedTableRemoved,
    kMsgPlacementFinished,
    kMsgAllRestored,
    kMsgSomeNotRestored,
    kMsgWriteFailed,
    kMsgPlacementUndone,
    kMsgUnknownTableFormat,
    kMsgNoMemory,
};

constexpr int16_t kHintIds[] = {
    kHintNone,           kHintUpdateGeneral,   kHintCreateGeneral,
    kHintUpdatePersonal, kHintCreatePersonal,  kHintOutdated,
    kHintSelected,       kHintNotSelected,     kHintRestored,
    kHintNotRestored,    kHintReadingTransfer, kHintAnalysingEnvironment,
    kHintAnalysingState, kHintRestoring,       kHintFinishingDisk,
    kHintNotice,         kHintRestorationDone,
};

constexpr int16_t kStringIds[] = {
    kStringAnalysingTables, kStringHelpReminder,   kStringMessageTitle,     kStringProcessed,
    kStringUnknownOption,   kStringPathTooLong,    kStringUnknownParameter, kStringOldDos,
    kStringTitle,           kStringDirectoryTitle,
};

constexpr int16_t kPaletteIds[] = {
    kPaletteWindow,    kPaletteAlert,  kPaletteInverse,   kPaletteStatus,     kPaletteWindowAccent,
    kPaletteHighlight, kPaletteButton, kPaletteAlertText, kPaletteWindowText, kPaletteStatusWarning,
};

// The block a message number belongs to, by its hundreds.
int16_t BlockOf(int16_t id) {
  for (int16_t block = kMessageBlockCount - 1; block >= 0; --block)
    if (id >= MessageBlockBase(block)) return block;
  return -1;
}

TEST(ResourceIdsTest, EveryMessageHasItsOwnRecordBeforeTheOverflowMessage) {
  for (const int16_t id : kMessageIds) {
    SCOPED_TRACE(id);
    const int16_t block = BlockOf(id);
    ASSERT_GE(block, 0);
    const auto records = MessageBlockRecords(block);
    const int index = id - MessageBlockBase(block);
    // The block's last record is the overflow message, never a named one.
    ASSERT_LT(index, static_cast<int>(records.size()) - 1);
    EXPECT_EQ(&LocateMessage(id), &records[static_cast<std::size_t>(index)]);
  }
}

TEST(ResourceIdsTest, EveryHintNamesAStringAndAPaletteEntry) {
  for (const int16_t id : kHintIds) {
    SCOPED_TRACE(id);
    const HintEntry* hint = GetHint(id);
    ASSERT_NE(hint, nullptr);
    EXPECT_NE(GetString(hint->string), nullptr);
    EXPECT_GE(hint->colour, 0);
    EXPECT_LT(hint->colour, kPaletteSize);
  }
}

TEST(ResourceIdsTest, EveryStringAndPaletteEntryExists) {
  for (const int16_t id : kStringIds) EXPECT_NE(GetString(id), nullptr) << "string " << id;
  for (const int16_t id : kPaletteIds) {
    EXPECT_GE(id, 0);
    EXPECT_LT(id, kPaletteSize) << "palette " << id;
  }
}

// One name per number: two names for one message would let a search miss a caller.
TEST(ResourceIdsTest, NoNumberHasTwoNames) {
  const auto distinct = [](auto ids) {
    for (std::size_t i = 0; i < std::size(ids); ++i)
      for (std::size_t j = i + 1; j < std::size(ids); ++j)
        if (ids[i] == ids[j]) return false;
    return true;
  };
  EXPECT_TRUE(distinct(std::to_array(kMessageIds)));
  EXPECT_TRUE(distinct(std::to_array(kHintIds)));
  EXPECT_TRUE(distinct(std::to_array(kStringIds)));
  EXPECT_TRUE(distinct(std::to_array(kPaletteIds)));
}

}  // namespace
}  // namespace ravex::ui
