/*
 * Holds, in process-wide storage, the terminal modes captured at construction and the bytes that
 * leave full-screen mode, and replays both when the terminal is given back. Engage arms the guard,
 * Disengage disarms it, and Restore and the signal path both replay through RestoreNow.
 */
#include "platform/host/terminal_guard.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace ravex::platform::host {

namespace {

// Plain storage a signal handler may read: written only while the guard is
// not engaged.
struct GuardState {
  int fd = -1;
  bool haveModes = false;
  struct termios modes {};
  char leave[256] = {};
  std::size_t leaveLength = 0;
};
GuardState g_state;
std::atomic<bool> g_engaged{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void RestoreNow() noexcept {
  // The exchange lets only the first caller replay, so a signal that arrives during Restore does
  // not write the leave bytes twice.
  if (!g_engaged.exchange(false)) return;
  if (g_state.haveModes) ::tcsetattr(g_state.fd, TCSAFLUSH, &g_state.modes);
  std::size_t done = 0;
  while (done < g_state.leaveLength) {
    const ssize_t n = ::write(g_state.fd, g_state.leave + done, g_state.leaveLength - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

TerminalGuard::TerminalGuard(int fd) {
  g_state.fd = fd;
  g_state.haveModes = ::tcgetattr(fd, &g_state.modes) == 0;
  g_state.leaveLength = 0;
}

TerminalGuard::~TerminalGuard() {
  Restore();
}

void TerminalGuard::Engage(std::string_view leave) {
  // Disarmed while the buffer changes, so a handler never reads a half-copied string; a longer
  // string is cut to 256 bytes.
  g_engaged.store(false);
  g_state.leaveLength = std::min(leave.size(), sizeof g_state.leave);
  std::memcpy(g_state.leave, leave.data(), g_state.leaveLength);
  g_engaged.store(true);
}

void TerminalGuard::Disengage() {
  g_engaged.store(false);
}

void TerminalGuard::Restore() {
  RestoreNow();
}

void TerminalGuard::RestoreFromSignal() noexcept {
  RestoreNow();
}

}  // namespace ravex::platform::host
