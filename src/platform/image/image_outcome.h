// One attempt of a DOS service on an image: its DOS error, or a critical
// error (the image could not be read or written) for the INT 24h handler.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/dos.h"

namespace ravex::platform::image {

struct Outcome {
  uint16_t error = kErrNone;
  std::optional<uint8_t> critical;
  bool write = false;

  static Outcome Ok() { return {}; }
  static Outcome Error(uint16_t e) { return {e, std::nullopt, false}; }
  static Outcome Critical(uint8_t code, bool write) { return {kErrNone, code, write}; }
  static Outcome ReadFault() { return Critical(kCritReadFault, false); }
  static Outcome WriteFault() { return Critical(kCritWriteFault, true); }
  bool failed() const { return error != kErrNone || critical.has_value(); }
};

}  // namespace ravex::platform::image
