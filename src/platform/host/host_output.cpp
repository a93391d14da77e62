/*
 * Turns the program's CP866 console bytes into UTF-8, keeping console controls and holding a
 * trailing CR across calls so that a CR LF split between two writes still becomes LF; Finish gives
 * back that held CR.
 */
#include "platform/host/host_output.h"

#include <unistd.h>

#include <cerrno>

#include "platform/cp866.h"

namespace ravex::platform::host {

namespace {
bool IsConsoleControl(unsigned char c) {
  return c == 0x07 || c == 0x08 || c == 0x09 || c == 0x0A || c == 0x0D;
}
}  // namespace

std::string StdoutConverter::Convert(std::string_view cp866) {
  std::string out;
  out.reserve(cp866.size() * 2);
  for (char ch : cp866) {
    const auto c = static_cast<unsigned char>(ch);
    // Example: "A\r" then "\nB" yields "A" then "\nB"; a CR followed by any byte but LF is written
    // out as CR.
    if (pendingCr_) {
      pendingCr_ = false;
      if (c != 0x0A) out.push_back('\r');
    }
    if (c == 0x0D) {
      pendingCr_ = true;
    } else if (IsConsoleControl(c)) {
      out.push_back(static_cast<char>(c));
    } else if (c == 0x00) {
      out.push_back(' ');  // the console shows a zero byte as a blank
    } else {
      AppendUtf8(out, kCp866ToUnicode[c]);
    }
  }
  return out;
}

std::string StdoutConverter::Finish() {
  if (!pendingCr_) return {};
  pendingCr_ = false;
  return "\r";
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace ravex::platform::host
