// One attempt of a DOS service on a drive backend: its DOS error, or a
// critical error that the INT 24h handler must decide about.  Shared by the
// host-directory and the disk-image backends.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/dos.h"

namespace ravex::platform {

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

// The DOS error that stands for a critical error: what Ignore answers, and
// what absolute disk access gives straight back.
inline uint16_t DosErrorOfCritical(uint8_t code) {
  switch (code) {
    case kCritWriteProtect:
      return kErrWriteProtect;
    case kCritNotReady:
      return kErrNotReady;
    case kCritWriteFault:
      return kErrWriteFault;
    case kCritReadFault:
      return kErrReadFault;
    default:
      return kErrGeneralFailure;
  }
}

// The error of an attempt given straight back, as absolute disk reads and
// writes give theirs: the critical-error handler is never asked about them.
inline uint16_t DirectError(const Outcome& o) {
  return o.critical ? DosErrorOfCritical(*o.critical) : o.error;
}

}  // namespace ravex::platform
