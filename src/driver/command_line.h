// The command line: drive letters, "*" and the slash (or dash) options.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "driver/run_options.h"
#include "platform/machine.h"
#include "ui/resource_ids.h"

namespace ravex::driver {

// Strings of the string table the parser prints itself.
using ui::kStringPathTooLong;
using ui::kStringUnknownOption;

struct CommandLineContext {
  platform::Machine& machine;
  // Prints string n of the string table on standard output.
  std::function<void(int)> printString;
};

// ListAllDrives: every drive from C: up that DOS marks as in use, read from
// the list of lists.  Stores at most capacity - 1 letters and a zero.
int16_t ListAllDrives(platform::Machine& machine, char* buffer, int capacity);

// ParseCommandLine: args are the arguments after the program name, in CP866.
// 0 success, 1 error (options then partly filled).
int16_t ParseCommandLine(CommandLineContext& ctx, std::vector<std::string> args, RunOptions& opts);

}  // namespace ravex::driver
