// One run of the checker over the drives of the command line.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "checker/digest_files.h"
#include "checker/options.h"
#include "checker/scan.h"
#include "platform/dos_time.h"
#include "platform/machine.h"
#include "support/runtime.h"

namespace ravex::checker {

struct Console {
  std::function<void(std::string_view)> out;  // CP866 text for standard output
  std::function<void(std::string_view)> err;  // CP866 text for standard error
  // Files and bytes digested so far on the current drive, now and then while
  // files are read; all zero once they are done.
  ProgressFn progress;
  // The host's identity of a file (platform::host::IdentifyFile); without it
  // every file is read on every run.
  IdentifyFn identify;
  // The same identity as a directory's listing meets each file
  // (platform::host::IdentifyFound); it spares a lookup per file.
  IdentifyFoundFn identifyFound;
};

// The snapshot's name: the TransferFile's name with "S" in place of "T".
std::string SnapshotFileName(const support::Runtime& rt, char drive);

// True for a file of the checker or the cure module (any drive's table,
// new table, TransferFile, side file or snapshot) lying in the drive's root
// or in the table directory.
bool IsOwnFile(const support::Runtime& rt, std::string_view tableDir, std::string_view path);

// 0 done, 1 failed (the reason is on the console).
int CheckDrive(platform::Machine& machine, const Options& options, char drive,
               const Console& console, platform::DosStamp now);
// 0 when every drive was done, else 1.
int RunChecker(platform::Machine& machine, const Options& options, const Console& console,
               platform::DosStamp now);

}  // namespace ravex::checker
