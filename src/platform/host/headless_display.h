// The display of runs without a terminal: nothing is shown; with a screen
// file, the screen is appended to it as text every time the program waits
// for a key and once more at the end, so a test can read what a person
// would have seen.
#pragma once

#include <cstdint>
#include <string>

#include "platform/devices.h"

namespace ravex::platform::host {

// The 25 rows of the screen in UTF-8, 80 characters and a line end each,
// then a line of 80 '=' (a zero byte shows as a blank, as on the screen).
std::string FormatScreenDump(const Memory& memory, uint16_t videoSegment);

class HeadlessDisplay : public Display {
 public:
  // dumpFd: an open file to append the screens to (taken over), or -1.
  explicit HeadlessDisplay(int dumpFd) : dumpFd_(dumpFd) {}
  ~HeadlessDisplay() override;
  HeadlessDisplay(const HeadlessDisplay&) = delete;
  HeadlessDisplay& operator=(const HeadlessDisplay&) = delete;

  void Present(const Memory& memory, uint16_t videoSegment, bool keyWait) override;
  void Finish(const Memory& memory, uint16_t videoSegment) override;
  void Restore() override {}

 private:
  void Dump(const Memory& memory, uint16_t videoSegment);

  int dumpFd_;
  bool failed_ = false;
};

}  // namespace ravex::platform::host
