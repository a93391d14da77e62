// The keyboard of the terminal backend: raw bytes read from the terminal
// (outside ncurses, which only draws) and decoded into BIOS key codes.
#pragma once

#include <functional>

#include "platform/devices.h"
#include "platform/host/key_decoder.h"

namespace ravex::platform::host {

class TerminalKeySource : public KeySource {
 public:
  // fd: the terminal to read; onBreak: called for Ctrl-C and Ctrl-\, which
  // are breaks and not keys.
  TerminalKeySource(int fd, std::function<void()> onBreak);

  Result Check(KeyCode& key) override;
  // Waits up to about one timer tick for a key.
  Result Wait(KeyCode& key) override;

 private:
  static constexpr int kWaitMs = 55;

  void Pump(int timeoutMs);
  bool NextKey(KeyCode& key);

  int fd_;
  std::function<void()> onBreak_;
  ByteQueue bytes_;
  KeyDecoder decoder_;
  bool closed_ = false;
};

}  // namespace ravex::platform::host
