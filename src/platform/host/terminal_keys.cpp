#include "platform/host/terminal_keys.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace ravex::platform::host {

namespace {
uint64_t SteadyMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}
}  // namespace

TerminalKeySource::TerminalKeySource(int fd, std::function<void()> onBreak)
    : fd_(fd), onBreak_(std::move(onBreak)), decoder_(bytes_, SteadyMs) {}

void TerminalKeySource::Pump(int timeoutMs) {
  if (closed_) return;
  struct pollfd p {
    fd_, POLLIN, 0
  };
  if (::poll(&p, 1, timeoutMs) <= 0) return;  // nothing, or a signal came first
  uint8_t buffer[256];
  const ssize_t n = ::read(fd_, buffer, sizeof buffer);
  if (n > 0) {
    for (ssize_t i = 0; i < n; ++i) bytes_.Feed(buffer[i]);
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    closed_ = true;  // the terminal is gone (hang-up)
  }
}

bool TerminalKeySource::NextKey(KeyCode& key) {
  while (const auto event = decoder_.Next()) {
    if (event->kind == KeyEvent::Kind::kBreak) {
      if (onBreak_) onBreak_();
      continue;
    }
    key = event->code;
    return true;
  }
  return false;
}

KeySource::Result TerminalKeySource::Check(KeyCode& key) {
  const uint64_t now = SteadyMs();
  if (!checked_ || now - lastCheckMs_ >= static_cast<uint64_t>(kCheckSpacingMs)) {
    checked_ = true;
    lastCheckMs_ = now;
    Pump(0);
  }
  return NextKey(key) ? Result::kKey : Result::kNone;
}

KeySource::Result TerminalKeySource::Wait(KeyCode& key) {
  if (NextKey(key)) return Result::kKey;
  // A started sequence is decided by its Esc delay, not by the next tick.
  const auto pending = decoder_.PendingTimeout();
  const int timeout = pending ? static_cast<int>(std::min<uint64_t>(*pending, kWaitMs)) : kWaitMs;
  Pump(timeout);
  if (NextKey(key)) return Result::kKey;
  // With the terminal gone no key can come: end instead of waiting forever.
  if (closed_ && bytes_.Empty()) return Result::kExhausted;
  return Result::kNone;
}

}  // namespace ravex::platform::host
