// The checker's few ties to the host outside the machine: the clock for the
// stamps it writes, the terminal test for its progress line, and the file
// identity behind its quick check.
#pragma once

#include <string>

#include "checker/digest_files.h"
#include "checker/scan.h"
#include "platform/dos_time.h"
#include "platform/machine.h"

namespace ravex::checker {

// The host's local time as DOS packs it.
platform::DosStamp HostNow();
// The progress line: files and bytes done of the total, rate and time left.
std::string ProgressText(const DigestProgress& p);
// A progress line on standard error, redrawn in place and wiped at the end,
// or nothing when standard error is not a terminal (a log file should not
// fill with it).
ProgressFn MakeProgressLine();
// The host's identity of the machine's files.
IdentifyFn HostIdentity(platform::Machine& machine);
IdentifyFoundFn HostFoundIdentity(platform::Machine& machine);

}  // namespace ravex::checker
