/*
 * Runs the emulated machine's services on the program's own thread. Each keyboard or clock call
 * first runs DeliverInterrupts, which publishes the tick count in the BIOS data area and runs the
 * timer and break handlers due since the last call; the screen is then shown. Keys wait in a deque
 * standing for the BIOS buffer: ReadKey removes the front key, while WaitKey and CheckKey leave
 * it. Exit, Reboot and an exhausted key script all end through the exit callback, and abort if it
 * returns.
 */
#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>

#include "platform/cp866.h"

namespace ravex::platform {

namespace {
constexpr uint32_t kTicksPerDay = 0x1800B0;
// A long stall (a slow disk, a debugger) must not replay hours of ticks.
constexpr uint32_t kMaxTicksPerService = 40;
constexpr std::size_t kKeyBufferSize = 15;
}  // namespace

Machine::Machine(MachineParts parts)
    : memory_(parts.memory ? std::move(parts.memory) : std::make_unique<Memory>()),
      dos_(std::move(parts.dos)),
      keys_(std::move(parts.keys)),
      clock_(std::move(parts.clock)),
      speaker_(std::move(parts.speaker)),
      display_(std::move(parts.display)),
      video_(*memory_, parts.adapter),
      heap_(parts.heapLimit),
      programPath_(std::move(parts.programPath)),
      writeStdout_(std::move(parts.writeStdout)),
      exit_(std::move(parts.exit)) {}

Machine::~Machine() = default;

void Machine::DeliverInterrupts() {
  if (inInterrupt_) return;  // handlers that call back into the machine do not nest
  inInterrupt_ = true;
  const uint32_t now = clock_->Ticks() % kTicksPerDay;
  memory_->SetDword(Memory::kBiosData.Linear() + Memory::kBdaTickCount, now);
  // On the first call lastTick_ is empty, so the reading is only recorded and no ticks are
  // delivered.
  if (lastTick_) {
    // Example: with the last reading at kTicksPerDay - 2 and now at 3, 5 ticks are due across
    // midnight. More than 40 are cut to 40.
    uint32_t due = now >= *lastTick_ ? now - *lastTick_ : now + kTicksPerDay - *lastTick_;
    if (due > kMaxTicksPerService) due = kMaxTicksPerService;
    for (uint32_t i = 0; i < due; ++i) {
      ++deliveredTicks_;
      if (vectors_[kVectorTimerTick]) vectors_[kVectorTimerTick]();
    }
  }
  lastTick_ = now;
  // exchange takes all pending breaks at once, so a break raised by a handler in this loop waits
  // for the next call.
  for (int n = pendingBreaks_.exchange(0); n > 0; --n) {
    if (vectors_[kVectorCtrlBreak]) vectors_[kVectorCtrlBreak]();
  }
  inInterrupt_ = false;
}

void Machine::Service() {
  DeliverInterrupts();
  display_->Present(*memory_, video_.VideoSegment(), false);
}

std::optional<KeyCode> Machine::Fill(bool wait) {
  if (!buffer_.empty()) return buffer_.front();
  KeyCode key = 0;
  if (!wait) {
    if (keys_->Check(key) == KeySource::Result::kKey) buffer_.push_back(key);
  } else {
    display_->Present(*memory_, video_.VideoSegment(), true);
    // While blocked on the key source, ticks keep being delivered and the screen refreshed; an
    // exhausted script ends the process.
    for (;;) {
      const auto r = keys_->Wait(key);
      if (r == KeySource::Result::kKey) {
        buffer_.push_back(key);
        break;
      }
      if (r == KeySource::Result::kExhausted) KeyScriptExhausted();
      DeliverInterrupts();
      display_->Present(*memory_, video_.VideoSegment(), false);
    }
  }
  if (buffer_.size() > kKeyBufferSize) buffer_.pop_back();
  if (buffer_.empty()) return std::nullopt;
  return buffer_.front();
}

KeyCode Machine::ReadKey() {
  const KeyCode k = WaitKey();
  buffer_.pop_front();
  return k;
}

KeyCode Machine::WaitKey() {
  Service();
  return *Fill(true);
}

std::optional<KeyCode> Machine::CheckKey() {
  Service();
  return Fill(false);
}

uint32_t Machine::Ticks() {
  DeliverInterrupts();
  return memory_->Dword(Memory::kBiosData.Linear() + Memory::kBdaTickCount);
}

void Machine::DelayMs(uint32_t ms) {
  clock_->DelayMs(ms);
}

InterruptHandler Machine::GetVector(uint8_t vector) const {
  return vectors_[vector];
}

void Machine::SetVector(uint8_t vector, InterruptHandler handler) {
  vectors_[vector] = std::move(handler);
}

void Machine::WriteStdout(std::string_view cp866) {
  if (writeStdout_) writeStdout_(cp866);
}

void Machine::Exit(int status) {
  display_->Finish(*memory_, video_.VideoSegment());
  display_->Restore();
  exit_(status);
  std::abort();  // exit_ must not return
}

void Machine::Reboot() {
  display_->Restore();
  exit_(100);
  std::abort();
}

void Machine::KeyScriptExhausted() {
  static constexpr std::string_view kMsg = "keyboard script exhausted\n";
  std::fwrite(kMsg.data(), 1, kMsg.size(), stderr);
  display_->Restore();
  exit_(98);
  std::abort();
}

}  // namespace ravex::platform
