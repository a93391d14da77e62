// The byte layout of a TransferFile: constants shared by the cure module's
// reader, the checker that writes the file and reads its own earlier one,
// and the tests that build files record by record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ravex::transfer {

// Header: the base StateStamp, then the current one.
inline constexpr uint32_t kStateStampSize = 6;
inline constexpr uint32_t kBaseStampOffset = 0;
inline constexpr uint32_t kCurrentStampOffset = kStateStampSize;
inline constexpr uint32_t kTransferHeaderSize = 2 * kStateStampSize;
// StateStamp: state number 2, then the four bytes the checker carries.
inline constexpr uint32_t kStampStateOffset = 0;
inline constexpr uint32_t kStampCarriedOffset = 2;

// Record head: letter 1, time 2, date 2, size 4; an item's name and its zero
// follow.  Command and end records have all nine bytes after the letter
// zero, which reads as an empty name.
inline constexpr uint32_t kRecordKindOffset = 0;
inline constexpr uint32_t kRecordTimeOffset = 1;
inline constexpr uint32_t kRecordDateOffset = 3;
inline constexpr uint32_t kRecordSizeOffset = 5;
inline constexpr uint32_t kRecordNameOffset = 9;
inline constexpr uint32_t kRecordHeadSize = 10;
// Longest name an item record may carry (without its zero).
inline constexpr std::size_t kMaxItemName = 100;

// Command letters: a change batch, a restoration request, a zero table.
inline constexpr char kBatchLetter = 'B';
inline constexpr char kRequestLetter = 'R';
inline constexpr char kZeroTableLetter = 'Z';
// Ends an item list.
inline constexpr char kEndLetter = 'E';
// Item letters: a file added, deleted, updated.
inline constexpr char kAddedLetter = 'A';
inline constexpr char kDeletedLetter = 'D';
inline constexpr char kUpdatedLetter = 'U';

// A state number and four bytes that belong to the checker (the DOS time
// and date it wrote them) and go back into the file unchanged.
struct StateStamp {
  uint16_t state = 0;
  std::array<uint8_t, 4> carried{};
  friend bool operator==(const StateStamp&, const StateStamp&) = default;
};

}  // namespace ravex::transfer
