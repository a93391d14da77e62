/*
 * Tests that terminfo knows the terminal type, then that any reported window size is at least 80
 * by 25.
 */
#include "platform/host/terminal_probe.h"

#include <sys/ioctl.h>

#include <cstdlib>

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace ravex::platform::host {

bool ProbeTerminal(int fd, std::string& error) {
  int status = 0;
  if (setupterm(nullptr, fd, &status) != OK) {
    const char* type = std::getenv("TERM");
    error = std::string("the terminal type \"") + (type ? type : "") + "\" is not known";
    return false;
  }
  // The terminfo entry was loaded only to test it, so it is freed at once.
  del_curterm(cur_term);
  struct winsize size {};
  // A size the ioctl cannot report, or reports as zero, is let through.
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0 &&
      (size.ws_col < 80 || size.ws_row < 25)) {
    error = "the terminal must be at least 80x25 (it is " + std::to_string(size.ws_col) + "x" +
            std::to_string(size.ws_row) + ")";
    return false;
  }
  return true;
}

}  // namespace ravex::platform::host
