// The small devices behind the machine: key source, clock, speaker, display.
// Each has a host implementation and a test implementation; the Machine ties
// them to the BIOS behaviour the program relies on.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ravex::platform {

class Memory;

// BIOS key code: scan code in the high byte, character in the low byte.
using KeyCode = uint16_t;

namespace keys {
inline constexpr KeyCode kEnter = 0x1C0D;
inline constexpr KeyCode kEsc = 0x011B;
inline constexpr KeyCode kTab = 0x0F09;
inline constexpr KeyCode kSpace = 0x3920;
inline constexpr KeyCode kBackspace = 0x0E08;
inline constexpr KeyCode kUp = 0x4800;
inline constexpr KeyCode kDown = 0x5000;
inline constexpr KeyCode kLeft = 0x4B00;
inline constexpr KeyCode kRight = 0x4D00;
inline constexpr KeyCode kHome = 0x4700;
inline constexpr KeyCode kEnd = 0x4F00;
inline constexpr KeyCode kPgUp = 0x4900;
inline constexpr KeyCode kPgDn = 0x5100;
inline constexpr KeyCode kIns = 0x5200;
inline constexpr KeyCode kDel = 0x5300;
inline constexpr KeyCode kF1 = 0x3B00;
inline constexpr KeyCode kF2 = 0x3C00;
inline constexpr KeyCode kF3 = 0x3D00;
inline constexpr KeyCode kF4 = 0x3E00;
inline constexpr KeyCode kF5 = 0x3F00;
inline constexpr KeyCode kF6 = 0x4000;
inline constexpr KeyCode kF7 = 0x4100;
inline constexpr KeyCode kF8 = 0x4200;
inline constexpr KeyCode kF9 = 0x4300;
inline constexpr KeyCode kF10 = 0x4400;
inline constexpr KeyCode kGrayPlus = 0x4E2B;
inline constexpr KeyCode kGrayMinus = 0x4A2D;
inline constexpr KeyCode kAltQ = 0x1000;
inline constexpr KeyCode kAltX = 0x2D00;
}  // namespace keys

// Where keys come from.  A key source is asked in two ways: Check must not
// wait (a key-available test of the BIOS); Wait is asked while the program
// blocks for a key and may wait up to about one timer tick before saying
// "nothing yet" (the machine keeps asking and runs the clock in between).
class KeySource {
 public:
  enum class Result { kKey, kNone, kExhausted };
  virtual ~KeySource() = default;
  virtual Result Check(KeyCode& key) = 0;
  virtual Result Wait(KeyCode& key) = 0;
};

// BIOS time of day.
class Clock {
 public:
  virtual ~Clock() = default;
  // Timer ticks since midnight (18.2065 a second), as INT 1Ah reports them.
  virtual uint32_t Ticks() = 0;
  virtual void DelayMs(uint32_t ms) = 0;
};

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void Sound(uint16_t hz) = 0;
  virtual void NoSound() = 0;
};

// Where video memory is shown.  Present is called at safe points; keyWait
// says that the program now waits for a key (the moment a headless run dumps
// the screen).
class Display {
 public:
  virtual ~Display() = default;
  virtual void Present(const Memory& memory, uint16_t videoSegment, bool keyWait) = 0;
  // The program ends: show the last state (the headless dump of the end).
  virtual void Finish(const Memory& memory, uint16_t videoSegment) = 0;
  // Gives the terminal back (before exit, also on the reboot exit).
  virtual void Restore() = 0;
};

}  // namespace ravex::platform
