// The restoration engine: rebuilds one infected file from its RestoreInfo
// into a separate output file and proves the result against the three
// checksums taken from the clean file.  The output counts as restored only
// when all three agree; the infected file itself is never replaced here.
#pragma once

#include <cstdint>
#include <string_view>

#include "tables/restore_info.h"
#include "ui/ui.h"

namespace ravex::restore {

// RestoreResult.
inline constexpr int16_t kRestored = 0;
inline constexpr int16_t kInfectedFileFailed = 1;  // open, measure, seek or read
inline constexpr int16_t kOutputFileFailed = 2;    // create, write, date or read back
inline constexpr int16_t kSumsDiffer = 3;          // every method gave wrong sums
inline constexpr int16_t kNoPlan = 4;              // the infected file is too short
inline constexpr int16_t kInternalError = 5;       // bad plan step, or no memory

// Rebuilds info's file from the infected file into output.  The blocks of
// info are put in order.  Whatever the result, both files are closed; the
// output is deleted unless the result is kRestored.
int16_t RestoreFile(ui::Ui& ui, std::string_view output, std::string_view infected,
                    tables::RestoreInfo& info);

}  // namespace ravex::restore
