// Checks, before anything is drawn, that the terminal on standard output can
// carry the program's screen.
#pragma once

#include <string>

namespace ravex::platform::host {

// False with a one-line reason when the terminal type is unknown or the
// terminal is smaller than 80 x 25.
bool ProbeTerminal(int fd, std::string& error);

}  // namespace ravex::platform::host
