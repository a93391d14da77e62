#include "support/system_hooks.h"

#include <algorithm>

namespace ravex::support {

namespace {

constexpr uint8_t kFirstUpcaseChar = 0x80;

}  // namespace

SystemHooks::~SystemHooks() {
  Restore();
}

void SystemHooks::Install(HookActions actions) {
  if (installed_) return;
  actions_ = std::move(actions);
  savedBreak_ = machine_.GetVector(platform::kVectorCtrlBreak);
  machine_.SetVector(platform::kVectorCtrlBreak, [this] { OnBreak(); });
  platform::Dos& dos = machine_.dos();
  savedBreakChecking_ = dos.BreakChecking();
  dos.SetBreakChecking(false);
  savedCtrlC_ = machine_.GetVector(platform::kVectorCtrlC);
  machine_.SetVector(platform::kVectorCtrlC, [this] { OnBreak(); });
  tickCounter_ = 0;
  savedTick_ = machine_.GetVector(platform::kVectorTimerTick);
  machine_.SetVector(platform::kVectorTimerTick, [this] { OnTick(); });
  installed_ = true;
}

void SystemHooks::Restore() {
  if (!installed_) return;
  machine_.dos().SetBreakChecking(savedBreakChecking_);
  machine_.SetVector(platform::kVectorTimerTick, savedTick_);
  machine_.SetVector(platform::kVectorCtrlBreak, savedBreak_);
  // DOS takes its Ctrl-C vector back when the program ends.  The emulated
  // machine may outlive this run, so the handler that points at us goes now.
  machine_.SetVector(platform::kVectorCtrlC, savedCtrlC_);
  installed_ = false;
}

// Ticks arrive on the program's own thread at its safe points, so the
// counter needs no lock.
void SystemHooks::OnTick() {
  ++tickCounter_;
  if (tickCounter_ % kTicksPerClockUpdate == 0 && actions_.showClock) actions_.showClock();
  if (savedTick_) savedTick_();
}

// Ctrl-Break and Ctrl-C only beep; the work goes on.
void SystemHooks::OnBreak() {
  if (actions_.beep) actions_.beep();
}

// The save area holds the 128 entries DOS normally has; a longer table is
// handled in its first 128 entries only.
uint16_t SystemHooks::HandledEntries() const {
  return static_cast<uint16_t>(std::min<std::size_t>(upcaseCount_, kUpcaseEntries));
}

void SystemHooks::SaveUpcaseTable() {
  upcaseTable_ = machine_.dos().UpcaseTable();
  if (!upcaseTable_) return;
  const platform::Memory& memory = machine_.memory();
  const uint32_t base = upcaseTable_->Linear();
  upcaseCount_ = memory.Word(base);
  for (uint16_t i = 0; i < HandledEntries(); ++i) savedEntries_[i] = memory.Byte(base + 2 + i);
}

void SystemHooks::NeutraliseUpcaseTable() {
  if (!upcaseTable_) return;
  const uint32_t base = upcaseTable_->Linear();
  for (uint16_t i = 0; i < HandledEntries(); ++i)
    machine_.memory().SetByte(base + 2 + i, static_cast<uint8_t>(kFirstUpcaseChar + i));
}

void SystemHooks::RestoreUpcaseTable() {
  if (!upcaseTable_) return;
  const uint32_t base = upcaseTable_->Linear();
  for (uint16_t i = 0; i < HandledEntries(); ++i)
    machine_.memory().SetByte(base + 2 + i, savedEntries_[i]);
}

void InstallSystemHooks(SystemHooks& hooks, HookActions actions) {
  hooks.Install(std::move(actions));
}
void RestoreSystemHooks(SystemHooks& hooks) {
  hooks.Restore();
}
void SaveUpcaseTable(SystemHooks& hooks) {
  hooks.SaveUpcaseTable();
}
void NeutraliseUpcaseTable(SystemHooks& hooks) {
  hooks.NeutraliseUpcaseTable();
}
void RestoreUpcaseTable(SystemHooks& hooks) {
  hooks.RestoreUpcaseTable();
}

}  // namespace ravex::support
