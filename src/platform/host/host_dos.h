// DOS file services on a POSIX host: drive letters mounted on host
// directories, CP866 names on UTF-8 host names, attributes in user.DOSATTRIB.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/memory.h"

namespace ravex::platform::host {

struct DriveMount {
  char letter = 'C';      // 'A'..'Z'
  std::string hostDir;    // absolute host directory; missing means "not ready"
  bool readOnly = false;  // a write-protected drive
  // The drive the program's own binary is reached through when no mounted
  // drive holds it: usable by path, but not a disk of the user's, so it is
  // left out of the drives DOS reports in use ("*" and /R never visit it).
  bool listed = true;
};

struct HostDosConfig {
  std::vector<DriveMount> drives;
  DosVersion version{7, 10};
  char bootDrive = 'C';
  char currentDrive = 'C';
};

// Also fills the list of lists, the current-directory structures and the
// upper-case table into memory.
std::unique_ptr<Dos> MakeHostDos(Memory& memory, HostDosConfig config);

}  // namespace ravex::platform::host
