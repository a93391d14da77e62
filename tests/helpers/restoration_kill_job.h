// The restoration job the kill-point tests cut short: ravexcm /R started
// from a write-protected boot floppy A:, rebuilding infected programs on C:.
#pragma once

#include "helpers/kill_points.h"

namespace ravex::testing {

// Two infected COM programs in the table of C: and a request for both.
// keepFirst: the first file's infected copy stays (A.CVR) and the second's
// goes; otherwise no copy stays.
KillPointJob RestorationJob(bool keepFirst);

}  // namespace ravex::testing
