// The program from start to end: version check, command line, screen, hooks,
// settings, table type, the drive loop, the final outcome and shut-down.
#pragma once

#include <string>
#include <vector>

#include "platform/machine.h"

namespace ravex::driver {

// Runs the program with the arguments after its name (CP866) and returns
// its exit code.  A reboot leaves through the machine and does not return.
int RunProgram(platform::Machine& machine, const std::vector<std::string>& args);

}  // namespace ravex::driver
