// The program's own path, the first entry of its argument vector, as DOS
// would hand it over: the DOS path of the running binary when a drive holds
// it, otherwise a file of drive Z: mounted on the binary's directory.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/host/host_dos.h"

namespace ravex::platform::host {

struct ProgramLocation {
  std::string dosPath;                   // CP866, upper case, such as "Z:\RAVEXCM.EXE"
  std::optional<DriveMount> extraDrive;  // Z: to mount for it, when needed
};

// exe and the drives' directories must be canonical host paths (symbolic
// links resolved), so that a binary reached through a link is still found.
ProgramLocation LocateProgram(const std::string& exe, const std::vector<DriveMount>& drives);

// CP866 upper case: a..z and the Cyrillic letters.
std::string UpperCp866(std::string s);

}  // namespace ravex::platform::host
