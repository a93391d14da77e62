// The checker's few ties to the host outside the machine: the clock for the
// stamps it writes, and the terminal test for its progress line.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/dos_time.h"

namespace ravex::checker {

// The host's local time as DOS packs it.
platform::DosStamp HostNow();
// A "\r" counter on standard error while a drive is scanned, or nothing when
// standard error is not a terminal (a log file should not fill with it).
std::function<void(std::size_t)> MakeProgressLine();

}  // namespace ravex::checker
