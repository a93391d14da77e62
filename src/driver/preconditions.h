// Restoration mode rebuilds files only from a clean system: the program must
// run from the write-protected floppy in A: that the machine was booted from.
// A failed condition is explained and a reboot with the floppy offered.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine.h"
#include "support/runtime.h"
#include "ui/resource_ids.h"

namespace ravex::driver {

using ui::kMsgBootSectorUnreadable;
using ui::kMsgFloppyNotProtected;
using ui::kMsgNotBootedFromFloppy;
using ui::kMsgNotStartedFromFloppy;

// 0 when every condition holds; -1 when one failed and the user declined
// the reboot (Esc), or when the floppy's boot sector could not be read.
// Enter on a failed condition reboots and does not return.  path is the
// program's own path, argv[0] as DOS gives it.
int16_t CheckRestorationPreconditions(support::Runtime& rt, std::string path);

// Each: 0 when the condition holds, else -1 after its message (or reboots).
int16_t StartedFromFloppy(support::Runtime& rt, std::string& path);
int16_t FloppyWriteProtected(support::Runtime& rt);
int16_t BootedFromFloppy(support::Runtime& rt);

// Upper-cases path in place; the drive it names (0 = A:), or the current
// drive when it names none.
int16_t DriveOfPath(support::Runtime& rt, std::string& path);

// The warm restart: the BIOS is told to skip the memory test and the reset
// entry is taken.  Nothing is closed or put back first.
[[noreturn]] void Reboot(platform::Machine& machine);

}  // namespace ravex::driver
