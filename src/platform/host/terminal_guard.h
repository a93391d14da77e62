// The one guard that gives the terminal back as the user left it, on every
// way out: a normal end, the reboot exit, an exhausted key script, a signal,
// an exception escaping main.  One terminal per process, so its state is
// process-wide; the signal path does only async-signal-safe work (tcsetattr
// and write).
#pragma once

#include <string_view>

namespace ravex::platform::host {

class TerminalGuard {
 public:
  // Remembers the terminal modes of fd as they are now.
  explicit TerminalGuard(int fd);
  ~TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  // The terminal is now in the program's hands; leave is what undoes the
  // full-screen mode (attributes off, cursor shown, alternate screen left).
  void Engage(std::string_view leave);
  // The full-screen library has given the terminal back itself.
  void Disengage();
  // Gives the terminal back if it is still in the program's hands.
  void Restore();

  // For fatal signal handlers.
  static void RestoreFromSignal() noexcept;
};

}  // namespace ravex::platform::host
