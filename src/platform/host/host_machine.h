// The host machine: reads the RAVEX_* settings, mounts the drives, and picks
// the terminal backend (standard output is a terminal and no key script) or
// the headless one.
#pragma once

#include <memory>

#include "platform/machine.h"

namespace ravex::platform::host {

// Builds the machine from the environment.  A bad setting is reported on
// standard error in one line naming the bad entry; the result is then null and
// the caller ends with status 98 without writing anything.
// A program that never draws its screen (the checker) passes fullScreen
// false: it then runs headless on any terminal, whatever its size.
std::unique_ptr<Machine> StartHostMachine(int argc, char** argv, bool fullScreen = true);

}  // namespace ravex::platform::host
