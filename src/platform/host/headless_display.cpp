/*
 * Provides the display for runs without a terminal: nothing is drawn. When a screen file is given,
 * each key wait and the finish append a text dump of video memory to it. FormatScreenDump reads
 * the character byte of each cell, skipping the attribute bytes, and converts it from CP866 to
 * UTF-8. After the first failed write, no more dumps are attempted.
 */
#include "platform/host/headless_display.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/cp866.h"
#include "platform/host/host_output.h"
#include "platform/memory.h"

namespace ravex::platform::host {

std::string FormatScreenDump(const Memory& memory, uint16_t videoSegment) {
  std::string out;
  out.reserve(25 * 81 * 3 + 81);
  // The segment shifted left by 4 gives the linear address: B800h gives B8000h.
  const uint32_t base = uint32_t{videoSegment} << 4;
  for (uint32_t row = 0; row < 25; ++row) {
    for (uint32_t col = 0; col < 80; ++col) {
      // Each cell is two bytes, so row 1, column 0 is at base + 160.
      const uint8_t ch = memory.Byte(base + (row * 80 + col) * 2);
      AppendUtf8(out, ch == 0 ? U' ' : kCp866ToUnicode[ch]);
    }
    out.push_back('\n');
  }
  out.append(80, '=');
  out.push_back('\n');
  return out;
}

HeadlessDisplay::~HeadlessDisplay() {
  if (dumpFd_ >= 0) ::close(dumpFd_);
}

void HeadlessDisplay::Present(const Memory& memory, uint16_t videoSegment, bool keyWait) {
  if (keyWait) Dump(memory, videoSegment);
}

void HeadlessDisplay::Finish(const Memory& memory, uint16_t videoSegment) {
  Dump(memory, videoSegment);
}

void HeadlessDisplay::Dump(const Memory& memory, uint16_t videoSegment) {
  // With no file (-1), or after a failed write, nothing is written.
  if (dumpFd_ < 0 || failed_) return;
  if (!WriteAll(dumpFd_, FormatScreenDump(memory, videoSegment))) {
    // Said once: the run goes on, only the record of its screens is lost.
    failed_ = true;
    std::fprintf(stderr, "cannot write the screen file: %s\n", std::strerror(errno));
  }
}

}  // namespace ravex::platform::host
