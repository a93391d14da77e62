// Walks a drive through find first/next and builds the list of its files
// with their digests, the way the cure module will see them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "snapshot.h"

namespace ravex::checker {

struct ScanProblem {
  std::string path;
  uint16_t error = 0;  // DOS error, or 0 when the path is only too long / looped
};

struct ScanResult {
  std::vector<FileEntry> files;         // ascending by name
  std::vector<std::string> tooLong;     // files whose path has more than 100 characters
  std::vector<ScanProblem> unreadable;  // files and directories that could not be read
  std::vector<std::string> loops;       // directories skipped as links back to an ancestor
};

struct ScanHooks {
  // True for the checker's and the cure module's own files, never listed.
  std::function<bool(std::string_view path)> excluded;
  // Called after each file with the number seen so far.
  std::function<void(std::size_t)> progress;
};

// 0, or the DOS error met when listing the drive's root (drive not mounted
// or not ready); later errors only land in result.unreadable.
uint16_t ScanDrive(platform::Dos& dos, char drive, const ScanHooks& hooks, ScanResult& result);

}  // namespace ravex::checker
