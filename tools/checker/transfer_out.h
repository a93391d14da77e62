// The checker's side of the TransferFile and the side file: taking apart a
// TransferFile left from an earlier run, and the records and blocks that go
// into a new one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checker/byte_io.h"
#include "transfer/transfer_format.h"

namespace ravex::checker {

// The longest side-file key line and value line.
inline constexpr std::size_t kMaxSideKey = 99;
inline constexpr std::size_t kMaxSideValue = 260;
inline constexpr std::string_view kSideFileHeader = "Ravex to Cure tmp file v1\r\n";
// A TransferFile larger than this is not one of ours.  The checker never
// writes one: a file that would grow past it is replaced by a listing from
// scratch, and a drive whose listing alone would is refused with a message.
inline constexpr uint32_t kMaxTransferBytes = 1u << 30;

using Stamp = transfer::StateStamp;

struct Item {
  char kind = transfer::kAddedLetter;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t size = 0;
  std::string name;  // at most transfer::kMaxItemName characters
};

// What an earlier TransferFile holds: its stamps, its records up to the
// first restoration request, and the requests (the R blocks to its end).
struct ExistingTransfer {
  Stamp base;
  Stamp current;
  Bytes changes;
  Bytes requests;
  bool hadRequests = false;
};

// False when the bytes are not a TransferFile as the cure module reads it.
bool ParseTransfer(const Bytes& bytes, ExistingTransfer& out);

// The names of the items of R blocks (ExistingTransfer::requests).
std::vector<std::string> RequestedNames(const Bytes& requests);

void PutStamp(Bytes& out, const Stamp& stamp);
void PutCommand(Bytes& out, char kind);
void PutItem(Bytes& out, const Item& item);
// A B or R command, its items and the end record.
void PutBlock(Bytes& out, char command, const std::vector<Item>& items);

struct SidePair {
  std::string key;    // the item's name
  std::string value;  // the name to show
};
// Pairs with a key longer than kMaxSideKey are left out (the cure module
// shows those files under their full name); values are cut to kMaxSideValue.
Bytes EncodeSideFile(const std::vector<SidePair>& pairs);

}  // namespace ravex::checker
