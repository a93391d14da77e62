/*
 * Reads the side file in one forward pass. OpenSideFile checks the header line and reads the first
 * key line, and each matching LookUpSideFile notes where the following value line starts, skips it
 * and reads the next key. side.offset follows that pass, counting each line with its two-byte end.
 * ReadSideFileValue later seeks to a noted offset and copies one value line into a new heap
 * string. A failed read or an over-long line sets exhausted, after which lookups return 0.
 */
#include "transfer/side_file.h"

#include <cstring>

#include "platform/heap.h"
#include "support/file_ops.h"

namespace ravex::transfer {

namespace {

constexpr char kCr = '\r';

// One byte of the side file; false at its end or on a failed read.
bool ReadByte(support::Runtime& rt, SideFile& side, char& c) {
  // Any non-zero result counts as the end, so the end of the file and a read error are treated
  // alike.
  return support::ReadExactQuiet(rt, side.handle, &c, 1) == 0;
}

// Reads up to its CR a line whose first byte has been read already into
// line (room for limit bytes), then drops the LF.  False for a line that is
// too long or cut off by the file's end: nothing after it can be trusted.
bool ReadRestOfLine(support::Runtime& rt, SideFile& side, char first, char* line, std::size_t limit,
                    std::size_t& length) {
  length = 0;
  char c = first;
  while (c != kCr) {
    // Example: with limit 99 a 99-byte line fits, but a 100th byte before the CR fails; the key
    // array's extra byte takes the terminator.
    if (length == limit) return false;
    // With line null the bytes are only counted, as SkipValueLine needs.
    if (line) line[length] = c;
    ++length;
    if (!ReadByte(rt, side, c)) return false;
  }
  char lf = 0;
  if (!ReadByte(rt, side, lf)) return false;
  // offset moves only after the whole line and its two-byte end are read, so on failure it still
  // points at the line's start.
  side.offset += static_cast<uint32_t>(length + 2);
  return true;
}

void ReadKeyLine(support::Runtime& rt, SideFile& side) {
  char first = 0;
  side.keyLength = 0;
  // Cleared first so that a failed read leaves no earlier key behind.
  side.key[0] = '\0';
  if (!ReadByte(rt, side, first) ||
      !ReadRestOfLine(rt, side, first, side.key.data(), kMaxKeyLine, side.keyLength)) {
    side.exhausted = true;
    return;
  }
  side.key[side.keyLength] = '\0';
}

bool SkipValueLine(support::Runtime& rt, SideFile& side) {
  char first = 0;
  std::size_t length = 0;
  return ReadByte(rt, side, first) &&
         ReadRestOfLine(rt, side, first, nullptr, kMaxValueLine + 1, length);
}

}  // namespace

int16_t SetSideFilePath(support::Runtime& rt, SideFile& side, std::string_view path) {
  // A file still open under the old path is closed first.
  if (side.handle != support::kNoHandle) support::CloseFile(rt, side.handle);
  side.path.assign(path);
  side.offset = 0;
  side.exhausted = false;
  side.keyLength = 0;
  return 0;
}

int16_t OpenSideFile(support::Runtime& rt, SideFile& side) {
  if (side.path.empty()) return 1;
  if (side.handle != support::kNoHandle) support::CloseFile(rt, side.handle);
  side.offset = 0;
  side.exhausted = false;
  side.keyLength = 0;
  if (support::OpenForRead(rt, side.path, side.handle) != 0) return 1;
  // The header and its two-byte line end make up kSideFileFirstLine, so offset then stands at the
  // first key line.
  char header[kSideFileHeader.size()];
  char lineEnd[2];
  if (support::ReadExactQuiet(rt, side.handle, header, sizeof header) != 0 ||
      std::string_view(header, sizeof header) != kSideFileHeader ||
      support::ReadExactQuiet(rt, side.handle, lineEnd, sizeof lineEnd) != 0) {
    support::CloseFile(rt, side.handle);
    return 1;
  }
  side.offset = kSideFileFirstLine;
  ReadKeyLine(rt, side);
  return 0;
}

uint32_t LookUpSideFile(support::Runtime& rt, SideFile& side, std::string_view name) {
  // Once exhausted, every lookup returns 0 without reading.
  if (side.handle == support::kNoHandle || side.exhausted) return 0;
  // A name that does not match leaves the key in place for the next item, so items with no
  // side-file line are passed over.
  if (name != std::string_view(side.key.data(), side.keyLength)) return 0;
  // offset now stands just past the key line, at the start of its value line.
  const uint32_t value = side.offset;
  if (!SkipValueLine(rt, side)) {
    side.exhausted = true;
    // The value's offset is still returned after a failed skip; only later lookups stop.
    return value;
  }
  ReadKeyLine(rt, side);
  return value;
}

char* ReadSideFileValue(support::Runtime& rt, SideFile& side, uint32_t offset) {
  if (side.handle == support::kNoHandle) return nullptr;
  // Offset 0 reads from wherever the handle stands.
  if (offset != 0 && support::SeekTo(rt, side.handle, offset) != 0) return nullptr;
  // The read block goes back after the value has taken its own memory.
  const platform::HeapBlock read(rt.heap(), kValueReadSize);
  if (!read) return nullptr;
  char* const block = read.As<char>();
  uint32_t got = 0;
  // A failed read counts as zero bytes, which the CR search then rejects.
  if (rt.dos().Read(side.handle, block, kValueReadSize, got) != platform::kErrNone) got = 0;
  // Example: the CR must lie within the first 261 bytes and the LF must have been read too, so a
  // 260-byte value needs got of 262.
  const void* cr = std::memchr(block, kCr, got < kMaxValueLine + 1 ? got : kMaxValueLine + 1);
  const std::size_t length =
      cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - block) : 0;
  if (!cr || length + 1 >= got || block[length + 1] != '\n') return nullptr;
  auto* value = static_cast<char*>(rt.heap().Allocate(static_cast<uint32_t>(length + 1)));
  if (value) {
    std::memcpy(value, block, length);
    value[length] = '\0';
  }
  return value;
}

int16_t CloseSideFile(support::Runtime& rt, SideFile& side, bool remove) {
  if (side.handle == support::kNoHandle) return 0;
  support::CloseFile(rt, side.handle);
  if (remove) support::RemoveFile(rt, side.path);
  return 0;
}

int16_t DeleteSideFile(support::Runtime& rt, SideFile& side) {
  if (side.path.empty()) return 0;
  // The file is removed only when GetAttributes gives a non-negative result.
  if (support::GetAttributes(rt, side.path) >= 0) support::RemoveFile(rt, side.path);
  return 0;
}

}  // namespace ravex::transfer
