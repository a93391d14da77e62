// The reader of the checker's TransferFile: a 12-byte header of two
// StateStamps, then command records (B change batch, R restoration request,
// Z zero table), item lists of A, D and U records and their end records.
// The file is read front to back through one 8192-byte buffer; records are
// examined in place and only the item handed out is copied.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "support/file_ops.h"
#include "support/runtime.h"
#include "transfer/transfer_format.h"
#include "transfer/transfer_item.h"

namespace ravex::transfer {

inline constexpr uint32_t kTransferBufferSize = 8192;
// The longest record: head and a name of kMaxItemName characters (its zero
// is the head's tenth byte for an empty name).
inline constexpr uint32_t kLongestRecord = kRecordHeadSize + kMaxItemName;

// RCMD results besides the command letters.
inline constexpr int16_t kEndOfFile = 0;
inline constexpr int16_t kCmdBatch = kBatchLetter;
inline constexpr int16_t kCmdRequest = kRequestLetter;
inline constexpr int16_t kCmdZeroTable = kZeroTableLetter;
// RCMD and RITEM error codes.
inline constexpr int16_t kDamaged = 1;
inline constexpr int16_t kReadError = 2;
inline constexpr int16_t kNotOpen = 3;
inline constexpr int16_t kNoMemory = 4;
// RITEM: the end record was read.
inline constexpr int16_t kEndOfList = -1;

// CloseTransferFile modes.
inline constexpr int16_t kMarkProcessed = 0;
inline constexpr int16_t kLeaveUnchanged = 1;
inline constexpr int16_t kCutRequests = 2;

// The reader's state; one instance serves the whole program.
struct TransferReader {
  explicit TransferReader(support::Runtime& runtime) : rt(runtime) {}
  TransferReader(const TransferReader&) = delete;
  TransferReader& operator=(const TransferReader&) = delete;
  ~TransferReader();

  bool IsOpen() const { return handle != support::kNoHandle; }

  support::Runtime& rt;
  int16_t handle = support::kNoHandle;
  bool readOnly = false;
  char* pathCopy = nullptr;  // heap copy while the file is open
  uint32_t fileLength = 0;
  uint32_t notLoaded = 0;  // bytes of the file not yet in the buffer
  uint32_t cursor = 0;     // next unread byte in the buffer
  uint32_t buffered = 0;   // unread bytes in the buffer
  int16_t requestCount = 0;
  uint32_t firstRequestOffset = 0;
  StateStamp base;
  StateStamp current;
  // The disk the file describes.  Personal tables keep every disk's file in
  // one directory, so this is not always the drive of the file's own path;
  // 0 means that drive.
  char describedDrive = 0;
  std::array<uint8_t, kTransferBufferSize> buffer{};
};

// What OpenTransferFile ends with.
enum class TransferOpenResult : int16_t {
  kOpened = 0,            // both stamps read
  kCannotOpen = -1,       // missing, or it cannot be opened
  kNoHeader = -2,         // shorter than the header, or the header unreadable
  kLengthUnknown = -3,    // its length cannot be asked
  kAlreadyOpen = -4,      // the reader has a file open already
  kNoMemoryForPath = -5,  // no memory for the copy of the path
};

TransferOpenResult OpenTransferFile(TransferReader& tr, std::string_view path);
// 0 end of file; 'B', 'R' or 'Z'; kDamaged, kReadError or kNotOpen.
int16_t RCMD(TransferReader& tr);
// 0 an item was handed over in place; kEndOfList; kDamaged, kReadError,
// kNotOpen or kNoMemory.  Whatever place held is released first; it stays
// empty unless the result is 0.
int16_t RITEM(TransferReader& tr, TransferItemPtr& place);
// 0 read to the end record; -1 a RITEM error (reported).
int16_t SkipItemList(TransferReader& tr);
// 0 only requests were left, they are cut off and the file is closed; -1
// something else followed (the file stays open).
int16_t SkipRequests(TransferReader& tr);
// 0 done; 1 a step failed or no file was open.  The file is closed and its
// read-only attribute put back in any case.
int16_t CloseTransferFile(TransferReader& tr, int16_t mode);
// Right after opening: 0 header only, 1 records follow; -1 once reading began.
int16_t TransferHasRecords(const TransferReader& tr);
// The open file's path, or empty.
std::string_view TransferFilePath(const TransferReader& tr);
// The drive letter (upper case) of the disk the file describes: the
// described drive when one is set, else the drive of the open file's path,
// else the current drive.  Items naming files of other drives are dropped.
char TransferFileDrive(const TransferReader& tr);

// Asked before opening, because opening leaves the archive attribute only.
int16_t IsTransferFileHidden(support::Runtime& rt, std::string_view path);
int16_t HideTransferFile(support::Runtime& rt, std::string_view path);

// Messages for RCMD and RITEM codes.
void ReportRcmdError(support::Runtime& rt, int16_t code);
void ReportRitemError(support::Runtime& rt, int16_t code);

}  // namespace ravex::transfer
