// The DOS and BIOS state the program changes while it runs and gives back at
// the end: the Ctrl-Break, Ctrl-C and timer-tick vectors, DOS break checking,
// and (in restoration mode) the file-name upper-case table.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/machine.h"

namespace ravex::support {

// What the hooks do on the screen; the user interface sits above this layer
// and hands these in.
struct HookActions {
  std::function<void()> showClock;  // every 20th timer tick
  std::function<void()> beep;       // Ctrl-Break and Ctrl-C
};

inline constexpr uint32_t kTicksPerClockUpdate = 20;
inline constexpr std::size_t kUpcaseEntries = 128;

class SystemHooks {
 public:
  explicit SystemHooks(platform::Machine& machine) : machine_(machine) {}
  // The vectors point into this object, so it takes them back when it goes.
  ~SystemHooks();
  SystemHooks(const SystemHooks&) = delete;
  SystemHooks& operator=(const SystemHooks&) = delete;

  void Install(HookActions actions);
  void Restore();
  void SaveUpcaseTable();
  void NeutraliseUpcaseTable();
  void RestoreUpcaseTable();

  uint32_t TickCounter() const { return tickCounter_; }
  bool Installed() const { return installed_; }

 private:
  void OnTick();
  void OnBreak();
  uint16_t HandledEntries() const;

  platform::Machine& machine_;
  HookActions actions_;
  bool installed_ = false;
  platform::InterruptHandler savedBreak_;
  platform::InterruptHandler savedTick_;
  platform::InterruptHandler savedCtrlC_;
  bool savedBreakChecking_ = false;
  uint32_t tickCounter_ = 0;

  std::optional<platform::FarPtr> upcaseTable_;
  uint16_t upcaseCount_ = 0;
  std::array<uint8_t, kUpcaseEntries> savedEntries_{};
};

// The operations by their program-wide names.
void InstallSystemHooks(SystemHooks& hooks, HookActions actions);
void RestoreSystemHooks(SystemHooks& hooks);
void SaveUpcaseTable(SystemHooks& hooks);
void NeutraliseUpcaseTable(SystemHooks& hooks);
void RestoreUpcaseTable(SystemHooks& hooks);

}  // namespace ravex::support
