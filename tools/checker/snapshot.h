// The checker's own record of a drive: every file it listed, with its size,
// DOS time and date, a content digest and what the host tells of the file's
// identity, and the state number of the TransferFile written with it.  Its
// byte layout is described in docs/formats.md ("Checker snapshot").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checker/byte_io.h"
#include "checker/digest.h"
#include "platform/host/file_identity.h"

namespace ravex::checker {

using FileIdentity = platform::host::FileIdentity;

struct FileEntry {
  std::string name;  // full DOS path, upper case, CP866
  uint32_t size = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  Digest digest{};
  // Anything but the present kind is an older format's digest: the file is
  // read once more, digested both ways, to carry it over.
  DigestKind kind = kCurrentDigest;
  FileIdentity id;  // as the host told it when the digest was made
  friend bool operator==(const FileEntry&, const FileEntry&) = default;
};

struct Snapshot {
  uint16_t state = 0;
  std::vector<FileEntry> files;  // strictly ascending by name, byte by byte
  // The format it was read in (0: made by this run); it is always written
  // in the present one.
  uint16_t version = 0;
};

inline constexpr std::string_view kSnapshotMagic = "RVXCHKSN";
inline constexpr uint16_t kSnapshotVersion = 3;
inline constexpr uint16_t kSecondSnapshotVersion = 2;
inline constexpr uint16_t kFirstSnapshotVersion = 1;
inline constexpr std::size_t kMaxListedName = 100;
// A snapshot larger than this is not one of ours; the checker never writes
// one (a drive with so many files is refused with a message instead).
inline constexpr uint32_t kMaxSnapshotBytes = 1u << 30;

Bytes EncodeSnapshot(const Snapshot& snapshot);
// The same bytes in pieces of about a megabyte, so that a snapshot of a
// million files never stands whole in memory beside the files' list.
bool EncodeSnapshotTo(const Snapshot& snapshot, const ByteSink& sink);
// False for anything but a complete, intact snapshot of drive (its names
// must all lie on that drive), in this format or an older one.
bool DecodeSnapshot(const Bytes& bytes, char drive, Snapshot& out);

}  // namespace ravex::checker
