// The keyboard of the terminal backend: raw bytes read from the terminal
// (outside ncurses, which only draws) and decoded into BIOS key codes.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/devices.h"
#include "platform/host/key_decoder.h"

namespace ravex::platform::host {

class TerminalKeySource : public KeySource {
 public:
  // fd: the terminal to read; onBreak: called for Ctrl-C and Ctrl-\, which
  // are breaks and not keys.
  TerminalKeySource(int fd, std::function<void()> onBreak);

  // Looks at the terminal itself at most once in kCheckSpacingMs: the table
  // work checks for a key between records, a hundred thousand times a run.
  Result Check(KeyCode& key) override;
  // Waits up to about one timer tick for a key.
  Result Wait(KeyCode& key) override;

  static constexpr int kCheckSpacingMs = 2;

 private:
  static constexpr int kWaitMs = 55;

  void Pump(int timeoutMs);
  bool NextKey(KeyCode& key);

  int fd_;
  std::function<void()> onBreak_;
  ByteQueue bytes_;
  KeyDecoder decoder_;
  bool closed_ = false;
  uint64_t lastCheckMs_ = 0;
  bool checked_ = false;
};

}  // namespace ravex::platform::host
