// Turns the bytes a terminal sends into BIOS key codes.  Pure: it reads from a
// byte source that allows give-back and asks an injected clock for the time,
// so every sequence and the Esc delay can be tested without a terminal.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "platform/devices.h"

namespace ravex::platform::host {

// Bytes that have arrived from the terminal.  Take never waits.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::optional<uint8_t> Take() = 0;
  // Puts a byte back in front; bytes given back come out again in the
  // opposite order of giving, so a sequence is given back last byte first.
  virtual void GiveBack(uint8_t b) = 0;
};

class ByteQueue : public ByteSource {
 public:
  std::optional<uint8_t> Take() override;
  void GiveBack(uint8_t b) override { bytes_.push_front(b); }
  void Feed(uint8_t b) { bytes_.push_back(b); }
  bool Empty() const { return bytes_.empty(); }

 private:
  std::deque<uint8_t> bytes_;
};

struct KeyEvent {
  enum class Kind { kKey, kBreak };
  Kind kind = Kind::kKey;
  KeyCode code = 0;
};

class KeyDecoder {
 public:
  // How long a lone Esc waits for the rest of a sequence.  Terminals send a
  // sequence in one write, so a gap this long means a person pressed Esc.
  static constexpr uint64_t kEscDelayMs = 50;

  // nowMs: a monotonic clock in milliseconds.
  KeyDecoder(ByteSource& source, std::function<uint64_t()> nowMs)
      : source_(source), nowMs_(std::move(nowMs)) {}

  // The next key (or break) from the bytes that have arrived; nothing when no
  // complete key is there yet.  Unknown sequences are dropped, never typed.
  std::optional<KeyEvent> Next();

  // Milliseconds until a started sequence times out (0 when it already has);
  // nothing when no sequence is waiting.  A reader waits no longer than this.
  std::optional<uint64_t> PendingTimeout() const;

 private:
  ByteSource& source_;
  std::function<uint64_t()> nowMs_;
  std::optional<uint64_t> pendingSince_;  // when an incomplete sequence was first seen
};

}  // namespace ravex::platform::host
