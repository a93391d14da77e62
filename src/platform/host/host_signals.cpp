/*
 * Routes host signals to the machine and the terminal: SIGINT and SIGQUIT raise a break on
 * whichever machine SetBreakTarget last stored, fatal signals restore the terminal and then repeat
 * under their former action, and SIGWINCH and SIGCONT only set flags that the screen polls.
 */
#include "platform/host/host_signals.h"

#include <csignal>

#include "platform/host/terminal_guard.h"
#include "platform/machine.h"

namespace ravex::platform::host {

std::atomic<bool> g_terminalResized{false};
std::atomic<bool> g_terminalResumed{false};

namespace {

std::atomic<Machine*> g_breakTarget{nullptr};
// Signal handlers load this pointer, so the atomic must not rely on a lock.
static_assert(std::atomic<Machine*>::is_always_lock_free);

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_former[NSIG];

void OnBreak(int) {
  RaiseBreak();
}

void OnFatal(int sig) {
  TerminalGuard::RestoreFromSignal();
  // The former action (the default, or a sanitizer's report) runs as soon as
  // this handler returns; a fault re-executes and lands there too.
  ::sigaction(sig, &g_former[sig], nullptr);
  ::raise(sig);
}

void OnResize(int) {
  g_terminalResized.store(true);
}
void OnResume(int) {
  g_terminalResumed.store(true);
}

void Install(int sig, void (*handler)(int), struct sigaction* former) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  // With SA_RESTART, a system call interrupted by a resize or a break resumes instead of failing
  // with EINTR.
  sa.sa_flags = SA_RESTART;
  ::sigaction(sig, &sa, former);
}

}  // namespace

void SetBreakTarget(Machine* machine) {
  g_breakTarget.store(machine);
}

void RaiseBreak() noexcept {
  if (Machine* m = g_breakTarget.load()) m->RaiseBreak();
}

void InstallBreakSignals() {
  Install(SIGINT, OnBreak, nullptr);
  Install(SIGQUIT, OnBreak, nullptr);
}

void InstallTerminalSignals() {
  for (int sig : kFatalSignals) Install(sig, OnFatal, &g_former[sig]);
  Install(SIGWINCH, OnResize, nullptr);
  Install(SIGCONT, OnResume, nullptr);
}

}  // namespace ravex::platform::host
