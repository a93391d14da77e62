// The checker's own record of a drive: every file it listed, with its size,
// DOS time and date and a content digest, and the state number of the
// TransferFile written with it.  Its byte layout is described in
// docs/formats.md ("Checker snapshot").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "byte_io.h"

namespace ravex::checker {

struct FileEntry {
  std::string name;  // full DOS path, upper case, CP866
  uint32_t size = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint64_t digest = 0;
  friend bool operator==(const FileEntry&, const FileEntry&) = default;
};

struct Snapshot {
  uint16_t state = 0;
  std::vector<FileEntry> files;  // strictly ascending by name, byte by byte
};

inline constexpr std::string_view kSnapshotMagic = "RVXCHKSN";
inline constexpr uint16_t kSnapshotVersion = 1;
inline constexpr std::size_t kMaxListedName = 100;
// A snapshot larger than this is not one of ours.
inline constexpr uint32_t kMaxSnapshotBytes = 256u << 20;

Bytes EncodeSnapshot(const Snapshot& snapshot);
// False for anything but a complete, intact snapshot of drive (its names
// must all lie on that drive).
bool DecodeSnapshot(const Bytes& bytes, char drive, Snapshot& out);

}  // namespace ravex::checker
