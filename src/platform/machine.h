// The emulated PC as the program sees it: memory, DOS, the video BIOS, the
// keyboard service, the clock, the speaker, the heap, interrupt vectors and
// the reset entry.  Interrupts are delivered at safe points (whenever the
// program asks the keyboard or the clock), on the program's own thread, so
// the timer tick and the drawing never race.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/devices.h"
#include "platform/dos.h"
#include "platform/heap.h"
#include "platform/memory.h"
#include "platform/video_bios.h"

namespace ravex::platform {

using InterruptHandler = std::function<void()>;

inline constexpr uint8_t kVectorCtrlBreak = 0x1B;
inline constexpr uint8_t kVectorTimerTick = 0x1C;
inline constexpr uint8_t kVectorCtrlC = 0x23;

// Raised by the test machine where the host would end the process.
struct MachineExit {
  int status;
};

struct MachineParts {
  std::unique_ptr<Memory> memory;
  std::unique_ptr<Dos> dos;
  std::unique_ptr<KeySource> keys;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<Speaker> speaker;
  std::unique_ptr<Display> display;
  Adapter adapter = Adapter::kVgaColour;
  std::optional<uint64_t> heapLimit;
  std::string programPath;  // argv[0] as DOS shows it, such as "C:\RAVEXCM.EXE"
  // Writes standard output (already converted to the host's encoding).
  std::function<void(std::string_view)> writeStdout;
  // Ends the process with a status; never returns.
  std::function<void(int)> exit;
};

class Machine {
 public:
  explicit Machine(MachineParts parts);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Memory& memory() { return *memory_; }
  Dos& dos() { return *dos_; }
  VideoBios& video() { return video_; }
  Clock& clock() { return *clock_; }
  Speaker& speaker() { return *speaker_; }
  Heap& heap() { return heap_; }
  Display& display() { return *display_; }
  const std::string& ProgramPath() const { return programPath_; }

  // INT 16h: AH=0 (waits, takes the key), a blocking wait that leaves the
  // key in the buffer, and AH=1 (no wait, leaves the key).
  KeyCode ReadKey();
  KeyCode WaitKey();
  std::optional<KeyCode> CheckKey();

  // INT 1Ah: ticks since midnight (also kept in the BIOS data area).
  uint32_t Ticks();
  void DelayMs(uint32_t ms);

  // Interrupt vectors 1Bh, 1Ch and 23h.  An empty handler does nothing.
  InterruptHandler GetVector(uint8_t vector) const;
  void SetVector(uint8_t vector, InterruptHandler handler);
  // Called from a signal handler: a Ctrl-Break or Ctrl-C is pending.
  void RaiseBreak() { pendingBreaks_.fetch_add(1, std::memory_order_relaxed); }

  // Standard output in CP866 (converted for the host).
  void WriteStdout(std::string_view cp866);

  // Runs the pending timer ticks and breaks and shows the screen.  Every
  // keyboard and clock call does this; long loops without either may call it.
  void Service();

  // The program ends with this status: the last screen is shown, the
  // terminal given back.  Never returns.
  [[noreturn]] void Exit(int status);
  // The warm reboot: the host cannot reboot, so the process ends at once
  // with status 100, leaving every file as it is.
  [[noreturn]] void Reboot();

  // Timer ticks delivered so far (for tests).
  uint64_t DeliveredTicks() const { return deliveredTicks_; }

 private:
  void DeliverInterrupts();
  [[noreturn]] void KeyScriptExhausted();
  std::optional<KeyCode> Fill(bool wait);

  std::unique_ptr<Memory> memory_;
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<KeySource> keys_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<Speaker> speaker_;
  std::unique_ptr<Display> display_;
  VideoBios video_;
  Heap heap_;
  std::string programPath_;
  std::function<void(std::string_view)> writeStdout_;
  std::function<void(int)> exit_;

  std::deque<KeyCode> buffer_;  // the BIOS keyboard buffer
  std::array<InterruptHandler, 256> vectors_{};
  std::atomic<int> pendingBreaks_{0};
  std::optional<uint32_t> lastTick_;
  uint64_t deliveredTicks_ = 0;
  bool inInterrupt_ = false;
};

}  // namespace ravex::platform
