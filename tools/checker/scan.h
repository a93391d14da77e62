// Walks a drive through find first/next and lists its files the way the
// cure module will see them, each with what the host tells of its identity.
// The contents are digested afterwards (digest_files.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/snapshot.h"
#include "platform/dos.h"

namespace ravex::checker {

struct ScanProblem {
  std::string path;
  uint16_t error = 0;  // DOS error, or 0 when the path is only too long / looped
};

struct ScanResult {
  std::vector<FileEntry> files;         // ascending by name; digests not made yet
  std::vector<std::string> tooLong;     // files whose path has more than 100 characters
  std::vector<std::string> tooLarge;    // files of 4 GiB and more, which DOS cannot describe
  std::vector<ScanProblem> unreadable;  // files and directories that could not be read
  std::vector<std::string> loops;       // directories skipped as an ancestor met again
};

using IdentifyFn = std::function<uint16_t(std::string_view path, FileIdentity& out)>;
// The identity of the entry a search gave last (platform::host::IdentifyFound).
using IdentifyFoundFn =
    std::function<uint16_t(const platform::FindState& state, FileIdentity& out)>;

struct ScanHooks {
  // True for the checker's and the cure module's own files, never listed.
  std::function<bool(std::string_view path)> excluded;
  // The host's identity of a file or directory; without it (or when it
  // fails) a file is always digested and loops are only cut by the length
  // of their paths.
  IdentifyFn identify;
  // The same identity as the listing meets each entry, which spares a
  // lookup per file; identify is asked where this has no answer.
  IdentifyFoundFn identifyFound;
  // About how many files the drive holds (the snapshot's count), so that
  // the list is made large enough at once.
  std::size_t expected = 0;
};

// 0, or the DOS error met when listing the drive's root (drive not mounted
// or not ready); later errors only land in result.unreadable.
uint16_t ScanDrive(platform::Dos& dos, char drive, const ScanHooks& hooks, ScanResult& result);

}  // namespace ravex::checker
