// Standard output of the program: CP866 text as DOS would write it to the
// console, turned into UTF-8 for the host.
#pragma once

#include <string>
#include <string_view>

namespace ravex::platform::host {

// The console controls (bell, backspace, tab, line feed, carriage return)
// stay controls; every other byte becomes its glyph.  A DOS line end (CR LF)
// becomes the host's (LF), also when a write ends between the two bytes.
class StdoutConverter {
 public:
  std::string Convert(std::string_view cp866);
  // What a last write left pending (a CR that no LF followed).
  std::string Finish();

 private:
  bool pendingCr_ = false;
};

// Writes all of data to fd, going on after interrupted or partial writes.
// False when the descriptor refuses it.
bool WriteAll(int fd, std::string_view data);

}  // namespace ravex::platform::host
