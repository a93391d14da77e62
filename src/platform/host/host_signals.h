// Signals of the host and what the machine makes of them.  Ctrl-C and
// Ctrl-\ are the keyboard's Ctrl-C and Ctrl-Break: the machine delivers them
// to the program's handlers at its next safe point.  Fatal signals give the
// terminal back first and then take their usual course.
#pragma once

#include <atomic>

namespace ravex::platform {
class Machine;
}

namespace ravex::platform::host {

// The machine that receives breaks; null stops the delivery.
void SetBreakTarget(Machine* machine);
// A break from the keyboard (also called from signal handlers).
void RaiseBreak() noexcept;

// SIGINT and SIGQUIT become breaks.
void InstallBreakSignals();

// SIGTERM, SIGHUP, SIGSEGV and the other fatal signals restore the terminal
// and then take their former action.  SIGWINCH and SIGCONT are noted for the
// screen, which redraws everything after them.
void InstallTerminalSignals();

// Set by SIGWINCH (resize) and SIGCONT (resume); the screen clears them.
extern std::atomic<bool> g_terminalResized;
extern std::atomic<bool> g_terminalResumed;

}  // namespace ravex::platform::host
